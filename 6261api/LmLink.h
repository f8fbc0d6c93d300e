// The daemon's link to its hosts: answers go out through the communicator,
// message ids come from the host table file of the process.
#pragma once

#include "HostLink.h"

class Communicator;

class LmLink : public HostLink {
public:
    explicit LmLink(Communicator& communicator);

    HostManager hostTable() override;
    std::uint32_t nextMessageId(byte origin) override;
    int send(const byte* frame, std::size_t length, const char* host, int port) override;

private:
    Communicator& communicator;
};
