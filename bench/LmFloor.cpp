// The floor under the emulator's figures: exactly the network calls that
// zuld6261 makes for one frame it answers by itself, and nothing else. For
// each connection to ADDRESS:PORT it accepts, reads the whole frame, connects
// back without blocking to the sender's address at PORT, sends a refusal of
// the order (initial response, ERA 0x29, naming the order's message id) in
// one send and closes both connections. No host table, no trace.
//
//   lmfloor ADDRESS PORT
#include "LmFrame.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace Initial = LmFrame::InitialResponse;

constexpr std::uint8_t ERA_NOT_SUPPORTED = 0x29;
constexpr int CONNECT_TIMEOUT_MS = 5000;

bool readFrame(int fd, byte* frame, std::size_t capacity, std::size_t& length)
{
    std::size_t expected = LmFrame::NUM_BYTES_SIZE;
    length = 0;
    while (length < expected) {
        const ssize_t n = read(fd, frame + length, expected - length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        length += static_cast<std::size_t>(n);
        if (expected == LmFrame::NUM_BYTES_SIZE && length == expected) {
            expected = LmFrame::readBigEndian(frame, LmFrame::NUM_BYTES_SIZE) + LmFrame::NUM_BYTES_SIZE;
            if (expected > capacity) {
                return false;
            }
        }
    }
    return true;
}

void answer(const struct sockaddr_in& peer, int port, const byte* request)
{
    byte frame[Initial::NUM_BYTES + LmFrame::NUM_BYTES_SIZE] = {};
    LmFrame::writeBigEndian(frame, LmFrame::NUM_BYTES_SIZE, Initial::NUM_BYTES);
    frame[LmFrame::HEADER] = LmFrame::HEADER_BYTE;
    frame[LmFrame::TYPE] = Initial::TYPE;
    std::memcpy(frame + Initial::PLF_MESSAGE_ID, request + LmFrame::MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE);
    frame[Initial::ERA_CODE] = ERA_NOT_SUPPORTED;

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    struct sockaddr_in to = peer;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&to), sizeof to) != 0 && errno == EINPROGRESS) {
        struct pollfd ready = {fd, POLLOUT, 0};
        poll(&ready, 1, CONNECT_TIMEOUT_MS);
    }
    send(fd, frame, sizeof frame, MSG_NOSIGNAL);
    close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lmfloor ADDRESS PORT\n");
        return 2;
    }
    const int port = std::atoi(argv[2]);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (port < 1 || port > 65535 || inet_pton(AF_INET, argv[1], &address.sin_addr) != 1) {
        std::fprintf(stderr, "lmfloor: no IPv4 address and port: %s %s\n", argv[1], argv[2]);
        return 2;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, SOMAXCONN) != 0) {
        std::fprintf(stderr, "lmfloor: cannot listen on %s:%d: %s\n", argv[1], port, std::strerror(errno));
        return 1;
    }
    for (;;) {
        struct sockaddr_in peer = {};
        socklen_t peerLength = sizeof peer;
        const int fd = accept4(listener, reinterpret_cast<struct sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return 1;
        }
        byte frame[LmFrame::CAPACITY];
        std::size_t length = 0;
        const bool whole = readFrame(fd, frame, sizeof frame, length);
        close(fd);
        if (whole && length >= LmFrame::BODY) {
            answer(peer, port, frame);
        }
    }
}
