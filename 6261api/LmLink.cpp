#include "LmLink.h"

#include "Communicator.h"
#include "HostManager.h"

LmLink::LmLink(Communicator& communicator) : communicator(communicator)
{
}

std::uint32_t LmLink::nextMessageId(byte origin)
{
    // The table is read anew for every id: another process may share the
    // file, and a restart must go on from the last id handed out.
    HostManager hosts;
    return hosts.getNextMessageId(origin);
}

int LmLink::send(const byte* frame, std::size_t length, const char* host, int port)
{
    return communicator.sendResponse(frame, length, host, port);
}
