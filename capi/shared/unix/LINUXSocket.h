// Socket back end over BSD sockets.
#pragma once

#include "Socket.h"

#include <memory>

class SocketInputStream;

class LINUXSocket : public Socket {
public:
    // Opens an IPv4 TCP descriptor with keep-alive on and no send delay;
    // when opening fails the socket has no descriptor.
    LINUXSocket();
    // Takes ownership of fd; a negative fd gives a socket without descriptor.
    explicit LINUXSocket(int fd);
    ~LINUXSocket() override;

    LINUXSocket(const LINUXSocket&) = delete;
    LINUXSocket& operator=(const LINUXSocket&) = delete;

    // host is a name or a dotted address; the resolver's first IPv4 address
    // is used. A name that does not resolve gives -1 with errno 2, the
    // resolver's "host not found"; a port outside 0 to 65535 gives -1 with
    // EINVAL.
    int connect(const char* host, int port) override;
    bool close() override;
    // Sends all of msg, resuming after partial sends and interruptions; a
    // peer that has gone gives -1 (EPIPE), never a signal.
    int send(const char* msg, size_t len) override;
    // One receive of at most len bytes, resumed after an interruption.
    int receive(char* buf, size_t len) override;
    // The descriptor, or NO_DESCRIPTOR.
    int getHandle() override;
    InputStream* getInputStream() override;
    BufferedInputStream* getBufferedInputStream() override;

    // Descriptor 0 is a valid socket (a daemon may have closed its standard
    // input), so "no descriptor" has its own value.
    static constexpr int NO_DESCRIPTOR = -1;
    // errno after a resolver failure in connect.
    static constexpr int HOST_NOT_FOUND_ERRNO = 2;

private:
    int sock;
    std::unique_ptr<SocketInputStream> in;
    std::unique_ptr<BufferedInputStream> bin;
};
