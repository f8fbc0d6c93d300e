/*
 * Implements the Socket interface with one owned descriptor and two input streams created on
 * demand. Reading through the buffered stream goes to the plain stream, which is built on this
 * socket. Closing drops the streams and the descriptor together, so stream pointers handed out
 * earlier must not be used afterwards. Failures of send, receive and connect are reported as -1.
 */
#include "LINUXSocket.h"

#include "BufferedInputStream.h"
#include "SocketInputStream.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// The caller owns the result. Failure to open a descriptor is not reported here; getHandle() then
// gives NO_DESCRIPTOR.
Socket* Socket::createSocket()
{
    return new LINUXSocket();
}

LINUXSocket::LINUXSocket() : sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (sock < 0) {
        sock = NO_DESCRIPTOR;
        return;
    }
    // Both are tuning only: the socket works without them.
    int on = 1;
    (void)setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    (void)setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

LINUXSocket::LINUXSocket(int fd) : sock(fd < 0 ? NO_DESCRIPTOR : fd)
{
}

LINUXSocket::~LINUXSocket()
{
    close();
}

int LINUXSocket::connect(const char* host, int port)
{
    // Checked before the cast to 16 bits below, which would turn 65536 into port 0.
    if (port < 0 || port > 65535) {
        errno = EINVAL;
        return -1;
    }
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    if (host == nullptr || getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
        if (found != nullptr) {
            freeaddrinfo(found);
        }
        errno = HOST_NOT_FOUND_ERRNO;
        return -1;
    }
    struct sockaddr_in address;
    // The address belongs to the resolver's list, so it is copied before the list is freed.
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    address.sin_port = htons(static_cast<uint16_t>(port));

    if (sock == NO_DESCRIPTOR) {
        return 0;
    }
    return ::connect(sock, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
}

bool LINUXSocket::close()
{
    // The buffered stream was built on the plain one and is destroyed first, so it does not
    // outlive the stream it refers to.
    bin.reset();
    in.reset();
    if (sock == NO_DESCRIPTOR) {
        return false;
    }
    shutdown(sock, SHUT_RDWR);
    // Not retried on EINTR: the descriptor is released either way.
    ::close(sock);
    // Marks the socket as closed, so that a second call or the destructor does not close a number
    // the system may have given to another file.
    sock = NO_DESCRIPTOR;
    return true;
}

int LINUXSocket::send(const char* msg, size_t len)
{
    if (sock == NO_DESCRIPTOR) {
        return 0;
    }
    // The length is returned as an int, so a larger message is refused before any byte goes out.
    if (len > static_cast<size_t>(INT_MAX)) {
        errno = EOVERFLOW;
        return -1;
    }
    size_t sent = 0;
    while (sent < len) {
        ssize_t n = ::send(sock, msg + sent, len - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Part of the message may already have been sent, and the caller is not told how much.
            return -1;
        }
        // If 4 of 10 bytes were taken, the next round starts at msg + 4 with 6 left.
        sent += static_cast<size_t>(n);
    }
    return static_cast<int>(len);
}

int LINUXSocket::receive(char* buf, size_t len)
{
    if (sock == NO_DESCRIPTOR) {
        return 0;
    }
    // Shortening is fine here, unlike in send, because a receive may return fewer bytes than
    // requested anyway.
    if (len > static_cast<size_t>(INT_MAX)) {
        len = INT_MAX;
    }
    ssize_t n;
    do {
        n = ::recv(sock, buf, len, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    // 0 means that the peer has ended its side, or that len was 0.
    return static_cast<int>(n);
}

int LINUXSocket::getHandle()
{
    return sock;
}

InputStream* LINUXSocket::getInputStream()
{
    if (!in) {
        in = std::make_unique<SocketInputStream>(this);
    }
    return in.get();
}

// Repeated calls return the same object until close. Bytes it has already buffered are no longer
// available through getInputStream() or receive(), so the ways of reading should not be mixed.
BufferedInputStream* LINUXSocket::getBufferedInputStream()
{
    if (!bin) {
        bin = std::make_unique<BufferedInputStream>(getInputStream());
    }
    return bin.get();
}
