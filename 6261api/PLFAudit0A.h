// The library order 0x0A, audit: the host asks the library to verify a
// volume. The media-manager server's catalogue stands in for the library's
// inventory, so a volume the server knows is audited successfully; the
// audit-complete message, when the host asked for it, follows the initial
// response at once.
#pragma once

#include "PLFCommand.h"

class PLFAudit0A : public PLFCommand {
public:
    static constexpr byte ORDER_CODE = 0x0A;

    using PLFCommand::PLFCommand;

    int execute() override;

private:
    void sendAuditComplete(const zuldVolume& volume) const;
};
