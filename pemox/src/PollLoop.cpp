/*
 * Waits for work and hands each ready descriptor to the code that serves it. RunLoop repeats
 * LoopOnce, which waits in WaitRequest, picks one entry of state.pollSet and passes its descriptor
 * to serve, or runs the expired timer when nothing is ready. All share the DaemonState, whose
 * exitFlag ends the loop at the start of the next turn and whose exitStatus becomes the result.
 */
#include "PollLoop.h"

#include "ClientListener.h"
#include "CodeTables.h"
#include "LibraryListener.h"
#include "LinkEvents.h"
#include "StateDump.h"
#include "SyslogError.h"

#include <cerrno>
#include <ctime>

namespace {

static constexpr const char* TRACE_MODULE = "qotrd";

// A library counts only while its tty flag is set; the same fd number in another library is passed
// over.
Library* ttyLibrary(DaemonState& state, int fd)
{
    for (Library* library = state.libraries; library != nullptr; library = library->next) {
        if (library->tty && library->fd == fd) {
            return library;
        }
    }
    return nullptr;
}

// Ready entries without POLLIN (errors, hang-ups) cannot be served; the
// daemon cannot go on and says so to its supervisor.
void noReadableDescriptor(DaemonState& state)
{
    QTRACE(state.trace, state.qotrd, "ERROR invalid file descriptor from poll");
    for (int i = 0; i < state.pollCount; ++i) {
        QTRACE(state.trace, state.qotrd, "poll %d, fd %d, revents %04X", i, state.pollSet[i].fd,
               static_cast<unsigned>(state.pollSet[i].revents));
    }
    DumpState(state);
    SyslogError("ORV Automated Tape Library Daemon Exiting: poll reported no readable descriptor");
    state.exitFlag = true;
    state.exitStatus = EIO;
}

void serve(DaemonState& state, int fd)
{
    if (fd == state.clientListener) {
        ServeClientListener(state);
    } else if (fd == state.libraryListener) {
        ServeLibraryListener(state);
    } else if (Library* library = ttyLibrary(state, fd)) {
        ServeTtyLibrary(state, *library);
    } else {
        QTRACE(state.trace, state.qotrd, "No Library configured for library fd %d", fd);
    }
}

} // namespace

bool AddToPollSet(DaemonState& state, int fd)
{
    if (state.pollCount >= POLL_SET_SIZE) {
        return false;
    }
    state.pollSet[state.pollCount++] = pollfd{fd, POLLIN, 0};
    return true;
}

void StopWatching(DaemonState& state, int fd)
{
    for (int i = 0; i < state.pollCount; ++i) {
        // The fd >= 0 test makes a call with -1 harmless, as entries already retired hold -1
        // themselves.
        if (state.pollSet[i].fd == fd && fd >= 0) {
            state.pollSet[i].fd = -1;
            state.pollSet[i].revents = 0;
        }
    }
}

int WaitRequest(DaemonState& state)
{
    const int milliseconds = state.timers.TimeoutMilliseconds();
    // 2500 ms becomes 2 s and 500000000 ns. A negative time-out never uses this value: ppoll then
    // gets null and waits without limit.
    timespec timeout{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    return ppoll(state.pollSet, static_cast<nfds_t>(state.pollCount), milliseconds < 0 ? nullptr : &timeout,
                 &state.waitingMask);
}

int FirstReadyDescriptor(DaemonState& state)
{
    // Earlier entries win. Others that are ready stay so and are reported again by the next ppoll.
    for (int i = 0; i < state.pollCount; ++i) {
        if (state.pollSet[i].revents & POLLIN) {
            return state.pollSet[i].fd;
        }
    }
    return -1;
}

bool LoopOnce(DaemonState& state)
{
    if (state.exitFlag) {
        QTRACE(state.trace, state.qotrd, "ORV Automated Tape Library Daemon Exiting");
        return false;
    }
    const int ready = WaitRequest(state);
    if (ready < 0) {
        // Saved at once, because the calls below may change errno.
        const int error = errno;
        if (error != EINTR) {
            const std::string reason = ErrnoText(error);
            SyslogErrorf("Return code from select/poll is: %s", reason.c_str());
            QTRACE(state.trace, state.qotrd, "ERROR %d from select/poll", error);
        }
        // An interrupted wait also ends the turn, so an exit flag set by then is seen before
        // waiting again.
        return true;
    }
    if (ready == 0) {
        HandleExpiredTimer(state);
        return true;
    }
    const int fd = FirstReadyDescriptor(state);
    if (fd < 0) {
        noReadableDescriptor(state);
        return true;
    }
    if (!state.exitFlag) {
        serve(state, fd);
    }
    return true;
}

int RunLoop(DaemonState& state)
{
    while (LoopOnce(state)) {
    }
    return state.exitStatus;
}
