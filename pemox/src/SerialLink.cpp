/*
 * Runs the send, acknowledge and resend cycle for a library's current command on a serial line.
 * SendSerialCommand locks the library, starts the ACK timer and writes the frame; ServeSerialLine
 * reads what the line brings and hands it to the ACK, NAK, SNAK or message step, while
 * SerialTimeout resends or gives up when a timer expires. These steps share library.current, the
 * lock, the timer id and the retry counters.
 */
#include "SerialLink.h"

#include "CodeTables.h"
#include "LibraryMessages.h"
#include "LibraryQueue.h"
#include "LibrarySocket.h"
#include "MessageHeader.h"
#include "PollLoop.h"
#include "SerialFrame.h"
#include "StateDump.h"
#include "SyslogError.h"
#include "TimerList.h"
#include "UserCommands.h"

#include "LmFrame.h"

#include <cerrno>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "io";

// Codes handed to CompleteUserCommand: 38 when the library has refused the command too often by
// NAK or SNAK, 48 when a wait runs out of retries or a resend after a timeout cannot be written.
constexpr std::uint32_t CC_IO_FAILED = 38;
constexpr std::uint32_t CC_TIMED_OUT = 48;
constexpr std::uint8_t MSG_LOOP_BACK = 0x4C;
// The fixed header every library message starts with.
constexpr std::uint16_t HEADER_BYTES = 18;

const std::uint8_t ACK_FRAME[SERIAL_ACK_BYTES] = {SERIAL_ACK, SERIAL_ETX};
const std::uint8_t NAK_FRAME[SERIAL_ACK_BYTES] = {SERIAL_NAK, SERIAL_ETX};

// One row per timer reason, so that SerialTimeout can treat the three waits in one path.
struct TimeoutRule {
    std::uint8_t reason;
    std::uint8_t limit;
    int seconds; // for the response, the daemon's own limit is taken (secondsOf)
    // Which of the library's counters is held against limit; a pointer to member lets the constant
    // table serve different libraries.
    std::uint8_t Library::*counter;
    const char* givenUp;
    const char* resending;
};

const TimeoutRule TIMEOUT_RULES[] = {
    {TIMER_ACK, SERIAL_NO_ACK_TRIES, SERIAL_ACK_SECONDS, &Library::noAckCount,
     "HID(%08X) No ACK or initial status received", "HID(%08X) No ACK received, resending command, retry %d"},
    {TIMER_SNAK, SERIAL_SNAK_TRIES, SERIAL_SNAK_SECONDS, &Library::snakCount, "HID(%08X) SNAK count exceeded",
     "HID(%08X) SNAK received, resending command, retry %d"},
    {TIMER_RESPONSE, 1, RESPONSE_SECONDS, &Library::noResponseCount, "HID(%08X) No CMD response received",
     "HID(%08X) No CMD response received, resending command retry %d"},
};

const TimeoutRule* ruleOf(std::uint8_t reason)
{
    for (const TimeoutRule& rule : TIMEOUT_RULES) {
        if (rule.reason == reason) {
            return &rule;
        }
    }
    return nullptr;
}

int secondsOf(const DaemonState& state, const TimeoutRule& rule)
{
    return rule.reason == TIMER_RESPONSE ? state.responseSeconds : rule.seconds;
}

// Reads the two bytes at FRAME_OFFSET, high byte first: 01 2C gives 300.
std::uint16_t numBytesOf(const std::uint8_t* frame)
{
    return static_cast<std::uint16_t>((frame[FRAME_OFFSET] << 8) | frame[FRAME_OFFSET + 1]);
}

// The traced part starts at the length bytes, hence numBytes plus 2; what precedes FRAME_OFFSET is
// left out.
void traceOutgoing(DaemonState& state, Library& library, const std::uint8_t* frame)
{
    state.trace.TraceMessage(library, frame + FRAME_OFFSET, numBytesOf(frame) + 2u, true, "(OUTLIB)");
}

void stopTimer(DaemonState& state, Library& library, const char* text)
{
    QTRACE(state.trace, library, text, static_cast<int>(library.timerId));
    if (library.timerId != 0) {
        state.timers.StopTimer(library.timerId);
    }
}

// Cancels the library's running timer first, so that a new wait replaces the old one instead of
// adding a second expiry.
void startTimer(DaemonState& state, Library& library, std::uint8_t reason, int seconds)
{
    if (library.timerId != 0) {
        state.timers.StopTimer(library.timerId);
    }
    state.timers.StartTimer(TimerOwner::of(library), reason, seconds);
}

// Null when IsUserCommandOf does not confirm the user command for this library; callers then end
// the library command without completing a request.
UserCommand* requestOf(Library& library, LibraryCommand& command)
{
    return IsUserCommandOf(library, command.userCommand) ? command.userCommand : nullptr;
}

void unlock(DaemonState& state, Library& library)
{
    QTRACE(state.trace, library, "Unlocking library %s, lock [%04X]", library.name,
           static_cast<unsigned>(library.lock));
    library.lock = 0;
}

// The current command ends with cc; the next queued one may go.
void endCurrent(DaemonState& state, Library& library, std::uint32_t cc)
{
    LibraryCommand* command = library.current;
    unlock(state, library);
    // Must come before the free, since the pointer to the user command is read from command.
    UserCommand* request = requestOf(library, *command);
    FreeLibraryCommand(state, library, command);
    // Cleared before the completion and the release below, so that neither finds the freed command
    // as the current one.
    library.current = nullptr;
    if (request != nullptr) {
        CompleteUserCommand(state, library, request, cc);
    }
    ReleaseRequests(state, library);
}

// Ends the wait for the ACK and starts the wait for the response, or finishes at once when the
// command is complete on being sent. An ACK with no current command only stops the timer.
void onAck(DaemonState& state, Library& library)
{
    stopTimer(state, library, "Message ACK, stopping timer %d");
    LibraryCommand* command = library.current;
    if (command == nullptr) {
        return;
    }
    // An ACK after SNAKs means the library took the command after all: it
    // is carried out and answered like any other.
    if (library.snakCount > 0) {
        QTRACE(state.trace, library, "HID(%08X) ACK after SNAK count %d", static_cast<unsigned>(command->hid),
               library.snakCount);
    }
    if (!command->completeAtSend) {
        // An init request waits for its init response with the same limit:
        // a library that never answers must not stay locked for good.
        startTimer(state, library, TIMER_RESPONSE, state.responseSeconds);
        return;
    }
    WriteSocketExit(state, library, 0);
}

// Sends the current command again at once and waits for a new ACK. Past the limit the command ends
// and the queue moves on, without the reinitialising that SerialTimeout does when it gives up.
void onNak(DaemonState& state, Library& library)
{
    stopTimer(state, library, "Message NACK, stopping timer %d");
    LibraryCommand* command = library.current;
    if (command == nullptr) {
        return;
    }
    if (library.nakCount > SERIAL_NAK_RESENDS) {
        QTRACE(state.trace, library, "NACK count exceeded for library");
        endCurrent(state, library, CC_IO_FAILED);
        return;
    }
    traceOutgoing(state, library, command->frame);
    if (const int error = WriteSerialFrame(library.fd, command->frame)) {
        // The ACK timer sends it again.
        QTRACE(state.trace, library, "HID(%08X) Unable to send command: %s", static_cast<unsigned>(command->hid),
               ErrnoText(error).c_str());
    }
    startTimer(state, library, TIMER_ACK, SERIAL_ACK_SECONDS);
    ++library.nakCount;
}

// Nothing is resent here: the SNAK timer is started, and SerialTimeout writes the command again
// when it expires. At the limit the command ends with CC_IO_FAILED and the next request may go.
void onSnak(DaemonState& state, Library& library)
{
    stopTimer(state, library, "Message SNAK, stopping timer %d");
    if (library.current == nullptr) {
        return;
    }
    ++library.snakCount;
    if (library.snakCount < SERIAL_SNAK_LIMIT) {
        startTimer(state, library, TIMER_SNAK, SERIAL_SNAK_SECONDS);
        return;
    }
    QTRACE(state.trace, library, "SNAK count exceeded for library");
    endCurrent(state, library, CC_IO_FAILED);
}

// Acknowledges a message, then echoes it or passes it on. If the ACK cannot be written, the
// message is dropped unhandled.
void onMessage(DaemonState& state, Library& library, std::uint8_t* stored)
{
    QTRACE(state.trace, library, "Message STX, %s", library.name);
    state.trace.TraceMessage(library, ACK_FRAME, sizeof ACK_FRAME, false, "(OUTLIB)");
    if (const int error = WriteSerialFrame(library.fd, ACK_FRAME)) {
        SyslogErrorf("Error sending ACK on LM message: %s", ErrnoText(error).c_str());
        QTRACE(state.trace, library, "ERROR sending ACK on LM message: %s", ErrnoText(error).c_str());
        return;
    }
    const std::uint16_t numBytes = numBytesOf(stored);
    // Stops before header fields such as the type are read; the message has already been
    // acknowledged by then.
    if (numBytes < HEADER_BYTES) {
        QTRACE(state.trace, library, "ERROR message length %d from library %s refused", numBytes, library.name);
        return;
    }
    std::uint8_t* frame = stored + FRAME_OFFSET;
    if (frame[LmFrame::TYPE] == MSG_LOOP_BACK) {
        QTRACE(state.trace, library, "Sending loop back message to LM");
        traceOutgoing(state, library, stored);
        // The stored bytes are unstuffed and laid out like an internal frame, with start byte,
        // length and data, so they can be encoded again as they are; the checksum is computed
        // anew.
        if (const int error = WriteSerialFrame(library.fd, stored)) {
            QTRACE(state.trace, library, "ERROR sending loop back message: %s", ErrnoText(error).c_str());
        }
        return;
    }
    // As on the TCP link, a message from the library ends its initialising state.
    library.initialising = 0;
    ReceiveLibraryMessage(state, library, frame, numBytes + 2u);
}

const char* badFrameText(int result)
{
    switch (result) {
    case SERIAL_READ_FAILED:
        return "TTY Read failed or TTY Read timed out, sending NAK";
    case SERIAL_BAD_CHECKSUM:
        return "Bad Checksum in Library message, sending NAK";
    case SERIAL_BAD_LENGTH:
        return "Bad message length in library message, sending NAK";
    default:
        return "Incomplete message received from library, sending NAK";
    }
}

// Any other first byte is dropped by ServeSerialLine, one per call, until one of these four
// arrives.
bool startsSomething(std::uint8_t byte)
{
    return byte == SERIAL_STX || byte == SERIAL_ACK || byte == SERIAL_NAK || byte == SERIAL_SNAK;
}

} // namespace

// Acknowledgements bypass SerialEncode, which would read a length they do not have. The buffer
// covers the worst case, 2 + 2 * (2106 + 3) = 4220 bytes. A frame too long to encode gives
// EMSGSIZE and nothing is written.
int WriteSerialFrame(int fd, const std::uint8_t* frame)
{
    if (IsSerialAcknowledgement(frame[0])) {
        return WriteFD(fd, frame, SERIAL_ACK_BYTES);
    }
    std::uint8_t envelope[SERIAL_ENCODED_MAX];
    const std::size_t length = SerialEncode(frame, envelope);
    if (length == 0) {
        return EMSGSIZE;
    }
    return WriteFD(fd, envelope, length);
}

// The ACK timer is started before the write and is not stopped here if the write fails; the caller
// learns of the failure from the result.
int SendSerialCommand(DaemonState& state, Library& library, LibraryCommand& command)
{
    library.lock = getpid();
    startTimer(state, library, TIMER_ACK, SERIAL_ACK_SECONDS);
    return WriteSerialFrame(library.fd, command.frame);
}

void ServeSerialLine(DaemonState& state, Library& library)
{
    std::uint8_t first = 0;
    const ssize_t got = read(library.fd, &first, 1);
    // No byte was ready or a signal came in; the line stays watched, so a later call can read it.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (got <= 0) {
        // A line that hung up stays readable for ever: it is no longer
        // watched, so the loop does not spin on it.
        QTRACE(state.trace, library, "ERROR reading tty of library %s: %s, line no longer watched", library.name,
               got == 0 ? "end of file" : ErrnoText(errno).c_str());
        StopWatching(state, library.fd);
        return;
    }
    if (!startsSomething(first)) {
        return;
    }
    std::uint8_t buffer[SERIAL_READ_BUFFER] = {};
    std::size_t stored = 0;
    // On failure the result is a negative code, so stored carries the number of bytes to trace.
    // The call waits for the rest of the frame and holds up the loop meanwhile.
    const int result = ReadTtyFrame(library.fd, buffer, first, &stored);
    // The shortest good result is an acknowledgement of 2 bytes, and the error codes are negative.
    if (result < 2) {
        QTRACE(state.trace, library, "%s", badFrameText(result));
        state.trace.TraceMessage(library, buffer, stored, true, "(INLIB) ");
        state.trace.TraceMessage(library, NAK_FRAME, sizeof NAK_FRAME, false, "(OUTLIB)");
        if (const int error = WriteSerialFrame(library.fd, NAK_FRAME)) {
            SyslogErrorf("Error sending NACK on bad message: %s", ErrnoText(error).c_str());
            QTRACE(state.trace, library, "ERROR sending NACK on bad message: %s", ErrnoText(error).c_str());
        }
        return;
    }
    state.trace.TraceMessage(library, buffer, static_cast<std::size_t>(result), true, "(INLIB) ");
    // startsSomething lets only four values through, so the default case is STX.
    switch (first) {
    case SERIAL_ACK:
        onAck(state, library);
        break;
    case SERIAL_NAK:
        onNak(state, library);
        break;
    case SERIAL_SNAK:
        onSnak(state, library);
        break;
    default:
        onMessage(state, library, buffer);
        break;
    }
}

// Resends the current command while the reason's counter is below its limit, otherwise gives it up
// and reinitialises the library. With the ACK limit of 3 and a counter at 0, three expiries resend
// and the fourth gives up. The reason must be one in TIMEOUT_RULES, since the result of ruleOf is
// used directly.
void SerialTimeout(DaemonState& state, Library& library, std::uint8_t reason)
{
    const TimeoutRule& rule = *ruleOf(reason);
    if (library.timerId != 0) {
        state.timers.StopTimer(library.timerId);
    }
    LibraryCommand* command = library.current;
    // The timer may expire with no command left to resend; the lock is still cleared so that
    // waiting requests can go.
    if (command == nullptr) {
        unlock(state, library);
        ReleaseRequests(state, library);
        return;
    }
    const unsigned hid = static_cast<unsigned>(command->hid);
    std::uint8_t& counter = library.*rule.counter;
    QTRACE(state.trace, library, "HID(%08X) counter %d, retries %d, time %d", hid, counter, rule.limit,
           secondsOf(state, rule));
    UserCommand* request = requestOf(library, *command);
    if (counter >= rule.limit) {
        QTRACE(state.trace, library, rule.givenUp, hid);
        if (reason == TIMER_RESPONSE) {
            SyslogErrorf("%s: No CMD response received from LM for msg id %08X", library.name, hid);
        }
        // The request was looked up before this point because command must not be read once freed.
        // The user gets the timeout code before the traces are dumped and the library is
        // reinitialised.
        unlock(state, library);
        FreeLibraryCommand(state, library, command);
        library.current = nullptr;
        if (request != nullptr) {
            CompleteUserCommand(state, library, request, CC_TIMED_OUT);
        }
        DumpTraces(state);
        ReinitializeLibrary(state, library);
        return;
    }
    ++counter;
    QTRACE(state.trace, library, rule.resending, hid, counter);
    traceOutgoing(state, library, command->frame);
    library.lock = getpid();
    const int error = WriteSerialFrame(library.fd, command->frame);
    if (error == 0) {
        // The resent command begins again with the wait for an ACK, so its earlier refusals are
        // cleared. noResponseCount is kept: with a limit of 1, the second missing response is
        // final.
        if (reason == TIMER_RESPONSE) {
            library.snakCount = library.nakCount = library.noAckCount = 0;
            startTimer(state, library, TIMER_ACK, SERIAL_ACK_SECONDS);
        } else {
            // After an ACK or SNAK expiry the same reason runs again, so further silence counts on
            // the same counter.
            startTimer(state, library, reason, secondsOf(state, rule));
        }
        QTRACE(state.trace, library, "%s library locked [%04X]", library.name, static_cast<unsigned>(library.lock));
        return;
    }
    QTRACE(state.trace, library, "HID(%08X) Unable to send command: %s", hid, ErrnoText(error).c_str());
    // No timer was started after the failed write, so the command must end here or the library
    // would stay locked with nothing to wake it.
    endCurrent(state, library, CC_TIMED_OUT);
}
