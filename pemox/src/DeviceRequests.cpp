/*
 * Answers client queries about the devices and addresses of a library by filling the record of the
 * user command. A table describes the device queries: how many entries the record holds, which
 * layout they have and how they are filtered and named. AnswerDeviceRequest clears the record,
 * then either walks the library's device list as the table row says or, for ops outside the table,
 * copies out the address list. Results come from memory alone; no request goes to the library.
 */
#include "DeviceRequests.h"

#include "TextCopy.h"
#include "UserCommands.h"
#include "orvatl.h"

#include <cstdio>
#include <cstring>

namespace {

static constexpr const char* TRACE_MODULE = "user_command";

struct DeviceRequest {
    unsigned op;
    const char* name;
    // Bounds the writes to the record, so this many entries of the row's layout must fit into the
    // record length of the op.
    int entries;
    bool list;       // device list entries rather than device information
    bool zmfFilter;  // an instance with a ZMF number sees only that ZMF's devices
    bool byPosition; // the name's digits are the position in the whole device list
};

// An op found here is a device query; the two address queries are handled apart. The names also
// appear in the trace and in DeviceRequestName.
constexpr DeviceRequest TABLE[] = {
    {ORV_OP_DEVINFO, "DevInfo6261", ORV_DEVINFO_ENTRIES, false, true, true},
    {ORV_OP_DEVINFO512, "DevInfo512", ORV_DEVINFO512_ENTRIES, false, false, false},
    {ORV_OP_DEVINFO64, "DevInfo64", ORV_DEVINFO64_ENTRIES, false, false, false},
    {ORV_OP_DEVLIST, "DevList6261", ORV_DEVINFO_ENTRIES, true, true, false},
    {ORV_OP_DEVLIST512, "DevList512", ORV_DEVINFO512_ENTRIES, true, true, false},
};

const DeviceRequest* findDeviceRequest(unsigned op)
{
    for (const DeviceRequest& request : TABLE) {
        if (request.op == op) {
            return &request;
        }
    }
    return nullptr;
}

void markUnused(const DeviceRequest& request, std::uint8_t* record)
{
    for (int i = 0; i < request.entries; ++i) {
        const std::uint32_t unused = ORV_UNUSED_DEVICE;
        // The two layouts differ in entry size and in where the number lies, so the position is
        // worked out per layout.
        const std::size_t at = request.list ? i * sizeof(DevListEntry) + offsetof(DevListEntry, deviceNumber)
                                            : i * sizeof(DevInfoEntry) + offsetof(DevInfoEntry, deviceNumber);
        // Copied bytewise because the record is a plain byte buffer with no promise of alignment.
        std::memcpy(record + at, &unused, sizeof unused);
    }
}

void fillInfo(DaemonState& state, Library& library, const DeviceRequest& request, const DeviceEntry& device, int entry,
              int position, std::uint8_t* record)
{
    DevInfoEntry info{};
    info.deviceNumber = device.deviceNumber;
    // Type, model and a number of at least two digits: "007150", "W2Z" and 3 give "007150W2Z03".
    // The precisions limit the reads to the field widths.
    std::snprintf(info.deviceName, sizeof info.deviceName, "%.6s%.3s%02d", device.type, device.model,
                  request.byPosition ? position : entry);
    std::memcpy(record + entry * sizeof info, &info, sizeof info);
    if (request.byPosition) {
        QTRACE(state.trace, library, "%3d, %08X %s  ZMF(%d)  CUID(%d) ", entry, device.deviceNumber, info.deviceName,
               static_cast<int>(device.zmfNumber), device.cuid);
    } else {
        QTRACE(state.trace, library, "%3d, %08X %s", entry, device.deviceNumber, info.deviceName);
    }
}

void fillList(const DeviceEntry& device, int entry, std::uint8_t* record)
{
    // Starts zeroed, so a text shorter than its field is padded with zeros. A text that fills its
    // field has no terminator.
    DevListEntry listed{};
    std::memcpy(listed.deviceType, device.type, strnlen(device.type, sizeof listed.deviceType));
    std::memcpy(listed.model, device.model, strnlen(device.model, sizeof listed.model));
    std::memcpy(listed.serial, device.serial, strnlen(device.serial, sizeof listed.serial));
    listed.cuid = device.cuid;
    listed.dev = device.dev;
    listed.deviceNumber = device.deviceNumber;
    listed.zmfNumber = device.zmfNumber;
    std::memcpy(record + entry * sizeof listed, &listed, sizeof listed);
}

int answerDevices(DaemonState& state, Library& library, UserCommand& command, const DeviceRequest& request)
{
    // Done before the checks, so a refused query also returns a record whose slots are all marked
    // unused. Slots left over after a successful walk keep the mark.
    markUnused(request, command.record);
    if (!library.online) {
        QTRACE(state.trace, library, "%s failed: Library Offline To Host", request.name);
        return 2;
    }
    // An empty list would look like a library without devices, so the query fails until a
    // configuration page has supplied some.
    if (!library.devicesKnown) {
        QTRACE(state.trace, library, "%s failed: Library device list not initialized", request.name);
        return 2;
    }
    // Devices skipped by the filter count against the entries too.
    int walked = 0;
    // Counts the filled slots, while walked counts list positions. With ZMF numbers 0, 2, 0, 2 and
    // a filter on 2, slots 0 and 1 are filled from positions 1 and 3, and names by position end in
    // 01 and 03.
    int entry = 0;
    for (const DeviceEntry* device = library.devices; device != nullptr && walked < request.entries;
         device = device->next, ++walked) {
        // An instance without a ZMF number is not filtered and sees the devices of every server.
        if (request.zmfFilter && command.zmfNumber != 0 && device->zmfNumber != command.zmfNumber) {
            continue;
        }
        if (request.list) {
            fillList(*device, entry, command.record);
        } else {
            fillInfo(state, library, request, *device, entry, walked, command.record);
        }
        ++entry;
    }
    return 0;
}

// Address slots in definition order: primary, its second LAN, alternate,
// the alternate's second LAN; a state compares its slot with the one in use.
void fillAddress(const Library& library, int slot, char* text, std::uint8_t* stateByte)
{
    // An address is in use only while the library is online; offline, even the slot in
    // currentAddress is reported as configured.
    CopyCut(text, ORV_ADDRESS_TEXT_SIZE, library.addressText[slot]);
    *stateByte = library.online && library.currentAddress == slot ? ORV_ADDRESS_IN_USE : ORV_ADDRESS_CONFIGURED;
}

void answerAddresses(Library& library, UserCommand& command)
{
    AddrListArg list{};
    CopyCut(list.libraryName, sizeof list.libraryName, library.name);
    std::memcpy(list.identifier, library.identifier, strnlen(library.identifier, sizeof list.identifier));
    fillAddress(library, 0, list.primaryAddress, &list.primaryState);
    // Slots are packed without gaps, so the alternate is slot 1 when there is no second primary
    // LAN and slot 2 when there is. Addresses that are not configured keep zeroed text and state.
    int slot = 1;
    if (library.dualLan) {
        fillAddress(library, slot++, list.primaryLan2Address, &list.primaryLan2State);
    }
    if (library.alternate) {
        fillAddress(library, slot++, list.alternateAddress, &list.alternateState);
        if (library.alternateDualLan) {
            fillAddress(library, slot, list.alternateLan2Address, &list.alternateLan2State);
        }
    }
    if (command.op == ORV_OP_ADDRLIST) {
        std::memcpy(command.record, &list, sizeof list);
    } else {
        // The older query gets only the fields declared before primaryLan2Address, so the order of
        // fields in AddrListArg is part of its reply format.
        std::memcpy(command.record, &list, offsetof(AddrListArg, primaryLan2Address));
    }
}

} // namespace

const char* DeviceRequestName(unsigned op)
{
    if (const DeviceRequest* request = findDeviceRequest(op)) {
        return request->name;
    }
    if (op == ORV_OP_ADDRLIST) {
        return "AddrList6261";
    }
    // A null result tells that the op is neither a device nor an address query.
    return op == ORV_OP_ADDRLIST_OLD ? "AddrList6261 Old" : nullptr;
}

// Ops without a table row are all treated as address queries, so callers should pass only ops for
// which DeviceRequestName has a name.
int AnswerDeviceRequest(DaemonState& state, Library& library, UserCommand& command)
{
    // Clears the whole record first, so bytes that are not filled below do not return the client's
    // old content.
    std::memset(command.record, 0, RecordLength(command.op));
    if (const DeviceRequest* request = findDeviceRequest(command.op)) {
        return answerDevices(state, library, command, *request);
    }
    answerAddresses(library, command);
    return 0;
}
