// The library order 0x0C, set device category: a host names the categories
// a drive is to be filled from and mounted from. The media-manager server
// keeps no such setting, so the order is only reported on standard output
// and acknowledged; no server request is made.
#pragma once

#include "PLFCommand.h"

#include <cstddef>
#include <cstdint>

class PLFSetDeviceCategory0C : public PLFCommand {
public:
    static constexpr byte ORDER_CODE = 0x0C;

    // Byte numbers within the order block.
    static constexpr std::size_t FILL_CATEGORY = 11;
    static constexpr std::size_t MOUNT_CATEGORY = 13;

    using PLFCommand::PLFCommand;

    int execute() override;

    std::uint16_t getFillCategory() const;
    std::uint16_t getMountCategory() const;
};
