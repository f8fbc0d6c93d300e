/*
 * Uses a lock on the pid file, not the file's existence, to decide whether a daemon is running.
 * LockPidFile opens the file without emptying it, so a second copy leaves the first one's pid
 * intact; WritePid replaces the content and is meant for the holder of the lock.
 */
#include "PidFile.h"

#include "CodeTables.h"
#include "SyslogError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "qotrd";

constexpr off_t LOCK_BYTES = 4;

PidLock failed(DaemonState& state, int fd)
{
    // Saved first, because logging and closing may change errno.
    const int error = errno;
    const std::string reason = ErrnoText(error);
    SyslogErrorf("ERROR, Unable to load ATL Daemon: %s", reason.c_str());
    QTRACE(state.trace, state.qotrd, "ERROR, Unable to load ATL Daemon: %s", reason.c_str());
    if (fd >= 0) {
        close(fd);
    }
    errno = error;
    return PidLock::Failed;
}

} // namespace

PidLock LockPidFile(DaemonState& state, int* fd)
{
    *fd = open(state.paths.pidFile.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (*fd < 0) {
        if (errno == ETXTBSY) {
            const int error = errno;
            QTRACE(state.trace, state.qotrd, "ORV Automated Tape Library Daemon already loaded...");
            errno = error;
            return PidLock::Failed;
        }
        return failed(state, -1);
    }
    // Does not wait. The lock belongs to the process: a forked child does not inherit it, and
    // closing any descriptor of this file in the process releases it.
    if (lockf(*fd, F_TLOCK, LOCK_BYTES) != 0) {
        if (errno == EACCES || errno == EAGAIN) {
            QTRACE(state.trace, state.qotrd, "ORV Automated Tape Library Daemon already loaded...");
            close(*fd);
            *fd = -1;
            return PidLock::AlreadyLoaded;
        }
        // The caller's descriptor is reset before the file is closed, so it never sees a stale
        // number.
        const int file = *fd;
        *fd = -1;
        return failed(state, file);
    }
    return PidLock::Locked;
}

int WritePid(int fd)
{
    char text[32];
    // Pid 1234 is stored as six bytes: the digits, a blank and a newline.
    const int length = std::snprintf(text, sizeof text, "%d \n", static_cast<int>(getpid()));
    // Emptied first: a shorter pid would otherwise keep the tail of a longer one.
    if (ftruncate(fd, 0) != 0) {
        return errno;
    }
    if (pwrite(fd, text, static_cast<std::size_t>(length), 0) != length) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}
