// The library order 0x03, set volume category: moves a volume into the
// cartridge group of another library category. The initial response
// already carries the outcome; a volume moved into the eject category is
// also reported ejected with an eject-complete message right after it.
#pragma once

#include "PLFCommand.h"

class ZULDInterface;

class PLFSetVolumeCategory03 : public PLFCommand {
public:
    static constexpr byte ORDER_CODE = 0x03;

    using PLFCommand::PLFCommand;

    int execute() override;

    // The ERA code the host is told for a category move that failed with
    // this API status.
    static byte moveFailureEra(int result);

private:
    // Carries the order out up to the answer: the ERA code, with the
    // volume found and whether it was moved into the eject category.
    byte setCategory(ZULDInterface& zuld, InitialResponse41& response, zuldVolume& volume, bool& ejected) const;
    void sendEjectComplete(const zuldVolume& volume) const;
};
