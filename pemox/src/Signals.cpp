#include "Signals.h"

#include "CodeTables.h"
#include "LinkEvents.h"
#include "SyslogError.h"

#include <cerrno>
#include <sys/wait.h>

namespace {

static constexpr const char* TRACE_MODULE = "qotrd";

// The handler's way to the daemon's state: the one process-wide reference,
// set once before any handler is installed.
DaemonState* handlerState = nullptr;

// A broken pipe does not end the daemon and SIGTERM does not stop it.
void ignoreSignal(int)
{
}

int install(int signalNumber, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = signalNumber == SIGCHLD ? SA_NOCLDSTOP : 0;
    return sigaction(signalNumber, &action, nullptr) == 0 ? 0 : errno;
}

struct HandlerEntry {
    int signalNumber;
    void (*handler)(int);
    const char* name;      // as the texts name the signal
    const char* separator; // before "Exiting" in the syslog text
    const char* traceWord; // first word of the trace text
};

} // namespace

// The SIGCHLD entry needs s_childhndlr, declared in the header.
static const HandlerEntry HANDLERS[] = {
    {SIGCHLD, s_childhndlr, "SIGCLD", ", ", "ERROR"},
    {SIGPIPE, ignoreSignal, "SIGPIPE", ". ", "Error"},
    {SIGTERM, ignoreSignal, "SIGTERM", ". ", "Error"},
};

std::uint32_t MaskBits(const sigset_t& mask)
{
    std::uint32_t bits = 0;
    for (int signalNumber = 1; signalNumber <= 32; ++signalNumber) {
        if (sigismember(&mask, signalNumber) == 1) {
            bits |= 1u << (signalNumber - 1);
        }
    }
    return bits;
}

void s_childhndlr(int)
{
    const int saved = errno;
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        if (handlerState != nullptr) {
            ChildEnded(*handlerState, pid, status);
        }
    }
    errno = saved;
}

int InstallSignalHandlers(DaemonState& state)
{
    handlerState = &state;
    sigset_t wanted;
    sigemptyset(&wanted);
    sigaddset(&wanted, SIGCHLD);
    sigaddset(&wanted, SIGPIPE);
    sigaddset(&wanted, SIGTERM);
    if (sigprocmask(SIG_UNBLOCK, &wanted, nullptr) != 0) {
        const int error = errno;
        const std::string reason = ErrnoText(error);
        SyslogErrorf("Error unblocking signals: %s, Exiting", reason.c_str());
        QTRACE(state.trace, state.qotrd, "ERROR unblocking signals: %s", reason.c_str());
        return error;
    }
    for (const auto& wanted : HANDLERS) {
        if (const int error = install(wanted.signalNumber, wanted.handler)) {
            const std::string reason = ErrnoText(error);
            SyslogErrorf("Error adding handler for %s: %s%sExiting", wanted.name, reason.c_str(), wanted.separator);
            QTRACE(state.trace, state.qotrd, "%s adding handler for %s: %s", wanted.traceWord, wanted.name,
                   reason.c_str());
            return error;
        }
    }
    return 0;
}
