#include "LmLink.h"

#include "Communicator.h"

LmLink::LmLink(Communicator& communicator) : communicator(communicator)
{
}

HostManager LmLink::hostTable()
{
    // The table is read anew for every request: another process may share
    // the file, and a restart must go on from the last id handed out.
    return HostManager();
}

std::uint32_t LmLink::nextMessageId(byte origin)
{
    return hostTable().getNextMessageId(origin);
}

int LmLink::send(const byte* frame, std::size_t length, const char* host, int port)
{
    return communicator.sendResponse(frame, length, host, port);
}
