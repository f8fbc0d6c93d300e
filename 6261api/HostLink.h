// What a request needs of the daemon around it: the host table, the next
// message id of the host it answers, and the sending of a finished answer to
// that host. The receive loop owns the one the daemon uses; a request only
// borrows it.
#pragma once

#include "HostManager.h"
#include "LmFrame.h"

#include <cstddef>
#include <cstdint>

class HostLink {
public:
    virtual ~HostLink() = default;

    // The host table as it stands now, the one the link keeps; changes
    // are written back by the table itself.
    virtual HostManager& hostTable() = 0;

    // The next message id of the host with this origin byte, persisted in
    // the host table before it is returned.
    virtual std::uint32_t nextMessageId(byte origin) = 0;
    // Sends length bytes of frame to host; the bytes sent, or -1 (traced).
    virtual int send(const byte* frame, std::size_t length, const char* host, int port) = 0;
};
