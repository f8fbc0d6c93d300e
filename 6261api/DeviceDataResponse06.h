// The answer to a read of one device's data (info type 6): the volume in
// the drive and its category, the drive's status and its device class.
#pragma once

#include "SubsystemDataResponse.h"

class DeviceDataResponse06 : public SubsystemDataResponse {
public:
    static constexpr byte TYPE = 0x06;
    static constexpr byte INFO_TYPE_VALUE = 6;
    static constexpr std::uint16_t DATA_HEADER_WORD = 0x0020;
    static constexpr unsigned short NUM_BYTES = 84;

    static constexpr std::size_t VOLSER = 46;
    static constexpr std::size_t MOUNTED_CATEGORY = 52;
    static constexpr std::size_t ASSIGNED_CATEGORY = 54;
    static constexpr std::size_t DEVICE_STATUS = 56;
    static constexpr std::size_t DEVICE_CLASS = 57;
    static constexpr std::size_t EXT_DEVICE_STATUS = 58;

    static_assert(VOLSER + VOLSER_SIZE == MOUNTED_CATEGORY, "the mounted category follows the serial");
    static_assert(MOUNTED_CATEGORY + 2 == ASSIGNED_CATEGORY && ASSIGNED_CATEGORY + 2 == DEVICE_STATUS,
                  "two categories before the status");
    static_assert(EXT_DEVICE_STATUS < NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the status lies in the frame");

    // Device status bits.
    static constexpr byte STATUS_BASE = 0x92;
    static constexpr byte STATUS_USABLE = 0x40;
    static constexpr byte STATUS_MOUNTED = 0x20;

    DeviceDataResponse06();

    void setVolser(const byte* volser);
    void setMountedCategory(std::uint16_t category);
    void setAssignedCategory(std::uint16_t category);
    void setDeviceStatus(byte status);
    void setDeviceClass(byte deviceClass);
    void setExtDeviceStatus(byte status);
};
