/*
 * Runs one TCP connection on a descriptor and turns failed calls into exceptions that carry
 * WinSock numbers. The constructor creates and tunes the descriptor, connect joins it to an
 * address, and send and receive then loop until they have a result or a failure. Closing marks the
 * descriptor as gone, so the destructor may close again without touching a number the system has
 * since given to another file.
 */
#include "POSIXSocket.h"

#include "AgentLog.h"
#include "DetailedException.h"
#include "Platform.h"
#include "WinsockErrors.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using AgentLog::logMessage;

namespace {

constexpr int NO_SOCKET = -1;

} // namespace

// Unlisted values keep their errno readable: on Linux ETIMEDOUT, 110, becomes 20110.
int POSIXSocket::winsockError(int error)
{
    switch (error) {
    case 0:
        return 0;
    case EINTR:
        return WinsockErrors::INTERRUPTED;
    case ENETDOWN:
        return WinsockErrors::NETWORK_DOWN;
    case ENETRESET:
        return WinsockErrors::NETWORK_RESET;
    case ECONNABORTED:
        return WinsockErrors::CONNECTION_ABORTED;
    // A send to a peer that has gone is a reset connection on WinSock.
    case EPIPE:
    case ECONNRESET:
        return WinsockErrors::CONNECTION_RESET;
    case ENOTCONN:
        return WinsockErrors::NOT_CONNECTED;
    case ESHUTDOWN:
        return WinsockErrors::SHUT_DOWN;
    case ECONNREFUSED:
        return WinsockErrors::CONNECTION_REFUSED;
    case EHOSTUNREACH:
        return WinsockErrors::HOST_UNREACHABLE;
    default:
        // Outside the numbers the agent acts on: kept apart from them.
        return 20000 + error;
    }
}

POSIXSocket::POSIXSocket(const AddressRecord& record, Clock& clock)
    : kob::Socket(clock), sock(::socket(record.family, record.socketType | SOCK_CLOEXEC, record.protocol))
{
    if (sock < 0) {
        sock = NO_SOCKET;
        fail("socket", errno);
    }
    int on = 1;
    if (setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        // The error is saved first because close may change errno. The descriptor is closed here
        // since a destructor does not run for an object whose constructor throws.
        int error = errno;
        ::close(sock);
        sock = NO_SOCKET;
        fail("setsockopt", error);
    }
}

POSIXSocket::~POSIXSocket()
{
    close();
}

void POSIXSocket::fail(const char* call, int error)
{
    throw SocketException(std::string(call) + ": " + std::strerror(error), winsockError(error));
}

void POSIXSocket::connect(const AddressRecord& record)
{
    int rc;
    do {
        rc = ::connect(sock, reinterpret_cast<const struct sockaddr*>(record.address),
                       static_cast<socklen_t>(record.addressLength));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved before logging, which may overwrite errno.
        int error = errno;
        logMessage("WINSocket::connect:Can not connect on socket: %s (errno=%d)", std::strerror(error), error);
        throw SocketException(std::strerror(error), winsockError(error));
    }
}

bool POSIXSocket::close()
{
    dropStreams();
    if (sock == NO_SOCKET) {
        return false;
    }
    ::shutdown(sock, SHUT_RDWR);
    // The descriptor is forgotten even when close reports an error, so it is not closed twice. The
    // result is false both for that error and when there was nothing to close.
    bool closed = ::close(sock) == 0;
    sock = NO_SOCKET;
    return closed;
}

int POSIXSocket::send(const char* msg, size_t len)
{
    // The length is returned as an int, so a longer one could not be reported.
    if (len > INT_MAX) {
        throw SocketException("send: request too long", 0);
    }
    size_t sent = 0;
    while (sent < len) {
        // The system may take part of the message: after 600 of 1000 bytes, the next round sends
        // 400 from msg + 600. MSG_NOSIGNAL turns a vanished peer into EPIPE instead of a SIGPIPE,
        // which by default ends the process.
        ssize_t n = ::send(sock, msg + sent, len - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        int error = n < 0 ? errno : EPIPE;
        logMessage("WINSocket::send:send=%d errno=%d", static_cast<int>(n), error);
        throw SocketException(std::strerror(error), winsockError(error));
    }
    return static_cast<int>(len);
}

int POSIXSocket::receive(char* buf, size_t len)
{
    for (;;) {
        errno = 0;
        // Minus one makes poll wait without limit, for a socket with no deadline. The time left is
        // asked for again in each round, so an interruption does not restart the full wait.
        int waitMs = -1;
        if (const std::optional<std::int64_t> left = secondsLeft()) {
            // Above 2147483 seconds the product would overflow an int, so the wait is capped.
            waitMs = *left > INT_MAX / 1000 ? INT_MAX : static_cast<int>(*left * 1000);
        }
        // The returned events are not examined: an error or hang-up also wakes poll, and recv then
        // reports it.
        struct pollfd p = {sock, POLLIN, 0};
        int ready = ::poll(&p, 1, waitMs);
        if (ready < 0) {
            int error = errno;
            if (error == EINTR) {
                continue;
            }
            logMessage("WINSocket::receive:select failed errno:%d", error);
            throw SocketException(std::strerror(error), winsockError(error));
        }
        if (ready == 0) {
            logMessage("WINSocket::receive:Timed out. Throw exception.");
            throw TimeoutException("Timed out");
        }
        ssize_t n = ::recv(sock, buf, len, 0);
        if (n > 0) {
            return static_cast<int>(n);
        }
        // Zero bytes mean the peer closed in order, which is raised with code 0. A call with len 0
        // would look the same, so the buffer must have room.
        int error = n < 0 ? errno : 0;
        if (error == EINTR) {
            logMessage("WINSocket::receive:Recieved EINTR. Restart recieve.");
            continue;
        }
        logMessage("WINSocket::receive:Throw exception. Returned value:%d errno:%d", static_cast<int>(n), error);
        throw SocketException(error != 0 ? std::strerror(error) : "connection closed by the server",
                              winsockError(error));
    }
}

int POSIXSocket::getHandle()
{
    return sock;
}
