#include "Trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Trace* Trace::getInstance()
{
    static Trace* const instance = new Trace();
    return instance;
}

Trace::Trace() : logFile(-1), device(0), inode(0), fileName(), maxFileSize(DEFAULT_MAX_FILE_SIZE)
{
}

bool Trace::start(const char* name)
{
    stop();
    fileName = name != nullptr ? name : "";
    return true;
}

void Trace::stop()
{
    if (logFile >= 0) {
        ::close(logFile);
        logFile = -1;
    }
}

long Trace::getMaxFileSize() const
{
    return maxFileSize;
}

void Trace::setMaxFileSize(long bytes)
{
    maxFileSize = bytes;
}

// The trace may be written by a privileged process into a directory others
// can write to, so a symlink planted at the path is never followed; and a
// FIFO or device there must not stop the process that traces, so the file
// is opened without blocking and only a regular file is written.
int Trace::openFile(std::string& why) const
{
    if (fileName.empty()) {
        why = "no trace file is set";
        return -1;
    }
    int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    const int err = errno;
    struct stat st;
    if (fd >= 0 ? fstat(fd, &st) != 0 : lstat(fileName.c_str(), &st) != 0) {
        why = std::strerror(fd >= 0 ? errno : err);
    } else if (S_ISLNK(st.st_mode)) {
        why = "it is a symbolic link";
    } else if (!S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
    } else if (fd >= 0) {
        return fd;
    } else {
        why = std::strerror(err);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return -1;
}

std::string Trace::probe() const
{
    std::string why;
    const int fd = openFile(why);
    if (fd >= 0) {
        ::close(fd);
    }
    return why;
}

bool Trace::ready()
{
    struct stat st;
    const bool same = logFile >= 0 && lstat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device &&
                      st.st_ino == inode;
    if (!same) {
        stop();
        std::string why;
        logFile = openFile(why);
        if (logFile < 0 || fstat(logFile, &st) != 0) {
            stop();
            return false;
        }
        device = st.st_dev;
        inode = st.st_ino;
    }
    if (maxFileSize >= 1 && st.st_size > maxFileSize) {
        // Emptying the descriptor already open keeps the truncation on the
        // file that was checked, even if the path changes meanwhile.
        if (ftruncate(logFile, 0) != 0) {
            stop();
            return false;
        }
    }
    return true;
}

void Trace::write(const char* fmt, ...)
{
    // Callers trace a failure before reporting its errno.
    int savedErrno = errno;
    if (ready()) {
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        char prefix[64];
        const int n = std::snprintf(prefix, sizeof prefix, "%06d|%04d-%02d-%02d %02d:%02d:%02d|",
                                    static_cast<int>(getpid()), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                    local.tm_hour, local.tm_min, local.tm_sec);
        line.assign(prefix, n > 0 ? static_cast<std::size_t>(n) : 0);
        va_list args;
        va_start(args, fmt);
        va_list again;
        va_copy(again, args);
        char text[512];
        const int length = std::vsnprintf(text, sizeof text, fmt, args);
        if (length >= static_cast<int>(sizeof text)) {
            const std::size_t at = line.size();
            line.resize(at + static_cast<std::size_t>(length) + 1);
            std::vsnprintf(&line[at], static_cast<std::size_t>(length) + 1, fmt, again);
            line.resize(at + static_cast<std::size_t>(length));
        } else if (length > 0) {
            line.append(text, static_cast<std::size_t>(length));
        }
        va_end(again);
        va_end(args);
        line += '\n';
        // One write per line, so lines of processes sharing the file
        // interleave whole.
        for (std::size_t done = 0; done < line.size();) {
            const ssize_t w = ::write(logFile, line.data() + done, line.size() - done);
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                break;
            }
            done += static_cast<std::size_t>(w);
        }
    }
    errno = savedErrno;
}
