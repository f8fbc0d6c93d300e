// The agent's socket over WinSock 2.
#pragma once

#include "KobSocket.h"

#include <winsock2.h>

class Clock;

class WINSocket : public kob::Socket {
public:
    // Creates the socket with keep-alive and no send delay; raises
    // SocketException with the last WinSock error.
    WINSocket(const AddressRecord& record, Clock& clock);
    ~WINSocket() override;

    using kob::Socket::connect;
    void connect(const AddressRecord& record) override;
    bool close() override;
    int send(const char* msg, size_t len) override;
    int receive(char* buf, size_t len) override;
    int getHandle() override;

private:
    [[noreturn]] void fail(int error);

    SOCKET handle;
};
