/*
 * Resolves names through getaddrinfo and opens sockets on the resulting addresses. A connection
 * needs resolve first, then open with one of its records; the two lookups differ in that resolve
 * throws on failure while addressLookup falls back to a usable text.
 */
#include "PosixNetwork.h"

#include "AddressInfo.h"
#include "AgentLog.h"
#include "DetailedException.h"
#include "POSIXSocket.h"

#include <cstring>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

using AgentLog::logMessage;

std::vector<AddressRecord> PosixNetwork::resolve(const std::string& host, const std::string& port)
{
    AddressInfo<struct addrinfo> list;
    int rc = list.lookup(host, port.c_str(), SOCK_STREAM, IPPROTO_TCP);
    if (rc != 0) {
        std::string text = gai_strerror(rc);
        logMessage("getaddrinfo returned an error: %s", text.c_str());
        throw SocketAddressLookupException(text);
    }
    return list.records(AF_INET, AF_INET6);
}

std::unique_ptr<kob::Socket> PosixNetwork::open(const AddressRecord& record)
{
    return std::make_unique<POSIXSocket>(record, clock);
}

std::string PosixNetwork::addressLookup(const std::string& host)
{
    AddressInfo<struct addrinfo> list;
    int rc = list.lookup(host, nullptr, SOCK_STREAM, IPPROTO_TCP);
    if (rc != 0) {
        logMessage("Utils::addressLookup: getaddrinfo returned an error: %s", gai_strerror(rc));
        // A failed lookup is logged but not raised: the caller gets the name it passed in, cut to
        // 1024 characters.
        return host.substr(0, 1024);
    }
    return list.numericHost(NI_NUMERICHOST | NI_NUMERICSERV, [](int code) {
        logMessage("Utils::addressLookup: getnameinfo returned an error: %s (rc=%d)", gai_strerror(code), code);
    });
}

// Takes errno values, not the WinSock numbers that socket exceptions carry.
std::string PosixErrorText::text(int code)
{
    return std::strerror(code);
}
