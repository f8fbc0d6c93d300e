/*
 * Takes one complete library message apart and acts on it. ParseLibraryMessage copies the frame,
 * checks its length against the type's fixed part and calls the handler. Replies are matched to a
 * waiting user command by an id in the message, written into that command's record and sent with
 * answer; unsolicited messages and completions also become events through AsyncMessageTrace.
 * Online, offline and initialization messages go to state.requestLink, which may be null. An order
 * can take two messages: 0x41 accepts it, and a later completion ends it if the command chose to
 * wait.
 */
#include "LibraryMessageDispatch.h"

#include "AsyncMessageTrace.h"
#include "BadInitialStatus.h"
#include "CodeTables.h"
#include "DaemonEbcdic.h"
#include "EraCodes.h"
#include "LmFrame.h"
#include "RecordIdentity.h"
#include "RequestLink.h"
#include "SyslogError.h"
#include "UserCommands.h"
#include "orvatl.h"

#include <cstring>

namespace {

static constexpr const char* TRACE_MODULE = "parse";

// Body positions (LmFrame offsets, the count at 0).
constexpr std::size_t CONTROL_UNIT = 4;
constexpr std::size_t FORMAT = 5;
constexpr std::size_t PAGE = 6;
constexpr std::size_t MAX_PAGES = 7;
constexpr std::size_t ORDER_ID = 20;      // 0x41, 0x83
constexpr std::size_t STATUS_FORMAT = 22; // 0x48
constexpr std::size_t STATUS_MESSAGE = 23;
constexpr std::size_t QUERIED_ID = 24;
constexpr std::size_t STATUS_BYTE = 29;
constexpr std::size_t STATUS_INFO = 30;
constexpr std::size_t STATUS_INFO_SIZE = 16;
constexpr std::size_t OFFLINE_STAGE = 24; // 0x52
constexpr std::size_t CHECK1_ERA = 31;    // 0x53
constexpr std::size_t CHECK1_MODIFIER = 32;
constexpr std::size_t ERA = 36; // 0x41, 0x51
constexpr std::size_t ERA_VOLSER = 42;
constexpr std::size_t DATA_TYPE = 39; // read-subsystem-data replies
constexpr std::size_t REQUEST_ID = 40;
constexpr std::size_t DATA = 45;
constexpr std::size_t COMPLETION = 46;
constexpr std::size_t OPERATION_VOLSER = 50;
constexpr std::size_t ZMF_REPLY_ID = 22; // 0xAB, 0xAD
constexpr std::size_t ZMF_SUBCOMMAND = 26;
constexpr std::size_t ZMF_STATUS = 28;
constexpr std::size_t ZMF_DATA = 29;

// The fixed part each message must carry before any field is read.
constexpr std::size_t PRSD_FIXED = DATA;
// 50 + 6 = 56: the volume serial after the completion byte must be present too, because a failure
// is reported with it.
constexpr std::size_t COMPLETION_FIXED = OPERATION_VOLSER + 6;
constexpr std::size_t INITIAL_FIXED = INITIAL_STATUS_END;
// 30 + 16 = 46, the end of the block that statusReply copies whole.
constexpr std::size_t STATUS_FIXED = STATUS_INFO + STATUS_INFO_SIZE;
constexpr std::size_t ZMF_REPLY_FIXED = ZMF_DATA;

// A volume category change to one of these two has an eject completion (0x23) to wait for; see
// initialAccepted.
constexpr std::uint16_t EJECT_CATEGORY = 0xFF10;
constexpr std::uint16_t EJECT_CATEGORY_BULK = 0xFF11;

// A copy of the message in a zeroed buffer of the largest size, so that no
// fixed offset reads outside it.
struct Message {
    std::uint8_t bytes[LIBRARY_MESSAGE_MAX];
    std::size_t length;

    std::uint8_t type() const { return bytes[LmFrame::TYPE]; }
    std::uint32_t id(std::size_t at) const { return LmFrame::readBigEndian(bytes + at, 4); }
    // From the type byte to the end: what a passthru gets as its reply.
    const std::uint8_t* body() const { return bytes + LmFrame::TYPE; }
    // Cannot go below zero, because a frame shorter than LmFrame::BODY is refused before a Message
    // is used.
    std::size_t bodyLength() const { return length - LmFrame::TYPE; }
};

// Copies the bytes instead of casting the pointer, so the position in the record needs no
// alignment. The value is in the host's byte order, unlike Message::id, which reads big-endian.
std::uint32_t word(const UserCommand& command, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, command.record + at, sizeof value);
    return value;
}

void putWord(UserCommand& command, std::size_t at, std::uint32_t value)
{
    std::memcpy(command.record + at, &value, sizeof value);
}

// Turns count bytes of the record from EBCDIC to ASCII in place. from is a position in the record,
// not in the message, and the range is not checked here, so callers must first know which kind of
// record they have.
void convert(UserCommand& command, std::size_t from, std::size_t count)
{
    EbcdicToAsciiCopy(command.record + from, command.record + from, count);
}

// The length sent follows from the operation, not from the reply. The handlers here do not touch
// command after this call; keep it so, since the answer ends their use of the record.
void answer(DaemonState& state, Library& library, UserCommand* command, const char* what)
{
    AnswerUserCommand(state, library, command, RecordLength(command->op), what);
}

// A passthru gets the whole message as its reply.
void answerPassthru(DaemonState& state, Library& library, UserCommand* command, const Message& message)
{
    PassthruArg* arg = reinterpret_cast<PassthruArg*>(command->record);
    arg->cc = CC_COMPLETE;
    // A body longer than the reply field is cut without an error, and replyLength gives the bytes
    // really copied. CC_COMPLETE above says that a reply came; the library's own result stands
    // inside the copied message.
    const std::size_t length =
        message.bodyLength() < ORV_PASSTHRU_REPLY_SIZE ? message.bodyLength() : ORV_PASSTHRU_REPLY_SIZE;
    arg->replyLength = static_cast<std::uint32_t>(length);
    std::memcpy(arg->reply, message.body(), length);
    state.trace.TraceMessage(library, arg->reply, length, true, "(OUTUSR)");
    answer(state, library, command, "PASSTHRU status");
}

// A reply only goes into a record of the kind it was made for: a record of
// another kind is shorter than the reply's layout.
bool fits(DaemonState& state, Library& library, const UserCommand& command, const Message& message,
          std::initializer_list<unsigned> ops)
{
    for (unsigned op : ops) {
        if (command.op == op) {
            return true;
        }
    }
    QTRACE(state.trace, library, "HID(%08X) message type %02X does not answer a request of op %d: dropped", command.hid,
           message.type(), static_cast<int>(command.op));
    // The command stays as it was, still waiting and unanswered. Passthru commands must be handled
    // before this test, as their operation is not in the callers' lists.
    return false;
}

// Handles the answers to data requests, for a query or a category reservation. The data is copied
// at its full fixed size and then the text fields are converted where they lie in the record;
// counts and other binary fields keep the bytes the library sent.
void readSubsystemData(DaemonState& state, Library& library, const Message& message)
{
    const std::uint32_t hid = message.id(REQUEST_ID);
    UserCommand* command = FindUserCommandByHid(library, hid);
    if (command == nullptr) {
        QTRACE(state.trace, library, "User Command for HID(%08X) not found.", hid);
        return;
    }
    QTRACE(state.trace, library, "HID(%08X), PRSD Response received", hid);
    QTRACE(state.trace, library, "HID(%08X), User Command, FD(%d), LD(%d), CUID(%d), DEV(%d)", hid, command->clientFd,
           static_cast<int>(command->ld), command->cuid, command->dev);
    if (command->passthru) {
        answerPassthru(state, library, command, message);
        return;
    }
    if (!fits(state, library, *command, message, {ORV_OP_RESERVE_CAT, ORV_OP_QUERY})) {
        return;
    }
    // The layout follows this byte and not the message type, which has several values leading
    // here.
    const std::uint8_t dataType = message.bytes[DATA_TYPE];
    const bool reserve = command->op == ORV_OP_RESERVE_CAT;
    SetCc(*command, CC_COMPLETE);
    if (reserve) {
        // A list shorter than the field is filled up with the zeros behind the message in its
        // buffer.
        std::memcpy(command->record + offsetof(CategoryReserveArg, reserveList), message.bytes + DATA,
                    ORV_RESERVE_LIST_SIZE);
    } else {
        command->record[offsetof(QueryArg, dataType)] = dataType;
        std::memcpy(command->record + offsetof(QueryArg, data), message.bytes + DATA, ORV_QUERY_DATA_SIZE);
    }
    switch (dataType) {
    case 1:
        QTRACE(state.trace, library, "Volume data (0x01)");
        // The conversion positions in this switch belong to the query record. A reservation record
        // has another layout, so it is left alone, except for type 9, which has a position for
        // each.
        if (!reserve) {
            convert(*command, 91, 6);
        }
        break;
    case 2:
        QTRACE(state.trace, library, "Library information data (0x02)");
        break;
    case 3:
        QTRACE(state.trace, library, "Library statistical data (0x03)");
        if (!reserve) {
            convert(*command, 92, 26);
        }
        break;
    case 4:
    case 5:
        QTRACE(state.trace, library,
               dataType == 4 ? "Library inventory data (0x04)" : "Category inventory data (0x05)");
        // Entries are 10 bytes apart, with six bytes of text at the start of each: entry 0
        // converts record bytes 100 to 105, entry 99 bytes 1090 to 1095. For a reservation the
        // condition is false at once.
        for (std::size_t i = 0; i < 100 && !reserve; ++i) {
            convert(*command, 100 + 10 * i, 6);
        }
        break;
    case 6:
        QTRACE(state.trace, library, "Device data (0x06)");
        if (!reserve) {
            convert(*command, 90, 6);
        }
        break;
    case 7:
        QTRACE(state.trace, library, "Expanded volume data (0x07)");
        if (!reserve) {
            convert(*command, 94, 6);
            convert(*command, 102, 10);
        }
        break;
    case 8:
        QTRACE(state.trace, library, "Inventory volume count data (0x08)");
        break;
    case 9:
        QTRACE(state.trace, library, "Reserve category list (0x09)");
        // The same eight characters stand at 71 in a reservation record and at 92 in a query
        // record.
        convert(*command, reserve ? 71 : 92, 8);
        break;
    case 10:
        QTRACE(state.trace, library, "Category attribute list (0x0a)");
        if (!reserve) {
            convert(*command, 92, 8);
            for (std::size_t i = 0; i < 15; ++i) {
                // Fifteen entries of 64 bytes, ten of them text: the last entry starts at 104 + 64
                // * 14 = 1000.
                convert(*command, 104 + 64 * i, 10);
            }
        }
        break;
    // Data of another type is passed on unconverted and still answered as complete.
    default:
        break;
    }
    answer(state, library, command, "PRSD status");
}

// Takes types 0x10 to 0x16 and does not check: 0x13 picks entry 3. ParseLibraryMessage tests the
// range before calling; a new type needs a name here as well.
const char* unsolicitedName(std::uint8_t type)
{
    static const char* const NAMES[] = {
        "Category state change (0x10)",    "Operator message (0x11)", "I/O station state change (0x12)",
        "Operational state change (0x13)", "Volume Exception (0x14)", "Device availability change (0x15)",
        "Device category change (0x16)",
    };
    return NAMES[type - 0x10];
}

// Passes the message on from its type byte, so positions in it are smaller than the constants
// above by LmFrame::TYPE.
void event(DaemonState& state, Library& library, const Message& message, int code, int format)
{
    AsyncMessageTrace(state, library, message.body(), message.bodyLength(), code, format, message.bytes[CONTROL_UNIT]);
}

// Of the waiting commands, only a passthru is answered by this message. The event is raised in
// either case.
void operationComplete(DaemonState& state, Library& library, const Message& message)
{
    const std::uint32_t hid = message.id(REQUEST_ID);
    QTRACE(state.trace, library, "HID(%08X), Library Operation Complete, (0x17)", hid);
    UserCommand* command = FindUserCommandByHid(library, hid);
    if (command != nullptr && command->passthru) {
        answerPassthru(state, library, command, message);
    } else {
        QTRACE(state.trace, library, "HID(%08X) User Command not found.", hid);
    }
    event(state, library, message, 3244, message.bytes[FORMAT]);
}

// Maps the completion byte, reports its failure and writes the mapped code
// back into the message (low byte), so that the event carries it.
std::uint32_t mapCompletion(Library& library, Message& message)
{
    // Must run once per message, as the byte read here is replaced below; a second run would map a
    // code that is already mapped.
    const std::uint32_t cc = MapLibraryCompletion(message.bytes[COMPLETION]);
    if (cc != 0) {
        ReportEra(library, CompletionEra(cc), message.bytes + OPERATION_VOLSER);
    }
    message.bytes[COMPLETION] = static_cast<std::uint8_t>(cc & 0xFF);
    return cc;
}

// Ends a mount, demount or audit. The completion byte is mapped after the passthru branch, so a
// passthru client sees the byte as the library sent it, while the record and the event of the
// other commands carry the mapped code. The event is raised even when no command waits, since the
// order may have been answered at its initial response.
void completion(DaemonState& state, Library& library, Message& message)
{
    const std::uint8_t type = message.type();
    const std::uint32_t hid = message.id(REQUEST_ID);
    static const char* const NAMES[] = {"MOUNT COMPLETE, (0x20)", "DEMOUNT COMPLETE, (0x21)", "AUDIT COMPLETE, (0x22)"};
    UserCommand* command = FindUserCommandByHid(library, hid);
    if (command != nullptr && command->passthru) {
        // A passthru order that waited past its initial response ends here,
        // with the whole message, like the eject completion.
        QTRACE(state.trace, library, "HID(%08X), %s", hid, NAMES[type - 0x20]);
        answerPassthru(state, library, command, message);
        // Types 0x20, 0x21 and 0x22 become events 60, 61 and 62; the eject completion follows with
        // 63.
        event(state, library, message, 60 + (type - 0x20), 1);
        return;
    }
    const std::uint32_t cc = mapCompletion(library, message);
    QTRACE(state.trace, library, "HID(%08X), %s\t%s", hid, NAMES[type - 0x20],
           CompletionCodeText(static_cast<int>(cc)).c_str());
    // An id that belongs to another kind of order is not enough: a demount completion must not
    // fill in a mount record.
    const unsigned expected = type == 0x22 ? ORV_OP_AUDIT : (type == 0x20 ? ORV_OP_MOUNT : ORV_OP_DEMOUNT);
    if (command == nullptr) {
        if (type == 0x20) {
            QTRACE(state.trace, library, "HID(%08X) User Command not found.", hid);
        } else {
            QTRACE(state.trace, library, "User Command for HID(%08X) not found.", hid);
        }
    } else if (fits(state, library, *command, message, {expected})) {
        // The position of MountArg's cc is used for audits too, so AuditArg must keep its cc at
        // the same place.
        putWord(*command, offsetof(MountArg, cc), cc);
        answer(state, library, command,
               type == 0x20 ? "MOUNT status" : (type == 0x21 ? "DEMOUNT status" : "AUDIT status"));
    }
    event(state, library, message, 60 + (type - 0x20), 1);
}

// Ends a volume category change that ejects the volume, found by its id as in completion. The
// passthru branch comes before mapCompletion for the same reason: the client gets the message
// unaltered.
void ejectComplete(DaemonState& state, Library& library, Message& message)
{
    const std::uint32_t hid = message.id(REQUEST_ID);
    QTRACE(state.trace, library, "HID(%08X), EJECT COMPLETE, (0x23)", hid);
    UserCommand* command = FindUserCommandByHid(library, hid);
    if (command != nullptr && command->passthru) {
        answerPassthru(state, library, command, message);
        return;
    }
    const std::uint32_t cc = mapCompletion(library, message);
    QTRACE(state.trace, library, "\t%s", CompletionCodeText(static_cast<int>(cc)).c_str());
    if (command == nullptr) {
        QTRACE(state.trace, library, "User Command for HID(%08X) not found.", hid);
    } else if (fits(state, library, *command, message, {ORV_OP_SET_VOLUME_CAT})) {
        putWord(*command, offsetof(SetVolumeCatArg, cc), cc);
        answer(state, library, command, "EJECT status");
    }
    event(state, library, message, 63, 1);
}

// Where a record keeps its sense data and the length of it. The records differ in layout, so a
// failed initial response can be stored by one piece of code for all the operations in the table.
struct InitialLayout {
    unsigned op;
    std::size_t senseAt;
    std::size_t lengthAt;
};

// Also the list of operations that a 0x41 may answer: for one without an entry, initialResponse
// traces an error and leaves the command waiting. A new order type needs its line here.
constexpr InitialLayout INITIAL_LAYOUTS[] = {
    {ORV_OP_MOUNT, offsetof(MountArg, sense), offsetof(MountArg, senseLength)},
    {ORV_OP_DEMOUNT, offsetof(MountArg, sense), offsetof(MountArg, senseLength)},
    {ORV_OP_AUDIT, offsetof(AuditArg, sense), offsetof(AuditArg, senseLength)},
    {ORV_OP_SET_VOLUME_CAT, offsetof(SetVolumeCatArg, sense), offsetof(SetVolumeCatArg, senseLength)},
    {ORV_OP_LSVA, offsetof(LsvaArg, sense), offsetof(LsvaArg, senseLength)},
    {ORV_OP_LAVI, offsetof(LaviArg, sense), offsetof(LaviArg, senseLength)},
    {ORV_OP_CANCEL, offsetof(CancelArg, sense), offsetof(CancelArg, senseLength)},
    {ORV_OP_SET_DEVICE_CAT, offsetof(SetDeviceCatArg, sense), offsetof(SetDeviceCatArg, senseLength)},
    {ORV_OP_RELEASE_CAT, offsetof(CategoryReserveArg, sense), offsetof(CategoryReserveArg, senseLength)},
    {ORV_OP_RESERVE_CAT, offsetof(CategoryReserveArg, sense), offsetof(CategoryReserveArg, senseLength)},
    {ORV_OP_SET_CAT_ATTR, offsetof(SetCatAttrArg, sense), offsetof(SetCatAttrArg, senseLength)},
    {ORV_OP_QUERY, offsetof(QueryArg, sense), offsetof(QueryArg, senseLength)},
    {ORV_OP_PASSTHRU, offsetof(PassthruArg, sense), offsetof(PassthruArg, senseLength)},
};

const InitialLayout* initialLayout(unsigned op)
{
    for (const InitialLayout& layout : INITIAL_LAYOUTS) {
        if (layout.op == op) {
            return &layout;
        }
    }
    return nullptr;
}

// The accepted order stays pending for its completion, or is answered now
// with its message id.
void initialAccepted(DaemonState& state, Library& library, UserCommand* command, std::uint32_t id)
{
    switch (command->op) {
    case ORV_OP_MOUNT:
    case ORV_OP_DEMOUNT:
    case ORV_OP_AUDIT:
        // The client chose to wait: nothing is sent now, and completion answers when the 0x20,
        // 0x21 or 0x22 arrives. MountArg's positions serve all three operations, so AuditArg must
        // agree with them.
        if (word(*command, offsetof(MountArg, waitFlag)) != 0) {
            return;
        }
        // A client that does not wait gets the order's id, with which it can ask for the status
        // later.
        putWord(*command, offsetof(MountArg, orderMessageId), id);
        break;
    case ORV_OP_SET_VOLUME_CAT: {
        std::uint16_t target = 0;
        std::memcpy(&target, command->record + offsetof(SetVolumeCatArg, targetCategory), sizeof target);
        // Both conditions are needed. A change to 0xFF10 with the wait flag set stays pending
        // until its 0x23; a change to 0x0123 is answered now even with the flag set, because no
        // completion would come to end the wait.
        if ((target == EJECT_CATEGORY || target == EJECT_CATEGORY_BULK) &&
            word(*command, offsetof(SetVolumeCatArg, waitFlag)) != 0) {
            return;
        }
        SetCc(*command, CC_COMPLETE);
        putWord(*command, offsetof(SetVolumeCatArg, orderMessageId), id);
        break;
    }
    default:
        SetCc(*command, CC_COMPLETE);
        break;
    }
    answer(state, library, command, "status");
}

// Handles the library's first word on an order; an ERA of 0 means accepted. A refusal fills in the
// sense data and ends the command with CC_IO_FAILED. An accepted passthru follows its own flag,
// and the other operations go to initialAccepted.
void initialResponse(DaemonState& state, Library& library, const Message& message)
{
    const std::uint32_t id = message.id(ORDER_ID);
    const std::uint8_t era = message.bytes[ERA];
    QTRACE(state.trace, library, "HID(%08X), INITIAL RESPONSE (0x41), ERA(%02X)", id, era);
    // Reported before the command is looked up, so a refusal leaves its mark even when nobody
    // waits for it any more.
    if (era != 0) {
        ReportEra(library, era, message.bytes + ERA_VOLSER);
    }
    UserCommand* command = FindUserCommandByHid(library, id);
    if (command == nullptr) {
        QTRACE(state.trace, library, "User Command for HID(%08X) not found.", id);
        return;
    }
    const InitialLayout* layout = initialLayout(command->op);
    if (layout == nullptr) {
        QTRACE(state.trace, library, "ERROR, Got default case of 0x41 msg with %X as command type", command->op);
        return;
    }
    // The reply is stored before the ERA is tested, so a refused passthru also carries the
    // message. If the command goes on waiting, the later message overwrites this reply.
    if (command->op == ORV_OP_PASSTHRU) {
        PassthruArg* arg = reinterpret_cast<PassthruArg*>(command->record);
        const std::size_t length =
            message.bodyLength() < ORV_PASSTHRU_REPLY_SIZE ? message.bodyLength() : ORV_PASSTHRU_REPLY_SIZE;
        arg->replyLength = static_cast<std::uint32_t>(length);
        std::memcpy(arg->reply, message.body(), length);
        // Accepted, but the client wants the result that follows: the command keeps waiting, and
        // its completion finds it by the same id.
        if (era == 0 && !command->passthruAnswerAtInitial) {
            return;
        }
    }
    // Must stand before the success paths below, which would answer a refused order as complete.
    if (era != 0) {
        BadInitialStatus(state, library, command->record + layout->senseAt, command->record + layout->lengthAt,
                         message.bytes, message.length);
        SetCc(*command, CC_IO_FAILED);
        answer(state, library, command, "status");
        return;
    }
    if (command->op == ORV_OP_PASSTHRU) {
        SetCc(*command, CC_COMPLETE);
        answer(state, library, command, "PASSTHRU status");
        return;
    }
    initialAccepted(state, library, command, id);
}

// Answers a question about the state of an earlier order. The command is found by the id it asked
// about, not by its own id; a reply that nobody waits for is dropped without a trace of its own.
void statusReply(DaemonState& state, Library& library, const Message& message)
{
    QTRACE(state.trace, library, "Message ID status response (0x48)");
    const std::uint32_t qid = message.id(QUERIED_ID);
    UserCommand* command = FindUserCommandByQid(library, qid);
    if (command == nullptr) {
        return;
    }
    QTRACE(state.trace, library, "user command %08X, LID(%08X)", RecordIdentity(command), qid);
    if (command->passthru) {
        answerPassthru(state, library, command, message);
        return;
    }
    if (!fits(state, library, *command, message, {ORV_OP_QUERY_MESSAGE})) {
        return;
    }
    QueryMessageArg* arg = reinterpret_cast<QueryMessageArg*>(command->record);
    // Any format but 2 carries the outcome of a finished message, with its completion block;
    // format 2 carries a single status byte. statusKind tells the client which of the two it got.
    if (message.bytes[STATUS_FORMAT] != 2) {
        arg->statusKind = 1;
        const std::uint8_t code = message.bytes[STATUS_MESSAGE];
        // The same numbers as the completion events: 0x22 becomes 60 + 2 = 62. Another code leaves
        // status as it was in the record.
        if (code >= 0x20 && code <= 0x23) {
            arg->status = static_cast<std::uint8_t>(60 + (code - 0x20));
        }
        std::memcpy(command->record + offsetof(QueryMessageArg, completion), message.bytes + STATUS_INFO,
                    STATUS_INFO_SIZE);
        // Mapped after the copy, which has just put the library's own code in this place.
        arg->completion = static_cast<std::uint8_t>(MapLibraryCompletion(arg->completion) & 0xFF);
    } else {
        arg->statusKind = 0;
        arg->status = message.bytes[STATUS_BYTE];
    }
    answer(state, library, command, "MID status");
}

// The library echoes the id of a ZMF message in the host's order, unlike
// every other id it carries.
std::uint32_t zmfReplyId(const Message& message)
{
    // The lowest byte comes first: 78 56 34 12 is id 0x12345678. Message::id would read 0x78563412
    // and find no command.
    const std::uint8_t* at = message.bytes + ZMF_REPLY_ID;
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// A reply's data beyond the message's end reads as the zeros of the buffer.
static_assert(ZMF_DATA + ORV_BCMD_AC_REPLY_SIZE <= LIBRARY_MESSAGE_MAX, "ZMF reply data inside the message buffer");

// A run of text to convert; at counts from the start of its entry, or of the reply where there is
// no table.
struct ZmfConversion {
    std::size_t at;
    std::size_t count;
};

// Converts each entry of a table in the reply data to ASCII.
void convertEntries(UserCommand& command, std::size_t first, std::size_t entries, std::size_t size,
                    std::initializer_list<ZmfConversion> fields)
{
    for (std::size_t i = 0; i < entries; ++i) {
        for (const ZmfConversion& field : fields) {
            // Entry number times entry size, plus the field's place in it: with first at reply + 1
            // and entries of 52 bytes, the field at 7 of entry 2 starts at reply + 112. All
            // entries are converted, whether or not the library filled them.
            convert(command, first + size * i + field.at, field.count);
        }
    }
}

// Status, completion and the reply data of either ZMF reply record.
template <typename Arg>
void fillZmfReply(UserCommand& command, const Message& message)
{
    Arg* arg = reinterpret_cast<Arg*>(command.record);
    // The library's own result goes into status; cc below says only that a reply was received. The
    // number of bytes copied comes from the record type, so the template argument must match the
    // command's operation.
    arg->status = message.bytes[ZMF_STATUS];
    arg->cc = CC_COMPLETE;
    std::memcpy(arg->reply, message.bytes + ZMF_DATA, sizeof arg->reply);
}

// Converts the text of a 0xAB reply. The runs are listed singly because the bytes between them,
// such as 6 and 15 to 17, are not text and must stay as sent. Subcommands other than 0 and 3 are
// passed on unconverted.
void zmfAaReply(UserCommand& command, const Message& message)
{
    fillZmfReply<BcmdAaArg>(command, message);
    const std::size_t reply = offsetof(BcmdAaArg, reply);
    const std::uint8_t subcommand = message.bytes[ZMF_SUBCOMMAND];
    if (subcommand == 0) {
        for (const ZmfConversion& field : {ZmfConversion{0, 6}, {7, 8}, {18, 8}, {30, 8}, {39, 8}}) {
            convert(command, reply + field.at, field.count);
        }
    } else if (subcommand == 3) {
        convert(command, reply, 6);
    }
}

// Converts the text of a 0xAD reply, which holds tables; the subcommand sets the number of
// entries, their size and their text fields. The entries resemble the single one in zmfAaReply but
// are not the same: the third field is at 17 here and at 18 there, so the lists cannot be shared.
void zmfAcReply(UserCommand& command, const Message& message)
{
    fillZmfReply<BcmdAcArg>(command, message);
    const std::size_t reply = offsetof(BcmdAcArg, reply);
    switch (message.bytes[ZMF_SUBCOMMAND]) {
    case 0:
        // One byte stands before the table. Forty entries of 52 bytes take up reply bytes 1 to
        // 2080.
        convertEntries(command, reply + 1, 40, 52, {{0, 6}, {7, 8}, {17, 8}, {29, 8}, {38, 8}});
        break;
    case 2:
        convertEntries(command, reply + 1, 20, 52, {{0, 6}, {7, 8}, {17, 8}, {29, 8}, {38, 8}});
        break;
    case 1:
        convertEntries(command, reply + 1, 40, 52, {{0, 6}});
        break;
    case 3:
        // each entry's first converted byte stands just before it
        convertEntries(command, reply + 4, 64, 32, {{0, 1}, {1, 8}, {9, 10}});
        break;
    case 4:
    case 6:
    case 7:
        // Eight and seventy characters are text, and the last two bytes of each 80-byte entry are
        // left alone. Subcommand 5 has the same fields in entries of 88 bytes.
        convertEntries(command, reply, 25, 80, {{0, 8}, {8, 70}});
        break;
    case 5:
        convertEntries(command, reply, 22, 88, {{0, 8}, {8, 70}});
        break;
    default:
        break;
    }
}

void zmfReply(DaemonState& state, Library& library, const Message& message)
{
    const bool aa = message.type() == 0xAB;
    const std::uint32_t hid = zmfReplyId(message);
    QTRACE(state.trace, library, "HID(%08X), LM to ZMF %s Messaage (0x%02X)", hid, aa ? "AB" : "AD", message.type());
    UserCommand* command = FindUserCommandByHid(library, hid);
    if (command == nullptr) {
        QTRACE(state.trace, library, "HID(%08X) User Command not found.", hid);
        return;
    }
    if (command->passthru) {
        answerPassthru(state, library, command, message);
        return;
    }
    // The two record types hold replies of their own layout, so 0xAB may fill only the one and
    // 0xAD only the other.
    if (!fits(state, library, *command, message, {aa ? unsigned{ORV_OP_BCMD_AA} : unsigned{ORV_OP_BCMD_AC}})) {
        return;
    }
    if (aa) {
        zmfAaReply(*command, message);
    } else {
        zmfAcReply(*command, message);
    }
    answer(state, library, command, aa ? "ZMF AB reply" : "ZMF AD reply");
}

// No command is looked up, as the library sends this unasked. Unlike the initial response, the ERA
// is reported without a test for 0, and it also picks the event code.
void attention(DaemonState& state, Library& library, const Message& message)
{
    const std::uint8_t era = message.bytes[ERA];
    QTRACE(state.trace, library, "Unsolicited Attention message (0x51), ERA(%02X)", era);
    ReportEra(library, era, message.bytes + ERA_VOLSER);
    event(state, library, message, EraEventCode(era), message.bytes[FORMAT]);
}

// May return null, which callers must test. The trace is written here, so they need not report the
// missing link themselves.
RequestLink* linkOf(DaemonState& state, Library& library, const Message& message)
{
    if (state.requestLink == nullptr) {
        QTRACE(state.trace, library, "Message type %02X: no library link to act on it", message.type());
    }
    return state.requestLink;
}

// Going offline takes two messages. Stage 0 announces it: the offline message is sent through the
// link and the library still counts as online. Any other stage is final.
void goingOffline(DaemonState& state, Library& library, const Message& message)
{
    QTRACE(state.trace, library, "Library Manager going offline (0x52)");
    SyslogErrorf("Received message 52,lLibrary %s is going offline", library.name);
    RequestLink* link = linkOf(state, library, message);
    if (message.bytes[OFFLINE_STAGE] == 0) {
        QTRACE(state.trace, library, "Initial message for taking library offline");
        if (link != nullptr) {
            link->SendOfflineMessage(state, library);
        }
        return;
    }
    QTRACE(state.trace, library, "Final Library Offline");
    // Cleared outside the test for the link, so the library counts as offline even when there is
    // no link to act on it.
    library.online = 0;
    if (link != nullptr) {
        link->TakeLibraryOffline(state, library);
    }
}

// Takes the library offline at once, with no announcing stage before it. The message names no
// volume, hence the null passed to ReportEra.
void check1(DaemonState& state, Library& library, const Message& message)
{
    const std::uint8_t era = message.bytes[CHECK1_ERA];
    QTRACE(state.trace, library, "Library going check1 (0x53), ERA(%02X) MOD(%02X)", era,
           message.bytes[CHECK1_MODIFIER]);
    ReportEra(library, era, nullptr);
    SyslogErrorf("Received message 53, check1 condition on library %s", library.name);
    library.online = 0;
    if (RequestLink* link = linkOf(state, library, message)) {
        link->TakeLibraryOffline(state, library);
    }
}

void online(DaemonState& state, Library& library, const Message& message)
{
    QTRACE(state.trace, library, "Library Manager now ONLINE (0x54)");
    SyslogErrorf("Library %s is online to host", library.name);
    // Set before the requests are released, so that the link finds the library online while it
    // works on them.
    library.online = 1;
    if (RequestLink* link = linkOf(state, library, message)) {
        link->ReleaseRequests(state, library);
    }
}

// Finds the command that asked for the page and gives it to the link with the whole frame. Page
// and page count are just traced here; what follows from them is up to the link.
void attachmentReply(DaemonState& state, Library& library, Message& message)
{
    const std::uint32_t hid = message.id(ORDER_ID);
    UserCommand* command = FindUserCommandByHid(library, hid);
    if (command == nullptr) {
        SyslogError("Error unsolicited (0x83) message received");
        QTRACE(state.trace, library, "ERROR, no user command for (0x83) message");
        return;
    }
    QTRACE(state.trace, library, "HID(%08X) Attachment config response (0x83), Page %d, MaxPages %d", hid,
           message.bytes[PAGE], message.bytes[MAX_PAGES]);
    if (RequestLink* link = linkOf(state, library, message)) {
        link->AttachmentPage(state, library, *command, message.bytes, message.length);
    }
}

// Below its fixed part a message is refused before any field of it is read.
std::size_t fixedPart(std::uint8_t type)
{
    // The types of data reply. Their fixed part ends where the data starts, at 45, so a reply with
    // little or no data is accepted and its missing bytes read as zeros.
    if ((type >= 0x01 && type <= 0x0A) || type == 0x18 || type == 0x1A || type == 0x1D || type == 0x28 ||
        type == 0x29) {
        return PRSD_FIXED;
    }
    if (type == 0x17) {
        return REQUEST_ID + 4;
    }
    if (type >= 0x20 && type <= 0x23) {
        return COMPLETION_FIXED;
    }
    if (type == 0x41 || type == 0x51) {
        return INITIAL_FIXED;
    }
    if (type == 0x48) {
        return STATUS_FIXED;
    }
    if (type == 0x52) {
        return OFFLINE_STAGE + 1;
    }
    if (type == 0x53) {
        return CHECK1_MODIFIER + 1;
    }
    if (type == 0x83) {
        return ORDER_ID + 4;
    }
    if (type == 0xAB || type == 0xAD) {
        return ZMF_REPLY_FIXED;
    }
    // Types without fields of their own to check, and unknown ones, need no more than the common
    // header.
    return LmFrame::BODY;
}

} // namespace

// Works on a copy: the caller's frame stays as received, although mapCompletion writes into the
// message. A handler may rely on the fixed part for its type being there; fields behind it may be
// zeros. A type with no branch below is dropped without a trace.
void ParseLibraryMessage(DaemonState& state, Library& library, const std::uint8_t* frame, std::size_t length)
{
    Message message{};
    if (length < LmFrame::BODY || length > sizeof message.bytes) {
        QTRACE(state.trace, library, "ERROR library message of %d bytes outside %d to %d: dropped",
               static_cast<int>(length), static_cast<int>(LmFrame::BODY), static_cast<int>(sizeof message.bytes));
        return;
    }
    std::memcpy(message.bytes, frame, length);
    message.length = length;
    const std::uint8_t type = message.type();
    if (length < fixedPart(type)) {
        QTRACE(state.trace, library, "ERROR message type %02X of %d bytes is shorter than its %d fixed bytes: dropped",
               type, static_cast<int>(length), static_cast<int>(fixedPart(type)));
        return;
    }
    // Recognises the data replies by the value returned for them. A new type with a fixed part of
    // 45 bytes would land here as well, so give it a branch before this one.
    if (fixedPart(type) == PRSD_FIXED) {
        readSubsystemData(state, library, message);
    } else if (type >= 0x10 && type <= 0x16) {
        QTRACE(state.trace, library, "%s", unsolicitedName(type));
        // Types 0x10 to 0x16 become events 50 to 56; an operator message, 0x11, is 51.
        event(state, library, message, 50 + (type - 0x10), message.bytes[FORMAT]);
    } else if (type == 0x17) {
        operationComplete(state, library, message);
    } else if (type >= 0x20 && type <= 0x22) {
        completion(state, library, message);
    } else if (type == 0x23) {
        ejectComplete(state, library, message);
    } else if (type == 0x41) {
        initialResponse(state, library, message);
    } else if (type == 0x48) {
        statusReply(state, library, message);
    } else if (type == 0x51) {
        attention(state, library, message);
    } else if (type == 0x52) {
        goingOffline(state, library, message);
    } else if (type == 0x53) {
        check1(state, library, message);
    } else if (type == 0x54) {
        online(state, library, message);
    } else if (type == 0x81) {
        QTRACE(state.trace, library, "Initialization Response (0x81), lock %d", library.lock);
        // An init response means that the exchange is under way again, so the library counts as
        // offline until a 0x54 sets the flag.
        library.online = 0;
        if (RequestLink* link = linkOf(state, library, message)) {
            link->InitResponse(state, library, message.bytes, message.length);
        }
    } else if (type == 0x83) {
        attachmentReply(state, library, message);
    } else if (type == 0xA1 || type == 0xAF) {
        QTRACE(state.trace, library, "ZMF command from LM (0x%02X)", type);
        // Passed on as an event with format 0; no user command is looked up, because the library
        // is the one asking.
        AsyncMessageTrace(state, library, message.body(), message.bodyLength(), 2988, 0, message.bytes[4]);
    } else if (type == 0xAB || type == 0xAD) {
        zmfReply(state, library, message);
    } else if (type == 0x8F) {
        QTRACE(state.trace, library, "Attachment Change notification (0x8F)");
        if (RequestLink* link = linkOf(state, library, message)) {
            link->AttachmentChange(state, library);
        }
    }
}
