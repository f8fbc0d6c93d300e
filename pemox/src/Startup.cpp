/*
 * Takes the daemon from its parsed options to the point where the poll loop can run. StartDaemon
 * calls the steps in a fixed order and stops at the first failure with an exit status: check the
 * response limit, detach, reset descriptors, lock and write the pid file, install signal handlers,
 * read the definitions, build the poll set, block signals. The steps pass their results on in
 * DaemonState and report to the system log and the trace. Initializing the libraries comes last,
 * and there a failure is logged without ending the start-up.
 */
#include "Startup.h"

#include "ClientListener.h"
#include "CodeTables.h"
#include "LibraryDefinitions.h"
#include "LibraryListener.h"
#include "LinkEvents.h"
#include "PidFile.h"
#include "PollLoop.h"
#include "ResponseWait.h"
#include "Signals.h"
#include "SyslogError.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "qotrd";

constexpr int CLOSED_DESCRIPTORS = 256;

// errno is taken first because the logging calls that follow may change it, and the saved value
// becomes the exit status.
int failStep(DaemonState& state, const char* stem)
{
    const int error = errno;
    const std::string reason = ErrnoText(error);
    SyslogErrorf("%s: %s", stem, reason.c_str());
    QTRACE(state.trace, state.qotrd, "%s: %s", stem, reason.c_str());
    return error;
}

// Detaches from the starting terminal and session, unless started by init.
int detach(DaemonState& state)
{
    if (getppid() == 1) {
        return 0;
    }
    // The mask is inherited by both children, so a signal from the terminal cannot end the daemon
    // halfway through detaching.
    sigset_t all;
    sigfillset(&all);
    if (sigprocmask(SIG_SETMASK, &all, nullptr) != 0) {
        return failStep(state, "Error blocking Terminal signals");
    }
    pid_t child = fork();
    if (child < 0) {
        return failStep(state, "Error forking child");
    }
    if (child > 0) {
        // _exit runs no exit handlers and flushes no stdio buffers; the child holds copies of
        // those buffers, and their text could otherwise be written twice.
        _exit(0);
    }
    child = fork();
    if (child < 0) {
        return failStep(state, "Error forking second child");
    }
    if (child > 0) {
        _exit(0);
    }
    // setsid fails for a process group leader. A freshly forked child is not one, so the call can
    // succeed here and leaves the process without a controlling terminal.
    if (setsid() < 0) {
        return failStep(state, "Can't change process group");
    }
    return 0;
}

// No socket, pid file or tty may ever become standard input, output or
// error: a stray write there would go into a library link.
void resetDescriptors()
{
    for (int fd = 0; fd < CLOSED_DESCRIPTORS; ++fd) {
        close(fd);
    }
    // open returns the lowest free descriptor, so after the closing loop the three opens give 0, 1
    // and 2 in turn.
    for (int fd = 0; fd <= STDERR_FILENO; ++fd) {
        if (open("/dev/null", O_RDWR) < 0) {
            break;
        }
    }
    // Closing unused descriptors leaves EBADF behind. It is cleared because StartDaemon reads
    // errno when the pid file cannot be locked and would report the stale value. A failed chdir is
    // ignored for the same reason and does not stop the start-up.
    errno = 0;
    if (chdir("/") != 0) {
        errno = 0;
    }
    // With no mask, the modes given when files are created apply in full, such as 0644 for the
    // trace dump.
    umask(0);
}

void traceLaunch(DaemonState& state)
{
    for (char option : state.options.unknown) {
        QTRACE(state.trace, state.qotrd, "unrecognized option: -%c", option);
    }
    QTRACE(state.trace, state.qotrd, "qotrd version %s", QOTRD_VERSION);
    if (state.options.extendedInit) {
        QTRACE(state.trace, state.qotrd, "ORV Automated Tape Library Daemon Starting with -i option...");
    } else {
        QTRACE(state.trace, state.qotrd, "ORV Automated Tape Library Daemon Starting...");
    }
}

// Read before the daemon detaches, so that whoever started it with a bad
// value learns why on its standard error and from the exit status.
int takeResponseWait(DaemonState& state)
{
    const char* text = nullptr;
    if (ResponseWaitSetting(&state.responseSeconds, &text) != 0) {
        // The precision in %.32s bounds how much of a bad value gets into the messages.
        SyslogErrorf("Bad %s value \"%.32s\": whole seconds 1 to %d expected, Exiting", RESPONSE_WAIT_VARIABLE, text,
                     RESPONSE_SECONDS);
        QTRACE(state.trace, state.qotrd, "ERROR bad %s value \"%.32s\": whole seconds 1 to %d expected",
               RESPONSE_WAIT_VARIABLE, text, RESPONSE_SECONDS);
        std::fprintf(stderr, "qotrd: bad %s value \"%.32s\": whole seconds 1 to %d expected\n", RESPONSE_WAIT_VARIABLE,
                     text, RESPONSE_SECONDS);
        return EINVAL;
    }
    if (state.responseSeconds != RESPONSE_SECONDS) {
        QTRACE(state.trace, state.qotrd, "Library response time limit %d s (%s)", state.responseSeconds,
               RESPONSE_WAIT_VARIABLE);
    }
    return 0;
}

void initializeLibraries(DaemonState& state)
{
    QTRACE(state.trace, state.qotrd, "Initializing libraries");
    for (Library* library = state.libraries; library != nullptr; library = library->next) {
        QTRACE(state.trace, state.qotrd, "Initializing with library %s", library->name);
        if (const int error = InitializeLibrary(state, *library)) {
            const std::string reason = ErrnoText(error);
            QTRACE(state.trace, *library, "Initialize with %s failed: %s", library->name, reason.c_str());
            SyslogErrorf("Error initializing with %s: %s.", library->name, reason.c_str());
        }
    }
}

} // namespace

int BuildPollSet(DaemonState& state)
{
    // The TCP libraries share one listener, opened on the port of the first one in the list; the
    // ports of later ones are not looked at.
    bool listening = false;
    for (Library* library = state.libraries; library != nullptr; library = library->next) {
        int fd = -1;
        if (library->tty) {
            fd = library->fd;
        } else if (!listening) {
            fd = CreateLibraryListener(state, library->port);
            if (fd < 0) {
                return errno;
            }
            state.libraryListener = fd;
            listening = true;
        }
        // A tty whose line could not be opened has no descriptor to watch.
        if (fd >= 0 && !AddToPollSet(state, fd)) {
            SyslogErrorf("Too many tty libraries: the poll set holds %d descriptors, Exiting", POLL_SET_SIZE);
            QTRACE(state.trace, state.qotrd, "ERROR too many tty libraries: the poll set holds %d descriptors",
                   POLL_SET_SIZE);
            return E2BIG;
        }
    }
    const int client = CreateClientListener(state);
    if (client < 0) {
        return errno;
    }
    state.clientListener = client;
    if (!AddToPollSet(state, client)) {
        SyslogErrorf("Too many tty libraries: the poll set holds %d descriptors, Exiting", POLL_SET_SIZE);
        QTRACE(state.trace, state.qotrd, "ERROR too many tty libraries: the poll set holds %d descriptors",
               POLL_SET_SIZE);
        return E2BIG;
    }
    QTRACE(state.trace, state.qotrd, "POLL structure fd_count %d", state.pollCount);
    for (int i = 0; i < state.pollCount; ++i) {
        QTRACE(state.trace, state.qotrd, "%02d, fd %d, events %X, revents %X", i, state.pollSet[i].fd,
               static_cast<unsigned>(state.pollSet[i].events), static_cast<unsigned>(state.pollSet[i].revents));
    }
    return 0;
}

bool StartDaemon(DaemonState& state, int* exitStatus)
{
    traceLaunch(state);
    openlog("qotrd", LOG_PID | LOG_CONS, LOG_DAEMON);
    if ((*exitStatus = takeResponseWait(state)) != 0) {
        return false;
    }

    if ((*exitStatus = detach(state)) != 0) {
        return false;
    }
    // Must run before any descriptor that is to last is opened: a pid file or listener opened
    // earlier would be closed again here.
    resetDescriptors();

    int pidFile = -1;
    switch (LockPidFile(state, &pidFile)) {
    case PidLock::AlreadyLoaded:
        *exitStatus = 0;
        return false;
    // The fallback to EIO keeps a failure from ending with status 0, which stands for a copy
    // already loaded.
    case PidLock::Failed:
        *exitStatus = errno != 0 ? errno : EIO;
        return false;
    case PidLock::Locked:
        break;
    }
    QTRACE(state.trace, state.qotrd, "Log file size %d, number of log files %d, debug trace %d",
           state.options.recordsPerFile, state.options.filesPerLibrary, state.options.debug ? 1 : 0);
    // The pid is written only now because the forks in detach change it.
    if (const int error = WritePid(pidFile)) {
        const std::string reason = ErrnoText(error);
        SyslogErrorf("ERROR, Unable to load ATL Daemon: %s", reason.c_str());
        QTRACE(state.trace, state.qotrd, "ERROR, Unable to load ATL Daemon: %s", reason.c_str());
        *exitStatus = error;
        return false;
    }

    if ((*exitStatus = InstallSignalHandlers(state)) != 0) {
        return false;
    }
    sigset_t current;
    // With a null set, sigprocmask changes nothing and only reports the mask in force.
    sigprocmask(SIG_SETMASK, nullptr, &current);
    QTRACE(state.trace, state.qotrd, "Current Signal Mask %08X", static_cast<unsigned>(MaskBits(current)));

    if (ReadConfiguration(state, state.paths.definitions) != 0) {
        // A zero errno becomes EINVAL, so that a rejected definitions file cannot end with the
        // status of a success.
        const int error = errno != 0 ? errno : EINVAL;
        const std::string reason = ErrnoText(error);
        SyslogErrorf("Error parsing initialzation file: %s, Exiting", reason.c_str());
        QTRACE(state.trace, state.qotrd, "ERROR parsing initialization file.");
        *exitStatus = error;
        return false;
    }
    QTRACE(state.trace, state.qotrd, "Successfully read configuration file.");

    if ((*exitStatus = BuildPollSet(state)) != 0) {
        return false;
    }

    sigset_t all;
    sigfillset(&all);
    // Saves the mask in force so far in waitingMask and blocks every signal that can be blocked.
    // From here on signals stay pending until a mask that admits them is set, so a handler does
    // not break into the library initialization below unless that changes the mask.
    if (sigprocmask(SIG_SETMASK, &all, &state.waitingMask) != 0) {
        const int error = errno;
        const std::string reason = ErrnoText(error);
        SyslogErrorf("Error blocking signals: %s, Exiting", reason.c_str());
        QTRACE(state.trace, state.qotrd, "ERROR blocking signals with mask %08X: %s",
               static_cast<unsigned>(MaskBits(all)), reason.c_str());
        *exitStatus = error;
        return false;
    }

    initializeLibraries(state);
    syslog(LOG_INFO, "%s", "ORV Automated Tape Library Daemon Loaded.");
    QTRACE(state.trace, state.qotrd, "ORV Automated Tape Library Daemon Loaded.");
    return true;
}
