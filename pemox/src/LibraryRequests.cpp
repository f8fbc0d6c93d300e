/*
 * Carries one client request from its op code to a library's send queue. FindLibraryRequest picks
 * the table row, and that row steers HandleLibraryRequest through the checks of library state,
 * device and parameters before the link builds the frame and queues it. The steps share one
 * UserCommand: arguments are read from its record bytes, and a step that refuses leaves its cc
 * there. The first refusal ends the work, so a frame is built only for a request that passed the
 * checks.
 */
#include "LibraryRequests.h"

#include "CodeTables.h"
#include "RequestLink.h"
#include "UserCommands.h"
#include "orvatl.h"

#include <cerrno>
#include <cstring>

namespace {

static constexpr const char* TRACE_MODULE = "user_command";

// The completeAtSend column reaches the command only for NotInitialising rows; true in an Online
// row would have no effect, and those rows hold false. Named rows read the device number at
// MountArg's offset, so a record type given that check has to keep its deviceNumber there.
constexpr LibraryRequest TABLE[] = {
    {ORV_OP_MOUNT, "Mount6261", StateCheck::Online, DeviceCheck::Named, 59, 28, false},
    {ORV_OP_DEMOUNT, "Demount6261", StateCheck::Online, DeviceCheck::Named, 59, 28, false},
    {ORV_OP_SET_VOLUME_CAT, "SetVolumeCat6261", StateCheck::Online, DeviceCheck::Any, 59, 28, false},
    {ORV_OP_CANCEL, "LibraryCancel6261", StateCheck::Online, DeviceCheck::Any, 59, 20, false},
    {ORV_OP_AUDIT, "LibraryAudit6261", StateCheck::Online, DeviceCheck::Any, 59, 28, false},
    {ORV_OP_SET_DEVICE_CAT, "SetDeviceCat6261", StateCheck::Online, DeviceCheck::Named, 59, 20, false},
    {ORV_OP_RELEASE_CAT, "ReleaseCat6261", StateCheck::Online, DeviceCheck::Any, 59, 24, false},
    {ORV_OP_RESERVE_CAT, "ReserveCat6261", StateCheck::Online, DeviceCheck::Any, 59, 24, false},
    {ORV_OP_SET_CAT_ATTR, "SetCatAttr6261", StateCheck::Online, DeviceCheck::Any, 59, 28, false},
    {ORV_OP_QUERY, "Query6261", StateCheck::Online, DeviceCheck::QueryData, 59, 40, false},
    {ORV_OP_QUERY_MESSAGE, "QueryMessage6261", StateCheck::Online, DeviceCheck::Any, 31, 16, false},
    {ORV_OP_LSVA, "Blsva6261", StateCheck::NotInitialising, DeviceCheck::Any, 115, 112, false},
    {ORV_OP_LAVI, "Blavi6261", StateCheck::NotInitialising, DeviceCheck::Any, 61, 56, false},
    {ORV_OP_BCMD, "Bcmd", StateCheck::NotInitialising, DeviceCheck::Any, 81, 6576, true},
    {ORV_OP_BINTR, "Bintr", StateCheck::NotInitialising, DeviceCheck::Interrupts, 61, 24, true},
    {ORV_OP_BLOG, "Blog", StateCheck::NotInitialising, DeviceCheck::Any, 109, 88, true},
    {ORV_OP_BDONE, "Bdone", StateCheck::NotInitialising, DeviceCheck::Any, 33, 6576, true},
    {ORV_OP_BRESPONSE, "Bresponse", StateCheck::NotInitialising, DeviceCheck::Any, 901, 6576, true},
    {ORV_OP_BCMD_AA, "Bcmd AA Message", StateCheck::NotInitialising, DeviceCheck::Any, 101, 196, false},
    {ORV_OP_BCMD_AC, "Bcmd AC Message", StateCheck::NotInitialising, DeviceCheck::Any, 405, 2464, false},
    {ORV_OP_BCMD_AE, "Bcmd AE Message", StateCheck::NotInitialising, DeviceCheck::Any, 81, 1088, true},
};

constexpr std::uint32_t QUERY_DEVICE_DATA = 6;
constexpr std::uint32_t QUERY_FIRST = 1;
constexpr std::uint32_t QUERY_LAST = 10;

// Copying four bytes instead of casting the pointer lets the offset be unaligned. The value keeps
// the host's byte order, and the offset plus four must lie inside the record.
std::uint32_t recordWord(const UserCommand& command, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, command.record + offset, sizeof value);
    return value;
}

// Two-byte counterpart of recordWord for fields such as interruptCode; a four-byte read there
// would mix in the neighbouring bytes.
std::uint16_t recordHalf(const UserCommand& command, std::size_t offset)
{
    std::uint16_t value = 0;
    std::memcpy(&value, command.record + offset, sizeof value);
    return value;
}

bool interruptNamesDevice(std::uint16_t code)
{
    return code == 12 || code == 16 || code == 17 || code == 0xFF03;
}

// Hands reason back unchanged, so a caller can set the cc, trace and return in one statement.
int fail(DaemonState& state, Library& library, UserCommand& command, std::uint32_t cc, int reason, const char* name,
         const char* why)
{
    SetCc(command, cc);
    QTRACE(state.trace, library, "%s failed: %s", name, why);
    return reason;
}

// The two checks read different fields: a library that is neither online nor initialising passes
// NotInitialising but is refused by Online.
bool stateRefuses(const Library& library, const LibraryRequest& request)
{
    return request.state == StateCheck::Online ? !library.online : library.initialising != 0;
}

// 0 with cuid and dev set, else the record's cc is 35 and the trace says so.
int checkDevice(DaemonState& state, Library& library, UserCommand& command, const LibraryRequest& request)
{
    RequestLink& link = *state.requestLink;
    bool named = request.device == DeviceCheck::Named;
    // MountArg's offset is the default and serves the Named rows; the two branches below replace
    // it for records laid out differently.
    std::size_t numberAt = offsetof(MountArg, deviceNumber);
    if (request.device == DeviceCheck::QueryData) {
        named = recordWord(command, offsetof(QueryArg, subcommand)) == QUERY_DEVICE_DATA;
        numberAt = offsetof(QueryArg, deviceNumber);
    } else if (request.device == DeviceCheck::Interrupts) {
        named = interruptNamesDevice(recordHalf(command, offsetof(BintrArg, interruptCode)));
        numberAt = offsetof(BintrArg, deviceNumber);
    }
    // A query with sub-command 6 is looked up by the number in its record, while sub-command 3
    // takes a default device and its deviceNumber is not read. Likewise interrupt code 16 names
    // its device and code 13 does not.
    const int found = named ? link.GetDeviceInfo(state, library, command, recordWord(command, numberAt))
                            : link.SelectDefaultDevice(state, library, command);
    if (found == 0) {
        return 0;
    }
    SetCc(command, CC_DEVICE_NOT_IN_LIBRARY);
    if (request.op == ORV_OP_BCMD_AA || request.op == ORV_OP_BCMD_AC || request.op == ORV_OP_BCMD_AE) {
        QTRACE(state.trace, library, "%s: Device Not in Library", request.name);
    } else if (request.device == DeviceCheck::QueryData && !named) {
        QTRACE(state.trace, library, "%s failed: Unable to find a Device in Library", request.name);
    } else {
        QTRACE(state.trace, library, "%s failed: Device Not in Library", request.name);
    }
    // Whatever nonzero value the lookup gave, the caller sees 19.
    return 19;
}

// 0, or 22 with the record's cc set.
int checkParameters(DaemonState& state, Library& library, UserCommand& command, const LibraryRequest& request)
{
    if (request.op == ORV_OP_CANCEL) {
        // Only types 0 and 2 pass; type 1 is refused although it lies between them.
        const std::uint32_t type = recordWord(command, offsetof(CancelArg, cancelType));
        if (type != 0 && type != 2) {
            SetCc(command, CC_INVALID_CANCEL_TYPE);
            QTRACE(state.trace, library, "LibraryCancel6261 failed: Invalid Cancel type, %d", static_cast<int>(type));
            return 22;
        }
    } else if (request.op == ORV_OP_QUERY) {
        const std::uint32_t sub = recordWord(command, offsetof(QueryArg, subcommand));
        // The value is unsigned, so 0 fails the lower bound and a client's -1, read as 4294967295,
        // fails the upper one; the trace casts it back and shows -1.
        if (sub < QUERY_FIRST || sub > QUERY_LAST) {
            SetCc(command, CC_INVALID_SUBCOMMAND);
            QTRACE(state.trace, library, "Query6261 failed: Invalid Subcmd Parameter, %d", static_cast<int>(sub));
            return 22;
        }
    } else if (request.op == ORV_OP_QUERY_MESSAGE) {
        // The cc is set to complete before the frame is built; a later build or queue failure
        // overwrites it through fail.
        SetCc(command, CC_COMPLETE);
    }
    return 0;
}

} // namespace

const LibraryRequest* FindLibraryRequest(unsigned op)
{
    for (const LibraryRequest& request : TABLE) {
        if (request.op == op) {
            return &request;
        }
    }
    return nullptr;
}

int HandleLibraryRequest(DaemonState& state, Library& library, UserCommand& command, const LibraryRequest& request)
{
    // Has to come first, because checkDevice dereferences the link without testing it.
    if (state.requestLink == nullptr) {
        return fail(state, library, command, CC_IO_FAILED, 5, request.name, "no library link");
    }
    if (request.state == StateCheck::NotInitialising) {
        // These flags travel with the command so that the queue can apply the same state rule
        // later, when the command's turn comes. The Online branch leaves them as they arrived.
        command.needsOnline = 0;
        command.refusedWhileInitialising = 1;
        command.completeAtSend = request.completeAtSend;
        // The device is checked before the state here, the reverse of the Online branch. A request
        // with an unknown device for an initialising library therefore ends with 19, not 2.
        const int device = checkDevice(state, library, command, request);
        if (device != 0) {
            return device;
        }
        if (stateRefuses(library, request)) {
            return fail(state, library, command, CC_LIBRARY_OFFLINE, 2, request.name, "Library Offline To Host");
        }
    } else {
        if (stateRefuses(library, request)) {
            return fail(state, library, command, CC_LIBRARY_OFFLINE, 2, request.name, "Library Offline To Host");
        }
        const int device = checkDevice(state, library, command, request);
        if (device != 0) {
            return device;
        }
    }
    const int parameters = checkParameters(state, library, command, request);
    if (parameters != 0) {
        return parameters;
    }
    // Queue takes over the frame that Build prepared, so it runs only after Build returned 0. The
    // errno value of either goes to the trace alone; the caller gets 5.
    int error = state.requestLink->Build(state, library, command);
    if (error == 0) {
        error = state.requestLink->Queue(state, library, command, request.frameLength);
    }
    if (error != 0) {
        return fail(state, library, command, CC_IO_FAILED, 5, request.name, ErrnoText(error).c_str());
    }
    return 0;
}
