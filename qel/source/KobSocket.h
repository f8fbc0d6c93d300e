// The agent's stream socket. It is also a socket of the shared interface,
// so the shared input streams read through it; unlike the client API's, it
// is made for one resolved address record, raises its failures as
// exceptions and keeps an absolute deadline for receiving.
#pragma once

#include "AddressRecord.h"
#include "BufferedInputStream.h"
#include "Socket.h"
#include "SocketInputStream.h"

#include <cstdint>
#include <memory>
#include <optional>

class Clock;

namespace kob {

class Socket : public ::Socket {
public:
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Raises SocketException.
    virtual void connect(const AddressRecord& record) = 0;
    // Absolute time in seconds after which receiving raises
    // TimeoutException; 0 waits without limit.
    void setExpiry(std::int64_t value) { expiry = value; }

    // Connecting by name is createSocket's job (it tries every record of
    // the name); a socket made for one record does not resolve. -1 with
    // errno EAFNOSUPPORT.
    int connect(const char* host, int port) final;
    // Every byte is sent, continuing after short sends; returns len or
    // raises SocketException.
    int send(const char* msg, size_t len) override = 0;
    // Some bytes, or raises SocketException (also when the peer closed) or
    // TimeoutException.
    int receive(char* buf, size_t len) override = 0;
    // Both made on first use over this socket's receive; the buffered one
    // holds 512 bytes.
    InputStream* getInputStream() final;
    BufferedInputStream* getBufferedInputStream() final;

protected:
    explicit Socket(Clock& clock) : clock(clock) {}

    // The buffered stream reads through the input stream: both go together.
    void dropStreams();
    // The seconds a receive may still wait, none without an expiry; raises
    // TimeoutException once the expiry has come.
    std::optional<std::int64_t> secondsLeft() const;

private:
    Clock& clock;
    std::int64_t expiry = 0;
    std::unique_ptr<SocketInputStream> in;
    std::unique_ptr<BufferedInputStream> bin;
};

} // namespace kob
