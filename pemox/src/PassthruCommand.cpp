/*
 * Turns a message supplied by a client into a complete frame and sends it past the library's
 * queue. The state of the library, the length, a status query's id and the link are checked before
 * the frame is written, and each refusal leaves its reason in the record's cc. Then the header is
 * put in front of the message, an unusable message id is replaced, and the request notes the ids
 * and flags needed to recognise its answer. A timer guards the wait from just before the send.
 */
#include "PassthruCommand.h"

#include "CodeTables.h"
#include "LmFrame.h"
#include "RequestLink.h"
#include "UserCommands.h"
#include "orvatl.h"

#include <cstring>

namespace {

static constexpr const char* TRACE_MODULE = "user_command";

constexpr std::uint8_t STX = 0x02;
constexpr std::uint8_t TYPE_PLF = 0x31;
constexpr std::uint8_t TYPE_QUERY_MID = 0x38;
constexpr std::size_t PLF_ORDER = 38;
constexpr std::size_t PLF_FLAGS = 39;
constexpr std::size_t PLF_FORMAT = 40;
constexpr std::uint8_t PLF_FORMAT_VALUE = 0x10;
constexpr std::uint8_t COMPLETION_WANTED = 0x80;
constexpr std::size_t QUERIED_ID = 24;
// Set in each id assigned here: a next id of 0x00000012 becomes 0x00800012. An id that the client
// chose itself is sent without this bit being added.
constexpr std::uint32_t PASSTHRU_ID_BIT = 0x800000;
// The type byte, the drive byte and the four id bytes.
constexpr std::size_t SHORTEST_MESSAGE = LmFrame::BODY - LmFrame::TYPE;

// Tells from the order code whether the first answer already completes the request. The first
// group does so whatever the client asked for; orders 22, 8, 3 and 9 do so only when the client
// does not wait for completion. Other codes yield false.
bool answeredAtInitial(std::uint8_t order, bool waitCompletion)
{
    switch (order) {
    case 17:
    case 4:
    case 7:
    case 12:
    case 13:
    case 14:
    case 21:
    case 23:
    case 15:
        return true;
    case 22:
    case 8:
    case 3:
    case 9:
        return !waitCompletion;
    default:
        return false;
    }
}

} // namespace

int PassthruCommand(DaemonState& state, Library& library, UserCommand& command)
{
    PassthruArg* arg = reinterpret_cast<PassthruArg*>(command.record);
    if (!library.online || library.initialising) {
        SetCc(command, CC_LIBRARY_OFFLINE);
        QTRACE(state.trace, library, "PassthruCommand failed: Library Offline To Host");
        return 2;
    }
    const std::size_t length = arg->messageLength;
    // The daemon frames exactly messageLength bytes: never more than the
    // record holds, and never less than a message header.
    if (length < SHORTEST_MESSAGE || length > ORV_PASSTHRU_MESSAGE_SIZE) {
        SetCc(command, CC_INVALID_SUBCOMMAND);
        QTRACE(state.trace, library, "PassthruCommand failed: message length %d outside %d to %d",
               static_cast<int>(length), static_cast<int>(SHORTEST_MESSAGE), ORV_PASSTHRU_MESSAGE_SIZE);
        return 22;
    }
    // A status query is answered by the id it asks about: one that no answer
    // can be matched to (missing, 0 or a placeholder) would only time out.
    if (arg->message[0] == TYPE_QUERY_MID) {
        // The message begins at the type byte, so frame offsets are lowered by TYPE to index it.
        // The length test makes sure that all four id bytes were supplied; otherwise 0 stands for
        // the missing id and is refused below.
        const std::uint32_t asked = length >= QUERIED_ID + 4 - LmFrame::TYPE
                                        ? LmFrame::readBigEndian(arg->message + QUERIED_ID - LmFrame::TYPE, 4)
                                        : 0;
        if (!IsMatchableId(asked)) {
            SetCc(command, CC_INVALID_SUBCOMMAND);
            QTRACE(state.trace, library, "PassthruCommand failed: status query of id %08X cannot be answered",
                   static_cast<unsigned>(asked));
            return 22;
        }
    }
    if (state.requestLink == nullptr) {
        SetCc(command, CC_IO_FAILED);
        QTRACE(state.trace, library, "PassthruCommand failed: %s", "no library link");
        return 5;
    }
    // Skips the start byte, so that the LmFrame offsets count from the numBytes field.
    std::uint8_t* frame = command.frame + 1;
    command.frame[0] = STX;
    // Counts the header bytes before the type plus the message, but not the count field itself;
    // end adds that field again to get the full frame length.
    const std::size_t numBytes = length + (LmFrame::TYPE - LmFrame::HEADER);
    LmFrame::writeBigEndian(frame + LmFrame::NUM_BYTES, LmFrame::NUM_BYTES_SIZE, static_cast<std::uint32_t>(numBytes));
    frame[LmFrame::HEADER] = LmFrame::HEADER_BYTE;
    frame[LmFrame::ORIGIN] = library.hostId;
    frame[LmFrame::DESTINATION] = arg->cuid;
    // Drive and message id arrive with the client's bytes, which is why both are read from the
    // frame only after this copy.
    std::memcpy(frame + LmFrame::TYPE, arg->message, length);
    std::uint32_t id = LmFrame::readBigEndian(frame + LmFrame::MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE);
    // No answer is ever matched to a placeholder id: such an id is replaced
    // like a missing one.
    if (!IsMatchableId(id)) {
        if (id != 0) {
            QTRACE(state.trace, library, "PassthruCommand: message id %08X replaced", static_cast<unsigned>(id));
        }
        id = state.requestLink->NextMessageId(library) | PASSTHRU_ID_BIT;
        LmFrame::writeBigEndian(frame + LmFrame::MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE, id);
    }
    command.hid = id;
    command.cuid = arg->cuid;
    command.dev = frame[LmFrame::DRIVE];
    command.passthru = 1;
    const std::uint8_t type = frame[LmFrame::TYPE];
    const std::size_t end = LmFrame::NUM_BYTES_SIZE + numBytes;
    // The order, flags and format bytes at 38 to 40 have to lie inside the message. A shorter
    // order is sent unchanged and handled by the other branch.
    if (type == TYPE_PLF && end > PLF_FORMAT) {
        frame[PLF_FORMAT] = PLF_FORMAT_VALUE;
        const std::uint8_t order = frame[PLF_ORDER];
        command.passthruAnswerAtInitial = answeredAtInitial(order, arg->waitCompletion != 0);
        // The completion flag is added for order 3 only; in other orders the flags stay as the
        // client set them.
        if (order == 3 && arg->waitCompletion) {
            frame[PLF_FLAGS] |= COMPLETION_WANTED;
        }
        QTRACE(state.trace, library, "PASSTHRU COMMAND, CUID(%d), DEV(%d), LENGTH(%d) MSGTYPE(%02X) PLF(%02X)",
               command.cuid, command.dev, static_cast<int>(length), type, order);
    } else {
        if (type == TYPE_QUERY_MID && end >= QUERIED_ID + 4) {
            // A status reply names the id asked about, not the query's own id, so that one is kept
            // as well.
            command.qid = LmFrame::readBigEndian(frame + QUERIED_ID, 4);
        }
        QTRACE(state.trace, library, "PASSTHRU COMMAND, CUID(%d), DEV(%d), LENGTH(%d) MSGTYPE(%2X)", command.cuid,
               command.dev, static_cast<int>(length), type);
    }
    state.trace.TraceMessage(library, frame, end, true, "(OUTLIB)");
    // Widened before the multiplication so that large minute counts do not overflow; 5 minutes
    // give 300 seconds. The trace shows the value capped at MAX_SECONDS.
    const std::int64_t seconds = static_cast<std::int64_t>(arg->timeoutMinutes) * 60;
    command.timer = state.timers.StartTimer(TimerOwner::of(command), TIMER_PASSTHRU, seconds);
    QTRACE(state.trace, library, "HID(%08X) Sending passthru command, timer %d, timeout %d seconds", command.hid,
           static_cast<int>(command.timer),
           static_cast<int>(seconds > TimerList::MAX_SECONDS ? TimerList::MAX_SECONDS : seconds));
    const int error = state.requestLink->SendPassthru(state, library, command, frame, end);
    if (error != 0) {
        QTRACE(state.trace, library, "Stopping timer %d", static_cast<int>(command.timer));
        // No answer is coming, so the timer must not expire later for a request already reported
        // as failed.
        state.timers.StopTimer(command.timer);
        SetCc(command, CC_IO_FAILED);
        QTRACE(state.trace, library, "PassthruCommand failed: %s", ErrnoText(error).c_str());
        return 5;
    }
    return 0;
}
