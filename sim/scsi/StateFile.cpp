/*
 * Reads, changes and rewrites a device state file under one exclusive lock. changeDeviceState
 * holds a LockedFile from before the read until after the write, so other callers on the same file
 * wait and no update is lost. An exception from the change skips the write, and the destructor
 * still frees the lock.
 */
#include "StateFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Reads errno, so call it before anything that may alter it.
std::runtime_error fileError(const char* what, const std::string& path)
{
    return std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

class LockedFile {
public:
    explicit LockedFile(const std::string& path) : path_(path)
    {
        // O_CREAT turns a missing file into an empty one, the default device. O_NOFOLLOW refuses a
        // symbolic link as the last path component, and O_CLOEXEC keeps the descriptor, and the
        // lock with it, out of executed programs.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ < 0) {
            throw fileError("cannot open device state", path);
        }
        if (::flock(fd_, LOCK_EX) != 0) {
            // Built before close() can change errno. The destructor does not run when the
            // constructor throws, hence the explicit close.
            const std::runtime_error error = fileError("cannot lock device state", path);
            ::close(fd_);
            throw error;
        }
    }
    ~LockedFile() { ::close(fd_); }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    std::string read() const
    {
        std::string text;
        char buffer[8192];
        off_t at = 0;
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
            if (n < 0) {
                throw fileError("cannot read device state", path_);
            }
            if (n == 0) {
                return text;
            }
            text.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
    }

    void write(const std::string& text) const
    {
        // Emptied first, so a shorter text leaves no tail of the old one.
        if (::ftruncate(fd_, 0) != 0) {
            throw fileError("cannot write device state", path_);
        }
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
            if (n <= 0) {
                throw fileError("cannot write device state", path_);
            }
            done += static_cast<std::size_t>(n);
        }
    }

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace

void changeDeviceState(const std::string& kind, const std::string& path, const std::function<void(ScsiDevice&)>& change)
{
    // `change` must not call this function for the same path: the second open would wait for this
    // lock forever.
    LockedFile file(path);
    const std::string before = file.read();
    // Most commands change nothing; the file is rewritten only when they do.
    const std::string after = changedDeviceState(kind, path, before, change);
    if (after != before) {
        file.write(after);
    }
}
