#include "LinkEvents.h"

#include "CodeTables.h"
#include "PollLoop.h"
#include "SyslogError.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "io";

constexpr std::size_t TTY_READ_CHUNK = 512;

} // namespace

// The serial protocol is not spoken yet: what the line delivers is read
// and dropped, so the loop is not woken again by the same bytes.
void ServeTtyLibrary(DaemonState& state, Library& library)
{
    unsigned char bytes[TTY_READ_CHUNK];
    const ssize_t got = read(library.fd, bytes, sizeof bytes);
    if (got < 0 && errno == EAGAIN) {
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
    QTRACE(state.trace, library, "TTY library %s: %d bytes dropped, no serial link to read them", library.name,
           static_cast<int>(got));
    state.trace.TraceMessage(library, bytes, static_cast<std::size_t>(got), true, "(INLIB) ");
}

void HandleExpiredTimer(DaemonState& state)
{
    TimerEntry* timer = state.timers.first();
    if (timer == nullptr) {
        return;
    }
    const std::uint32_t id = timer->id;
    switch (timer->reason) {
    case TIMER_ACK:
    case TIMER_SNAK:
    case TIMER_RESPONSE:
    case TIMER_EVENT_WAIT:
    case TIMER_PASSTHRU:
        // Each link ends its own waits; a timer no link owns yet is stopped
        // so that it cannot expire again at once.
        QTRACE(state.trace, state.qotrd, "Timer %d, reason %d expired: nothing waits on it", static_cast<int>(id),
               timer->reason);
        break;
    default:
        SyslogErrorf("Unknown timer reason code %d.", timer->reason);
        QTRACE(state.trace, state.qotrd, "Unknown timer reason code %d.", timer->reason);
        break;
    }
    state.timers.StopTimer(id);
}

void ChildEnded(DaemonState& state, pid_t pid, int status)
{
    QTRACE(state.trace, state.qotrd, "Child %d ended with status %d, no send waits for it", static_cast<int>(pid),
           WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

int InitializeLibrary(DaemonState& state, Library& library)
{
    QTRACE(state.trace, library, "Library %s waits for the library link to send its init request", library.name);
    return 0;
}
