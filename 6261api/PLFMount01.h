// The library order 0x01, mount: puts a named volume, or any free volume of
// a library category, into a drive through the media-manager server,
// answers at once with an initial response and, when the host asked for
// it, sends the mount-complete message once the server's task has ended.
#pragma once

#include "PLFCommand.h"

class PLFMount01 : public PLFCommand {
public:
    static constexpr byte ORDER_CODE = 0x01;
    // Room for the volumes of one category search.
    static constexpr long SEARCH_LIST_SIZE = 128;

    using PLFCommand::PLFCommand;

    int execute() override;
    int postExecute(zuldDrive* drive, zuldVolume* volume, int status, int returnCode) override;

private:
    // The volume to mount, its serial put into the response: ERA 0x00 with
    // the record filled, or the ERA code to answer with.
    byte findNamedVolume(ZULDHandle handle, zuldVolume& volume, InitialResponse41& response) const;
    byte findCategoryVolume(ZULDHandle handle, zuldVolume& volume, InitialResponse41& response) const;
};
