// The audit-complete message (type 0x22) that follows the initial response
// of an audit whose host asked for it: the volume was found, and where.
#pragma once

#include "CompletionResponse.h"

class AuditCompleteResponse22 : public CompletionResponse {
public:
    static constexpr byte TYPE = LmFrame::Completion::AUDIT_COMPLETE;

    AuditCompleteResponse22();

    void setAuditMessageId(std::uint32_t id);
};
