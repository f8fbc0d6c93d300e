// The daemon's link to its hosts: answers go out through the communicator,
// message ids come from the host table of the process, read from its file
// when first needed and kept in memory from then on (the daemon is the
// file's only writer).
#pragma once

#include "HostLink.h"

#include <memory>

class Communicator;

class LmLink : public HostLink {
public:
    explicit LmLink(Communicator& communicator);

    HostManager& hostTable() override;
    std::uint32_t nextMessageId(byte origin) override;
    int send(const byte* frame, std::size_t length, const char* host, int port) override;

private:
    Communicator& communicator;
    std::unique_ptr<HostManager> table;
};
