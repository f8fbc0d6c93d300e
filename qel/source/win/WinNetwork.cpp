/*
 * Starts and stops WinSock, looks up hosts and creates sockets. A successful start has to come
 * before the lookups and open, and is balanced by one stop. Records from resolve go to open, whose
 * socket still has to be connected by the caller. A failed lookup raises an exception in resolve,
 * but addressLookup logs it and falls back.
 */
#include "WinNetwork.h"

#include "AddressInfo.h"
#include "AgentLog.h"
#include "DetailedException.h"
#include "WINSocket.h"
#include "WinErrorText.h"

#include <cstring>

#include <winsock2.h>
#include <ws2tcpip.h>

using AgentLog::logMessage;

void WinNetwork::start()
{
    logMessage("Initializing WinSocket DLL");
    WSADATA data;
    int rc = WSAStartup(MAKEWORD(2, 2), &data);
    // WSAStartup returns its error directly; WSAGetLastError cannot be relied on before it has
    // succeeded.
    if (rc != 0) {
        logMessage("Utils::initializeWinSocket:WSAStartup err=%d", rc);
        throw WINSockException(WinErrorText::format(rc));
    }
    // Startup also succeeds when the library offers only a lower version, so the granted one is
    // checked, and the successful startup is undone before throwing.
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
        WSACleanup();
        throw WINSockException("invalid version of winsock.dll");
    }
}

void WinNetwork::stop()
{
    logMessage("Cleaning up WinSocket DLL");
    int rc = WSACleanup();
    if (rc != 0) {
        int error = WSAGetLastError();
        logMessage("Utils::cleanupWinSocket:WSACleanup (err=%d) %s", rc, WinErrorText::format(error).c_str());
        throw WINSockException(WinErrorText::format(error));
    }
}

std::vector<AddressRecord> WinNetwork::resolve(const std::string& host, const std::string& port)
{
    AddressInfo<struct addrinfo> list;
    int rc = list.lookup(host, port.c_str(), SOCK_STREAM, IPPROTO_TCP);
    if (rc != 0) {
        std::string text = WinErrorText::format(rc);
        logMessage("getaddrinfo returned an error: %s", text.c_str());
        throw SocketAddressLookupException(text);
    }
    return list.records(AF_INET, AF_INET6);
}

std::unique_ptr<kob::Socket> WinNetwork::open(const AddressRecord& record)
{
    return std::make_unique<WINSocket>(record, clock);
}

std::string WinNetwork::addressLookup(const std::string& host)
{
    AddressInfo<struct addrinfo> list;
    int rc = list.lookup(host, nullptr, SOCK_STREAM, IPPROTO_TCP);
    if (rc != 0) {
        logMessage("Utils::addressLookup: getaddrinfo returned an error: %s", WinErrorText::format(rc).c_str());
        // The caller gets its own host text back, cut to 1024 characters.
        return host.substr(0, 1024);
    }
    return list.numericHost(NI_NUMERICHOST | NI_NUMERICSERV, [](int code) {
        logMessage("Utils::addressLookup: getnameinfo returned an error: %s (rc=%d)",
                   WinErrorText::format(code).c_str(), code);
    });
}
