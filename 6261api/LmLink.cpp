/*
 * Joins the communicator, held by reference and so required to outlive the link, with a host table
 * built on first use.
 */
#include "LmLink.h"

#include "Communicator.h"

LmLink::LmLink(Communicator& communicator) : communicator(communicator)
{
}

HostManager& LmLink::hostTable()
{
    // Read once; again only when the process was given another file.
    if (table == nullptr || table->fileName() != HostManager::processFile()) {
        // This destroys the previous table, so a reference from an earlier call must not be kept
        // across a change of file.
        table = std::make_unique<HostManager>();
    }
    return *table;
}

std::uint32_t LmLink::nextMessageId(byte origin)
{
    return hostTable().getNextMessageId(origin);
}

int LmLink::send(const byte* frame, std::size_t length, const char* host, int port)
{
    return communicator.sendResponse(frame, length, host, port);
}
