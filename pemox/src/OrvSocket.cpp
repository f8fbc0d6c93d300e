/*
 * Connects to the daemon's local stream socket and moves exact byte counts over it. A caller opens
 * a socket with OpenSocket and passes it to WriteFD and ReadFD, which loop until the full length
 * is through; closing it is left to the caller. Errors come back in two ways: OpenSocket returns
 * -1 and sets errno, the other two return the errno value itself.
 */
#include "OrvSocket.h"

#include "RootPath.h"
#include "orvatl.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The older name of a restarted system call; it is retried like EINTR.
constexpr int ERESTART_VALUE = 85;

// The format must take exactly one int. The flush makes the line appear at once even when stdout
// is buffered.
void debugLine(const char* format, int value)
{
    if (lib_debug) {
        std::printf(format, value);
        std::fflush(stdout);
    }
}

} // namespace

namespace liborv {

int OpenSocket()
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        debugLine("liborv: Error %d on socket() call\n", errno);
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = RootedPath(ORVATL_SOCKET_PATH);
    // Equality is refused too, because the terminating NUL needs the last byte of sun_path.
    if (path.size() >= sizeof address.sun_path) {
        close(fd);
        debugLine("liborv: Error %d on connect() call\n", ENAMETOOLONG);
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The address length covers the family field and the path without its NUL.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address),
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size())) != 0) {
        // Saved because printing and closing may change errno, which the caller is to receive.
        const int error = errno;
        debugLine("liborv: Error %d on connect() call\n", error);
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int WriteFD(int fd, const char* data, int length)
{
    int remaining = length;
    while (remaining > 0) {
        // A stream socket may take part of the data: if 60 of 100 bytes go out, the next round
        // starts at byte 60 with 40 remaining.
        const ssize_t sent = send(fd, data + (length - remaining), static_cast<std::size_t>(remaining), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            debugLine("liborv: Error %d writing to socket\n", error);
            return error;
        }
        if (sent == 0) {
            // Nothing moved: the bytes left are not sent, which is no success.
            debugLine("liborv: Zero bytes written to socket, remaining %d\n", remaining);
            return EIO;
        }
        remaining -= static_cast<int>(sent);
    }
    return 0;
}

int ReadFD(int fd, void* buffer, int length)
{
    char* bytes = static_cast<char*>(buffer);
    int remaining = length;
    while (remaining > 0) {
        const ssize_t got = recv(fd, bytes + (length - remaining), static_cast<std::size_t>(remaining), 0);
        // On a stream this means the peer has closed, so the missing bytes will not come. What
        // arrived before stays in the buffer.
        if (got == 0) {
            debugLine("liborv: Zero bytes read from socket, remaining %d\n", remaining);
            return EIO;
        }
        if (got < 0) {
            const int error = errno;
            debugLine("liborv: Error %d reading from socket\n", error);
            // The saved value is tested, since the debug output before it may have changed errno.
            if (error == EINTR || error == ERESTART_VALUE) {
                continue;
            }
            return error;
        }
        remaining -= static_cast<int>(got);
    }
    return 0;
}

} // namespace liborv
