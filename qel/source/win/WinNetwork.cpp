#include "WinNetwork.h"

#include "AgentLog.h"
#include "DetailedException.h"
#include "WINSocket.h"
#include "WinErrorText.h"

#include <cstring>

#include <winsock2.h>
#include <ws2tcpip.h>

using AgentLog::logMessage;

namespace {

struct AddressList {
    struct addrinfo* first = nullptr;
    ~AddressList()
    {
        if (first != nullptr) {
            freeaddrinfo(first);
        }
    }
};

int lookup(const std::string& host, const char* port, AddressList& list)
{
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    return getaddrinfo(host.c_str(), port, &hints, &list.first);
}

} // namespace

void WinNetwork::start()
{
    logMessage("Initializing WinSocket DLL");
    WSADATA data;
    int rc = WSAStartup(MAKEWORD(2, 2), &data);
    if (rc != 0) {
        logMessage("Utils::initializeWinSocket:WSAStartup err=%d", rc);
        throw WINSockException(WinErrorText::format(rc));
    }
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
    AddressList list;
    int rc = lookup(host, port.c_str(), list);
    if (rc != 0) {
        std::string text = WinErrorText::format(rc);
        logMessage("getaddrinfo returned an error: %s", text.c_str());
        throw SocketAddressLookupException(text);
    }
    std::vector<AddressRecord> records;
    for (struct addrinfo* a = list.first; a != nullptr; a = a->ai_next) {
        AddressRecord r;
        r.kind = a->ai_family == AF_INET    ? AddressRecord::IPV4
                 : a->ai_family == AF_INET6 ? AddressRecord::IPV6
                                            : AddressRecord::OTHER;
        r.family = a->ai_family;
        r.socketType = a->ai_socktype;
        r.protocol = a->ai_protocol;
        if (a->ai_addrlen > sizeof r.address) {
            r.kind = AddressRecord::OTHER;
        } else {
            std::memcpy(r.address, a->ai_addr, a->ai_addrlen);
            r.addressLength = a->ai_addrlen;
        }
        records.push_back(r);
    }
    return records;
}

std::unique_ptr<kob::Socket> WinNetwork::open(const AddressRecord& record)
{
    return std::make_unique<WINSocket>(record, clock);
}

std::string WinNetwork::addressLookup(const std::string& host)
{
    AddressList list;
    int rc = lookup(host, nullptr, list);
    if (rc != 0) {
        logMessage("Utils::addressLookup: getaddrinfo returned an error: %s", WinErrorText::format(rc).c_str());
        return host.substr(0, 1024);
    }
    char numeric[1025] = "";
    for (struct addrinfo* a = list.first; a != nullptr; a = a->ai_next) {
        rc = getnameinfo(a->ai_addr, static_cast<socklen_t>(a->ai_addrlen), numeric, sizeof numeric, nullptr, 0,
                         NI_NUMERICHOST | NI_NUMERICSERV);
        if (rc == 0) {
            break;
        }
        numeric[0] = '\0';
        logMessage("Utils::addressLookup: getnameinfo returned an error: %s (rc=%d)", WinErrorText::format(rc).c_str(),
                   rc);
    }
    return numeric;
}
