// The agent's socket over POSIX sockets: the same behaviour as WINSocket,
// with errno values reported as the WinSock numbers the agent acts on, so
// the agent's logic runs and is tested natively.
#pragma once

#include "KobSocket.h"

class Clock;

class POSIXSocket : public kob::Socket {
public:
    // Creates the descriptor with keep-alive and no send delay; raises
    // SocketException.
    POSIXSocket(const AddressRecord& record, Clock& clock);
    ~POSIXSocket() override;

    using kob::Socket::connect;
    void connect(const AddressRecord& record) override;
    bool close() override;
    int send(const char* msg, size_t len) override;
    int receive(char* buf, size_t len) override;
    int getHandle() override;

    // The WinSock number of an errno value; 0 stays 0.
    static int winsockError(int error);

private:
    [[noreturn]] void fail(const char* call, int error);

    int sock;
};
