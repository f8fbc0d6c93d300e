/*
 * Sends queued commands to a library one at a time and settles the user requests behind them. A
 * nonzero library.lock means a send or its answer is pending; new commands then wait in
 * library.queue, and the one in flight stays in that queue as library.current. Socket writes run
 * in a forked child, whose exit status reaches WriteSocketExit, while ResponseTimeout handles an
 * answer that does not come. Once the lock is cleared, ReleaseRequests starts the next command. A
 * failure that takes the library offline empties the queue and completes the open requests before
 * initialization starts again.
 */
#include "LibraryQueue.h"

#include "CodeTables.h"
#include "LibrarySocket.h"
#include "LinkEvents.h"
#include "MessageHeader.h"
#include "MessageIds.h"
#include "RecordIdentity.h"
#include "SerialLink.h"
#include "StateDump.h"
#include "SyslogError.h"
#include "UserCommands.h"

#include "LmFrame.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "io";

constexpr int CLOSED_DESCRIPTORS = 256;

// Results passed to CompleteUserCommand: 38 after a failed sender, 46 when the library is offline
// or a queued send cannot start, 48 when no answer came.
constexpr std::uint32_t CC_OK = 0;
constexpr std::uint32_t CC_IO_FAILED = 38;
constexpr std::uint32_t CC_OFFLINE = 46;
constexpr std::uint32_t CC_TIMED_OUT = 48;
// Number of resends after the first send. The first timeout finds a count of 0 and resends, the
// second finds 1 and gives up.
constexpr std::uint8_t RESPONSE_TRIES = 1;

std::uint16_t numBytesOf(const LibraryCommand& command)
{
    // The count is stored high byte first, so bytes 01 2C give 300. It excludes its own two bytes,
    // which is why the trace calls add 2.
    const std::uint8_t* lm = command.frame + FRAME_OFFSET;
    return static_cast<std::uint16_t>((lm[0] << 8) | lm[1]);
}

void stopLibraryTimer(DaemonState& state, Library& library)
{
    if (library.timerId != 0) {
        QTRACE(state.trace, library, "Stopping timer %d", static_cast<int>(library.timerId));
        state.timers.StopTimer(library.timerId);
    }
}

// The frame from its header byte goes on the wire, after its count.
int sendFrame(DaemonState& state, Library& library, LibraryCommand& command)
{
    const std::uint16_t n = numBytesOf(command);
    return WriteSocket(state, library, command.frame + FRAME_OFFSET + 2, n);
}

// First send of a command; the timer it started is in library.timerId.
int sendFirst(DaemonState& state, Library& library, LibraryCommand& command, bool fromQueue)
{
    // The id is stamped before the trace and the send, so both show the frame in its final form.
    StampMessageId(library, command);
    library.snakCount = library.nakCount = library.noAckCount = library.noResponseCount = 0;
    // This must be set before the send: the forked sender reads initRequest and hid through
    // library.current in its own copy of memory.
    library.current = &command;
    state.trace.TraceMessage(library, command.frame + FRAME_OFFSET, numBytesOf(command) + 2u, true, "(OUTLIB)");
    // A command sent straight from QueueLibraryCommand marks the library as initialising here; one
    // sent later by ReleaseRequests leaves both flags as they are.
    if (command.initRequest && fromQueue) {
        library.online = 0;
        library.initialising = 1;
    }
    if (library.tty) {
        // The serial link frames, acknowledges and times its own sends.
        return SendSerialCommand(state, library, command);
    }
    // An init request waits for its answer with a time limit too: a library
    // manager that never answers must not keep the library locked for good.
    if (!command.completeAtSend) {
        state.timers.StartTimer(TimerOwner::of(library), TIMER_RESPONSE, state.responseSeconds);
    }
    return sendFrame(state, library, command);
}

// Walks the links rather than the commands, so removing the head needs no special case. A command
// that is not in the queue leaves it unchanged.
void unlink(Library& library, LibraryCommand* command)
{
    for (LibraryCommand** link = &library.queue; *link != nullptr; link = &(*link)->next) {
        if (*link == command) {
            *link = command->next;
            return;
        }
    }
}

// Undoes what sendFirst set up: the timer may already run, and current would otherwise point at a
// command the caller is about to free. A failed fork has already cleared the lock for a socket
// library, so only the serial lock is cleared here.
void failedFirstSend(DaemonState& state, Library& library, LibraryCommand* command)
{
    stopLibraryTimer(state, library);
    if (library.tty && library.lock != 0) {
        QTRACE(state.trace, library, "Unlocking library %s, lock [%04X]", library.name,
               static_cast<unsigned>(library.lock));
        library.lock = 0;
    }
    if (library.current == command) {
        library.current = nullptr;
    }
}

} // namespace

// Takes the command out of the queue and out of current before releasing it, so neither keeps a
// dangling pointer. The user request is left alone; callers that still need it must copy
// userCommand first.
void FreeLibraryCommand(DaemonState& state, Library& library, LibraryCommand* command)
{
    unlink(library, command);
    if (library.current == command) {
        library.current = nullptr;
    }
    state.allocator.release(command);
}

// Kills a sender that is still running, so that it cannot go on writing after the lock is given
// up. Does nothing when the library is not locked.
void UnlockLibrary(DaemonState& state, Library& library)
{
    if (library.lock == 0) {
        return;
    }
    QTRACE(state.trace, library, "Unlocking library %s, lock [%04X]", library.name,
           static_cast<unsigned>(library.lock));
    // The killed child is reaped later and then belongs to no library.
    if (library.senderPid > 0) {
        kill(library.senderPid, SIGKILL);
        library.senderPid = 0;
    }
    library.lock = 0;
}

// Returns 0 both when the command was sent and when it only joined the queue. On an error the
// command is already freed, but the request is not completed and stays with the caller.
int QueueLibraryCommand(DaemonState& state, Library& library, UserCommand* request, std::uint32_t length, bool atFront)
{
    LibraryCommand* command = nullptr;
    if (state.allocator.allocate(&command) != 0) {
        SyslogError("No memory for command struct");
        QTRACE(state.trace, library, "No memory for command struct");
        return ENOMEM;
    }
    command->length = length;
    // The copy is capped at the size of the frame buffer, so a larger length cannot write past it.
    std::memcpy(command->frame, request->frame, std::min<std::size_t>(length, sizeof command->frame));
    command->completeAtSend = request->completeAtSend;
    command->needsOnline = request->needsOnline;
    command->refusedWhileInitialising = request->refusedWhileInitialising;
    command->initRequest = request->initRequest;
    command->qid = request->qid;
    command->userCommand = request;
    // At the front, the command is the first one ReleaseRequests looks at after the next unlock.
    if (atFront) {
        command->next = library.queue;
        library.queue = command;
    } else {
        LibraryCommand** link = &library.queue;
        while (*link != nullptr) {
            link = &(*link)->next;
        }
        *link = command;
    }
    if (library.lock != 0) {
        QTRACE(state.trace, library, "QUEUEING command %08X", RecordIdentity(command));
        return 0;
    }
    const int error = sendFirst(state, library, *command, true);
    if (library.tty) {
        // A serial send waits for the ACK first, under its own timer.
        QTRACE(state.trace, library, "HID(%08X) SENDING command, timer %d, fd %d", static_cast<unsigned>(command->hid),
               static_cast<int>(library.timerId), library.fd);
    } else if (library.timerId != 0) {
        QTRACE(state.trace, library, "HID(%08X) SENDING command, timer %d, timeout %d",
               static_cast<unsigned>(command->hid), static_cast<int>(library.timerId), state.responseSeconds);
    } else {
        QTRACE(state.trace, library, "HID(%08X) SENDING command", static_cast<unsigned>(command->hid));
    }
    if (error == 0) {
        QTRACE(state.trace, library, "%s library locked [%04X]", library.name, static_cast<unsigned>(library.lock));
        return 0;
    }
    QTRACE(state.trace, library, "Error sending new command to library: %s", ErrnoText(error).c_str());
    failedFirstSend(state, library, command);
    FreeLibraryCommand(state, library, command);
    return error;
}

// Goes through the queue until one send has started or nothing is left. Commands that cannot be
// sent are dropped on the way, so one of them does not hold up those behind it.
void ReleaseRequests(DaemonState& state, Library& library)
{
    while (library.lock == 0 && library.queue != nullptr) {
        LibraryCommand* command = library.queue;
        UserCommand* request = command->userCommand;
        // The request may be gone while its command was still queued. The pointer is then used
        // only for the trace, and no completion is made.
        if (!IsUserCommandOf(library, request)) {
            QTRACE(state.trace, library, "ReleaseRequests: User command %08X not found for command %08X",
                   RecordIdentity(request), RecordIdentity(command));
            FreeLibraryCommand(state, library, command);
            continue;
        }
        if ((command->needsOnline && !library.online) || (command->refusedWhileInitialising && library.initialising)) {
            QTRACE(state.trace, library, "Library offline, releasing client command %08X, FD(%d), LD(%dD)",
                   RecordIdentity(command), request->clientFd, static_cast<int>(request->ld));
            // The command is freed before its request is completed, so the queue no longer refers
            // to that request.
            FreeLibraryCommand(state, library, command);
            CompleteUserCommand(state, library, request, CC_OFFLINE);
            continue;
        }
        const int error = sendFirst(state, library, *command, false);
        if (library.timerId != 0) {
            QTRACE(state.trace, library, "HID(%08X) Releasing command %08X, timer %d",
                   static_cast<unsigned>(command->hid), RecordIdentity(command), static_cast<int>(library.timerId));
        } else {
            QTRACE(state.trace, library, "HID(%08X) Releasing command %08X", static_cast<unsigned>(command->hid),
                   RecordIdentity(command));
        }
        if (error == 0) {
            // The command stays at the head until it is answered, so going round again could send
            // it twice.
            return;
        }
        failedFirstSend(state, library, command);
        QTRACE(state.trace, library, "Error releasing new command to library: %s", ErrnoText(error).c_str());
        FreeLibraryCommand(state, library, command);
        CompleteUserCommand(state, library, request, CC_OFFLINE);
    }
}

void BecomeSender(pid_t daemon)
{
    // A sender outlives no daemon: an init request's sender would
    // otherwise try to connect for ever.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != daemon) {
        _exit(ESRCH);
    }
    // Drops the descriptors inherited from the daemon, 0 to 255, so the sender does not hold its
    // connections open.
    for (int fd = 0; fd < CLOSED_DESCRIPTORS; ++fd) {
        close(fd);
    }
}

// Returns 0 as soon as the fork has worked, which says nothing about the write itself. That result
// is the child's exit status.
int WriteSocket(DaemonState& state, Library& library, const std::uint8_t* data, std::uint16_t n)
{
    const pid_t daemon = getpid();
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        library.lock = 0;
        QTRACE(state.trace, library, "Error forking child to write to 6261 socket: %s", ErrnoText(error).c_str());
        return error;
    }
    if (child == 0) {
        BecomeSender(daemon);
        const LibraryCommand* current = library.current;
        const int result = SendSocketCMD(state, library, data, n, current != nullptr && current->initRequest,
                                         current != nullptr ? current->hid : PLACEHOLDER_ID);
        if (result != 0) {
            QTRACE(state.trace, library, "WriteSocket: exit rc %d", result);
        }
        // _exit skips the exit handlers and stdio buffers copied from the daemon, which would
        // otherwise run or be flushed a second time.
        _exit(result);
    }
    // The child's pid serves as the lock value; it is positive, so it can never read as unlocked.
    library.lock = child;
    library.senderPid = child;
    return 0;
}

// Runs beside the queue: it neither tests nor takes the library lock, and the child's pid is kept
// in the user command.
int SendPassthru(DaemonState& state, Library& library, UserCommand& command, const std::uint8_t* frame, std::size_t n)
{
    // The frame carries its own count; the sender writes a count of its own.
    if (n < LmFrame::NUM_BYTES_SIZE || n - LmFrame::NUM_BYTES_SIZE > UINT16_MAX) {
        QTRACE(state.trace, library, "SendPassthru: frame of %d bytes refused", static_cast<int>(n));
        return EINVAL;
    }
    const pid_t daemon = getpid();
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        QTRACE(state.trace, library, "SendPassthru: error forking child: %s", ErrnoText(error).c_str());
        return error;
    }
    if (child == 0) {
        BecomeSender(daemon);
        _exit(SendPassthruCMD(state, library, frame + LmFrame::NUM_BYTES_SIZE,
                              static_cast<std::uint16_t>(n - LmFrame::NUM_BYTES_SIZE), command.hid));
    }
    command.childPid = child;
    return 0;
}

void WriteSocketExit(DaemonState& state, Library& library, int status)
{
    LibraryCommand* current = library.current;
    // A good write ends the matter only for a completeAtSend command. An init request or a command
    // awaiting an answer keeps its lock, timer and place in the queue.
    if (status == 0 && current != nullptr) {
        if (current->initRequest) {
            QTRACE(state.trace, library, "Initialization request sent to %s", library.name);
            return;
        }
        if (!current->completeAtSend) {
            return;
        }
    }
    bool neededOnline = false;
    if (current != nullptr) {
        // Both flags are read now because the command is freed before the decision to
        // reinitialize.
        neededOnline = current->needsOnline || current->refusedWhileInitialising;
        UserCommand* request = nullptr;
        for (UserCommand* c = library.userCommands; c != nullptr; c = c->next) {
            if (c->hid == current->hid) {
                request = c;
                break;
            }
        }
        FreeLibraryCommand(state, library, current);
        if (request != nullptr) {
            QTRACE(state.trace, library, "HID(%08X) user command %08X", static_cast<unsigned>(request->hid),
                   RecordIdentity(request));
            CompleteUserCommand(state, library, request, status != 0 ? CC_IO_FAILED : CC_OK);
        } else {
            QTRACE(state.trace, library, "WriteSocketExit: user command not found");
        }
    }
    library.current = nullptr;
    stopLibraryTimer(state, library);
    QTRACE(state.trace, library, "Unlocking library %s, lock [%04X]", library.name,
           static_cast<unsigned>(library.lock));
    library.lock = 0;
    if (status != 0) {
        library.online = 0;
        library.initialising = 1;
        // A failed command that depended on an initialized library starts initialization again.
        // After other failures ReleaseRequests runs with online at 0, so waiting commands that
        // need the library online complete with 46.
        if (neededOnline) {
            ReinitializeLibrary(state, library);
            return;
        }
    }
    ReleaseRequests(state, library);
}

// Unlocking comes first and stops a running sender before its command is freed. The online and
// initialising flags are left to the caller.
void TakeLibraryOffline(DaemonState& state, Library& library)
{
    QTRACE(state.trace, library, "Taking Library %s offline to host", library.name);
    UnlockLibrary(state, library);
    stopLibraryTimer(state, library);
    while (library.queue != nullptr) {
        LibraryCommand* command = library.queue;
        UserCommand* request = command->userCommand;
        FreeLibraryCommand(state, library, command);
        if (IsUserCommandOf(library, request)) {
            CompleteUserCommand(state, library, request, CC_OFFLINE);
        }
    }
    library.current = nullptr;
    // Requests without a queued command are completed here too. The head is taken each time, so
    // the loop depends on CompleteUserCommand removing it from the list.
    while (library.userCommands != nullptr) {
        CompleteUserCommand(state, library, library.userCommands, CC_OFFLINE);
    }
}

void ReinitializeLibrary(DaemonState& state, Library& library)
{
    // The flags change before the requests are completed, so the library already counts as offline
    // during those calls. Initialization starts last, with an empty queue and no lock.
    library.online = 0;
    library.initialising = 1;
    QTRACE(state.trace, library, "Taking Library %s offline to host and reinitializing", library.name);
    SyslogErrorf("Taking Library %s offline to host and reinitializing", library.name);
    TakeLibraryOffline(state, library);
    InitializeLibrary(state, library);
}

void ResponseTimeout(DaemonState& state, Library& library)
{
    stopLibraryTimer(state, library);
    LibraryCommand* command = library.current;
    if (command == nullptr) {
        UnlockLibrary(state, library);
        ReleaseRequests(state, library);
        return;
    }
    // The old sender is killed before a resend, so two children never write the same command at
    // once.
    UnlockLibrary(state, library);
    const unsigned hid = static_cast<unsigned>(command->hid);
    QTRACE(state.trace, library, "HID(%08X) counter %d, retries %d, time %d", hid, library.noResponseCount,
           RESPONSE_TRIES, state.responseSeconds);
    UserCommand* request = IsUserCommandOf(library, command->userCommand) ? command->userCommand : nullptr;
    if (library.noResponseCount >= RESPONSE_TRIES) {
        QTRACE(state.trace, library, "HID(%08X) No CMD response received", hid);
        SyslogErrorf("%s: No CMD response received from LM for msg id %08X", library.name, hid);
        FreeLibraryCommand(state, library, command);
        // Completed before the library is reinitialized, so this request gets 48; the others still
        // open get 46 from TakeLibraryOffline.
        if (request != nullptr) {
            CompleteUserCommand(state, library, request, CC_TIMED_OUT);
        }
        DumpTraces(state);
        ReinitializeLibrary(state, library);
        return;
    }
    ++library.noResponseCount;
    QTRACE(state.trace, library, "HID(%08X) No CMD response received, resending command retry %d", hid,
           library.noResponseCount);
    state.trace.TraceMessage(library, command->frame + FRAME_OFFSET, numBytesOf(*command) + 2u, true, "(OUTLIB)");
    // Uses sendFrame rather than sendFirst, which would stamp the message again and reset
    // noResponseCount, so the retries would never run out.
    const int error = sendFrame(state, library, *command);
    if (error == 0) {
        state.timers.StartTimer(TimerOwner::of(library), TIMER_RESPONSE, state.responseSeconds);
        QTRACE(state.trace, library, "%s library locked [%04X]", library.name, static_cast<unsigned>(library.lock));
        return;
    }
    QTRACE(state.trace, library, "HID(%08X) Unable to send command: %s", hid, ErrnoText(error).c_str());
    UnlockLibrary(state, library);
    FreeLibraryCommand(state, library, command);
    if (request != nullptr) {
        CompleteUserCommand(state, library, request, CC_TIMED_OUT);
    }
    ReleaseRequests(state, library);
}
