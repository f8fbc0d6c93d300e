/*
 * Turns expired timers and ended child processes into actions on the library or command they
 * belong to. HandleExpiredTimer uses the timer's reason to decide what type its owner record has,
 * while ChildEnded matches the pid first against the library locks and then against passthru
 * commands. The two meet in a passthru: a successful send leaves its timer running, and either a
 * failed sender or the expiry stops that timer and completes the command.
 */
#include "LinkEvents.h"

#include "CodeTables.h"
#include "EventWaits.h"
#include "LibraryInit.h"
#include "LibraryQueue.h"
#include "SerialLink.h"
#include "StateDump.h"
#include "SyslogError.h"
#include "UserCommands.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "io";

} // namespace

void ServeTtyLibrary(DaemonState& state, Library& library)
{
    ServeSerialLine(state, library);
}

void HandleExpiredTimer(DaemonState& state)
{
    // Handles one timer per call, the first in the list, and does nothing when the list is empty.
    TimerEntry* timer = state.timers.first();
    if (timer == nullptr) {
        return;
    }
    // Copied up front so that the later StopTimer calls need not read the entry again.
    const std::uint32_t id = timer->id;
    switch (timer->reason) {
    case TIMER_RESPONSE: {
        // The reason is the only guide to the record's type, so a timer started with this reason
        // must have a Library as its owner.
        Library& library = *static_cast<Library*>(timer->owner.record);
        if (library.tty) {
            SerialTimeout(state, library, TIMER_RESPONSE);
        } else {
            ResponseTimeout(state, library);
        }
        return;
    }
    case TIMER_ACK:
    case TIMER_SNAK:
        SerialTimeout(state, *static_cast<Library*>(timer->owner.record), timer->reason);
        return;
    case TIMER_PASSTHRU: {
        auto* passthru = static_cast<UserCommand*>(timer->owner.record);
        Library& library = *passthru->library;
        QTRACE(state.trace, library, "HID(%08X) Passthru command timeout, timer id %d",
               static_cast<unsigned>(passthru->hid), static_cast<int>(id));
        SyslogErrorf("%s: Passthru command timeout for LM msg id %08X", library.name,
                     static_cast<unsigned>(passthru->hid));
        // The timer is stopped before the command it points to is completed, and the traces are
        // dumped last so that they include the timeout.
        state.timers.StopTimer(id);
        CompleteUserCommand(state, library, passthru, 48);
        DumpTraces(state);
        return;
    }
    case TIMER_EVENT_WAIT:
        EventWaitTimeout(state, *static_cast<EventWait*>(timer->owner.record));
        return;
    default:
        SyslogErrorf("Unknown timer reason code %d.", timer->reason);
        QTRACE(state.trace, state.qotrd, "Unknown timer reason code %d.", timer->reason);
        break;
    }
    // Reached only for an unknown reason; stopping the timer keeps it from coming up as the first
    // entry again.
    state.timers.StopTimer(id);
}

void ChildEnded(DaemonState& state, pid_t pid, int status)
{
    // An exit with 111 gives code 111. A child killed by signal 9 gives code 0 with a nonzero
    // status, which is how the branches below tell the two apart.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    for (Library* library = state.libraries; library != nullptr; library = library->next) {
        // Cleared in a pass of its own, whether or not the pid still holds a lock, and before
        // WriteSocketExit acts on the library.
        if (library->senderPid == pid) {
            library->senderPid = 0;
        }
    }
    for (Library* library = state.libraries; library != nullptr; library = library->next) {
        if (library->lock != pid) {
            continue;
        }
        if (code != 0) {
            const std::string reason = ErrnoText(code);
            SyslogErrorf("ERROR Sending to %s: %s", library->name, reason.c_str());
            QTRACE(state.trace, *library, "ERROR Sending to %s: %s", library->name, reason.c_str());
            WriteSocketExit(state, *library, code);
        } else if (status != 0) {
            QTRACE(state.trace, *library, "Child process terminated, status %d", status & 0xFF);
            WriteSocketExit(state, *library, status & 0xFF);
        } else {
            WriteSocketExit(state, *library, 0);
        }
        // A pid that held a library's lock was a queue sender, so the passthru search is skipped.
        return;
    }
    for (Library* library = state.libraries; library != nullptr; library = library->next) {
        UserCommand* command = FindUserCommandByChildPid(*library, pid);
        if (command == nullptr) {
            continue;
        }
        // Cleared even after a good send, so that a later child given the same pid is not matched
        // to this command.
        command->childPid = 0;
        if (status == 0) {
            return; // the passthru waits for its answer
        }
        if (code != 0) {
            const std::string reason = ErrnoText(code);
            SyslogErrorf("ERROR Sending passthru command to %s: %s", library->name, reason.c_str());
            QTRACE(state.trace, *library, "ERROR Sending passthru command to %s: %s", library->name, reason.c_str());
        } else {
            QTRACE(state.trace, *library, "SendPassthru child process terminated, status %d", status & 0xFF);
        }
        // Stopped before completion, so that the timer cannot expire later for a command that is
        // already finished.
        if (command->timer != 0) {
            QTRACE(state.trace, *library, "Stopping timer %d", static_cast<int>(command->timer));
            state.timers.StopTimer(command->timer);
        }
        CompleteUserCommand(state, *library, command, 38);
        return;
    }
}

int InitializeLibrary(DaemonState& state, Library& library)
{
    return InitLibrary(state, library);
}
