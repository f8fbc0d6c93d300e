/*
 * Prepares the answer with one device's data: the constructor gives the base class the fixed
 * header values, and each setter writes one field at its offset, numbers through setUnsigned.
 */
#include "DeviceDataResponse06.h"

DeviceDataResponse06::DeviceDataResponse06()
    : SubsystemDataResponse(TYPE, LmFrame::NO_DRIVE, DATA_HEADER_WORD, INFO_TYPE_VALUE, NUM_BYTES)
{
}

void DeviceDataResponse06::setVolser(const byte* volser)
{
    setVolserAt(VOLSER, volser);
}

void DeviceDataResponse06::setMountedCategory(std::uint16_t category)
{
    // Two bytes, ending where the assigned category starts (52 + 2 = 54).
    setUnsigned(MOUNTED_CATEGORY, 2, category);
}

void DeviceDataResponse06::setAssignedCategory(std::uint16_t category)
{
    setUnsigned(ASSIGNED_CATEGORY, 2, category);
}

void DeviceDataResponse06::setDeviceStatus(byte status)
{
    data[DEVICE_STATUS] = status;
}

void DeviceDataResponse06::setDeviceClass(byte deviceClass)
{
    data[DEVICE_CLASS] = deviceClass;
}

void DeviceDataResponse06::setExtDeviceStatus(byte status)
{
    data[EXT_DEVICE_STATUS] = status;
}
