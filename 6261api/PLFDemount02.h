// The library order 0x02, demount: takes the cartridge out of a drive,
// named by its volume serial or only by the drive, through the
// media-manager server; answers at once with an initial response and, when
// the host asked for it, sends the demount-complete message once the
// server's task has ended.
#pragma once

#include "PLFCommand.h"

class PLFDemount02 : public PLFCommand {
public:
    static constexpr byte ORDER_CODE = 0x02;

    using PLFCommand::PLFCommand;

    int execute() override;
    int postExecute(zuldDrive* drive, zuldVolume* volume, int status, int returnCode) override;
};
