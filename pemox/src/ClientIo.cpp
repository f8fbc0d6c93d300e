/*
 * Moves an exact number of bytes over a client's socket, looping over partial transfers until all
 * are done, an error occurs or the time is up. The reader polls before each receive; the writer
 * sends first and polls only when the socket takes no more.
 */
#include "ClientIo.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>

int ReadClient(int fd, void* buffer, std::size_t length, int limitMs)
{
    using Clock = std::chrono::steady_clock;
    // The end is fixed once, so a client that sends single bytes cannot extend it: after 1500 of
    // 2000 ms the next poll waits 500 at most.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limitMs);
    char* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            return ETIMEDOUT;
        }
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (ready == 0) {
            return ETIMEDOUT;
        }
        // Readiness can be gone by now; without MSG_DONTWAIT the receive could then block past the
        // limit.
        const ssize_t got = recv(fd, bytes + done, length - done, MSG_DONTWAIT);
        if (got == 0) {
            return EIO;
        }
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

int WriteClient(int fd, const void* data, std::size_t length, int limitMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limitMs);
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t sent = send(fd, bytes + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent == 0) {
            return EIO;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return errno;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd entry{fd, POLLOUT, 0};
        // A failed poll, such as an interrupted one, falls through to another send, and the limit
        // is checked again if that would block.
        if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) == 0) {
            return ETIMEDOUT;
        }
    }
    return 0;
}
