#include "Trace.h"

#include <cerrno>
#include <cstdarg>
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

Trace::Trace() : logFile(nullptr), fileName(), maxFileSize(DEFAULT_MAX_FILE_SIZE)
{
}

bool Trace::start(const char* name)
{
    fileName = name != nullptr ? name : "";
    return true;
}

void Trace::stop()
{
    if (logFile != nullptr) {
        std::fclose(logFile);
        logFile = nullptr;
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

bool Trace::open()
{
    std::string why;
    int fd = openFile(why);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    if (maxFileSize >= 1 && fstat(fd, &st) == 0 && st.st_size > maxFileSize) {
        // Emptying the descriptor already open keeps the truncation on the
        // file that was checked, even if the path changes meanwhile.
        if (ftruncate(fd, 0) != 0) {
            ::close(fd);
            return false;
        }
    }
    logFile = fdopen(fd, "a");
    if (logFile == nullptr) {
        ::close(fd);
        return false;
    }
    return true;
}

void Trace::write(const char* fmt, ...)
{
    // Callers trace a failure before reporting its errno.
    int savedErrno = errno;
    if (open()) {
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        std::fprintf(logFile, "%06d|%04d-%02d-%02d %02d:%02d:%02d|", static_cast<int>(getpid()), local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        va_list args;
        va_start(args, fmt);
        std::vfprintf(logFile, fmt, args);
        va_end(args);
        std::fputc('\n', logFile);
        std::fflush(logFile);
        stop();
    }
    errno = savedErrno;
}
