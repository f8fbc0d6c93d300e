// Unbuffered input stream over a socket's receive.
#pragma once

#include "InputStream.h"

class Socket;

class SocketInputStream : public InputStream {
public:
    explicit SocketInputStream(Socket* s);
    virtual ~SocketInputStream() = default;

    SocketInputStream(const SocketInputStream&) = delete;
    SocketInputStream& operator=(const SocketInputStream&) = delete;

    int read() override;
    int read(char* buf, size_t len) override;
    // No push-back at this level: always false.
    bool unread() override;
    // The socket's owner closes it.
    void close() override;

private:
    Socket* s;
};
