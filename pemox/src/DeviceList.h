// The device list of a library, built from its attachment configuration
// pages, and the two lookups that address a request to a device.
#pragma once

#include "DaemonState.h"

#include <cstddef>
#include <cstdint>

// One page: 32 records of 23 bytes from this frame offset.
constexpr std::size_t ATTACHMENT_RECORDS = 29;
constexpr std::size_t ATTACHMENT_RECORD_SIZE = 23;
constexpr std::size_t ATTACHMENT_RECORD_COUNT = 32;
constexpr std::size_t ATTACHMENT_PAGE_END = ATTACHMENT_RECORDS + ATTACHMENT_RECORD_SIZE * ATTACHMENT_RECORD_COUNT;

void AppendDevice(Library& library, DeviceEntry* device);
void FreeDeviceList(DaemonState& state, Library& library);
// Identity of the device from its attachment record (texts already ASCII):
// control unit, type, model, serial, plant and the device number clients use.
void FillDeviceEntry(DaemonState& state, Library& library, DeviceEntry& device, const std::uint8_t* record);
// Converts the text fields of every record of a 0x83 frame from EBCDIC in place.
void ConvertAttachmentTexts(std::uint8_t* frame);
// Adds the devices of one page (page 0 replaces the list); 0, or EINVAL
// when the frame is too short to hold a page (nothing changed).
int ProcessAttachmentPage(DaemonState& state, Library& library, const std::uint8_t* frame, std::size_t frameLength,
                          unsigned page);
// The device for a request that names none: 0, or 19 for a virtual-tape-
// server request when the library has no device of that server.
int SelectDefaultDevice(DaemonState& state, Library& library, UserCommand& command);
// The device a request names by number: 0, or -1 when it is unknown, has
// no control unit or belongs to another virtual tape server.
int GetDeviceInfo(DaemonState& state, Library& library, UserCommand& command, std::uint32_t deviceNumber);
