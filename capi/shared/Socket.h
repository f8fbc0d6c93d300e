// Stream socket the client API programs against; one back end per system.
#pragma once

#include <cstddef>

class InputStream;
class BufferedInputStream;

class Socket {
public:
    virtual ~Socket() = default;

    // 0 when connected (or when there is no descriptor), -1 with errno set.
    virtual int connect(const char* host, int port) = 0;
    // True when a descriptor was closed.
    virtual bool close() = 0;
    // len when all of msg went out, -1 with errno set, 0 without a descriptor.
    virtual int send(const char* msg, size_t len) = 0;
    // Bytes received, 0 when the peer closed or there is no descriptor, -1
    // with errno set.
    virtual int receive(char* buf, size_t len) = 0;
    virtual int getHandle() = 0;
    // Both streams are made on first use and owned by the socket.
    virtual InputStream* getInputStream() = 0;
    virtual BufferedInputStream* getBufferedInputStream() = 0;

    // A new socket of this system's back end, with its descriptor open.
    static Socket* createSocket();
};
