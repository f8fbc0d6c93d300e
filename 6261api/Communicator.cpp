#include "Communicator.h"

#include "zuldService.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

int Communicator::serverSocket = -1;

namespace {

int lmPort = Communicator::DEFAULT_PORT;
std::string listenAddress;

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Errors of one incoming connection rather than of the listener: accept
// failing this way leaves the listener usable.
bool isConnectionError(int err)
{
    switch (err) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case EAGAIN:
    case EPERM:
        return true;
    default:
        return false;
    }
}

// One frame from one connection: false (traced) when the peer closed early,
// a read failed, the frame does not fit or the peer stalled.
bool readFrame(int fd, byte* buffer, std::size_t capacity, std::size_t& received, const char* peer, int peerPort)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(Communicator::FRAME_TIMEOUT_MS);
    auto fits = [capacity](std::size_t length) {
        if (length <= capacity) {
            return true;
        }
        Trace::getInstance()->write("receiveRequest:error: got %d bytes but bufsize is only %d bytes",
                                    static_cast<int>(length), static_cast<int>(capacity));
        return false;
    };
    std::size_t expected = LmFrame::NUM_BYTES_SIZE;
    bool counted = false;
    received = 0;
    if (!fits(expected)) {
        return false;
    }
    while (received < expected) {
        struct pollfd p = {fd, POLLIN, 0};
        int ready = poll(&p, 1, msLeft(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            Trace::getInstance()->write("receiveRequest:timeout: %s:%d sent %zu of %zu bytes within %d ms", peer,
                                        peerPort, received, expected, Communicator::FRAME_TIMEOUT_MS);
            return false;
        }
        ssize_t n = ready < 0 ? -1 : read(fd, buffer + received, expected - received);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Trace::getInstance()->write("receiveRequest:error while reading reading data:%d:%s", static_cast<int>(n),
                                        n == 0 ? "connection closed by peer" : std::strerror(errno));
            return false;
        }
        received += static_cast<std::size_t>(n);
        if (!counted && received >= LmFrame::NUM_BYTES_SIZE) {
            counted = true;
            expected =
                LmFrame::readBigEndian(buffer + LmFrame::NUM_BYTES, LmFrame::NUM_BYTES_SIZE) + LmFrame::NUM_BYTES_SIZE;
            if (!fits(expected)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool Communicator::setPort(int port)
{
    if (port < 1 || port > 65535) {
        return false;
    }
    lmPort = port;
    return true;
}

int Communicator::getPort()
{
    return lmPort;
}

void Communicator::setListenAddress(const char* address)
{
    listenAddress = address == nullptr ? "" : address;
}

void Communicator::closeServerSocket()
{
    if (serverSocket >= 0) {
        close(serverSocket);
        serverSocket = -1;
    }
}

int Communicator::createServerSocket(const char*)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        int err = errno;
        Trace::getInstance()->write("createServerSocket:cannot create socket:%s", std::strerror(err));
        return -err;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(lmPort));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    int err = 0;
    if (!listenAddress.empty() && inet_pton(AF_INET, listenAddress.c_str(), &addr.sin_addr) != 1) {
        err = EINVAL;
    } else if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        err = errno;
    }
    if (err != 0) {
        Trace::getInstance()->write("createServerSocket:cannot bind socket to port %d:%s", lmPort, std::strerror(err));
        close(fd);
        return -err;
    }
    if (listen(fd, 5) != 0) {
        err = errno;
        Trace::getInstance()->write("createServerSocket:cannot set listen mode on socket:%s", std::strerror(err));
        close(fd);
        return -err;
    }
    closeServerSocket();
    serverSocket = fd;
    return 1;
}

int Communicator::receiveRequest(byte* buffer, std::size_t& length, char* host, int& port, int timeout)
{
    if (serverSocket < 0) {
        Trace::getInstance()->write("receiveRequest:accept failed on socket:%s", std::strerror(EBADF));
        return -EBADF;
    }
    const std::size_t capacity = length;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout);
    for (;;) {
        struct pollfd p = {serverSocket, POLLIN, 0};
        int ready = poll(&p, 1, timeout > 0 ? msLeft(deadline) : -1);
        if (ready < 0) {
            int err = errno;
            if (err == EINTR) {
                continue;
            }
            Trace::getInstance()->write("receiveRequest:accept failed on socket:%s", std::strerror(err));
            return -err;
        }
        if (ready == 0) {
            return 0;
        }
        if ((p.revents & POLLNVAL) != 0) {
            Trace::getInstance()->write("receiveRequest:accept failed on socket:%s", std::strerror(EBADF));
            return -EBADF;
        }

        struct sockaddr_in peer;
        socklen_t peerLength = sizeof peer;
        int fd = accept4(serverSocket, reinterpret_cast<struct sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (fd < 0) {
            int err = errno;
            Trace::getInstance()->write("receiveRequest:accept failed on socket:%s", std::strerror(err));
            if (!isConnectionError(err)) {
                return -err;
            }
            continue;
        }
        struct sockaddr_in named;
        socklen_t namedLength = sizeof named;
        if (getpeername(fd, reinterpret_cast<struct sockaddr*>(&named), &namedLength) == 0) {
            peer = named;
        } else {
            Trace::getInstance()->write("receiveRequest:cannot get remote dest addr:%s", std::strerror(errno));
        }
        char peerHost[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &peer.sin_addr, peerHost, sizeof peerHost);
        int peerPort = ntohs(peer.sin_port);
        Trace::getInstance()->write("receiveRequest:got connection from %s:%d", peerHost, peerPort);

        std::memset(buffer, 0, capacity);
        std::size_t received = 0;
        bool whole = readFrame(fd, buffer, capacity, received, peerHost, peerPort);
        close(fd);
        if (whole) {
            length = received;
            std::memcpy(host, peerHost, sizeof peerHost);
            port = peerPort;
            return 1;
        }
        if (timeout > 0 && msLeft(deadline) == 0) {
            return 0;
        }
    }
}

int Communicator::sendResponse(const byte* frame, std::size_t& length, const char* host, int)
{
    const char* target = host == nullptr ? "" : host;
    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(lmPort));
    if (inet_pton(AF_INET, target, &addr.sin_addr) != 1) {
        Trace::getInstance()->write("sendResponse:cannot connect to %s:%s", target, std::strerror(EINVAL));
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        Trace::getInstance()->write("sendResponse:cannot create socket:%s", std::strerror(errno));
        return -1;
    }

    // Connect without blocking so that an unreachable host costs at most
    // SEND_TIMEOUT_MS, not the kernel's minutes of SYN retries.
    int err = 0;
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(SEND_TIMEOUT_MS);
            struct pollfd p = {fd, POLLOUT, 0};
            int ready;
            while ((ready = poll(&p, 1, msLeft(deadline))) < 0 && errno == EINTR) {
            }
            socklen_t errLength = sizeof err;
            if (ready == 0) {
                err = ETIMEDOUT;
            } else if (ready < 0) {
                err = errno;
            } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLength) != 0) {
                err = errno;
            }
        }
    }
    if (err != 0) {
        Trace::getInstance()->write("sendResponse:cannot connect to %s:%s", target, std::strerror(err));
        close(fd);
        return -1;
    }

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(SEND_TIMEOUT_MS);
    ssize_t sent;
    for (;;) {
        sent = send(fd, frame, length, MSG_NOSIGNAL);
        if (sent >= 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
        struct pollfd p = {fd, POLLOUT, 0};
        if (errno == EAGAIN && poll(&p, 1, msLeft(deadline)) == 0) {
            errno = ETIMEDOUT;
            break;
        }
    }
    if (sent <= 0) {
        Trace::getInstance()->write("sendResponse:cannot send data to %s:%s", target,
                                    sent == 0 ? "nothing sent" : std::strerror(errno));
        close(fd);
        return -1;
    }
    close(fd);
    length = static_cast<std::size_t>(sent);
    return static_cast<int>(sent);
}
