#include "PosixNetwork.h"

#include "AgentLog.h"
#include "DetailedException.h"
#include "POSIXSocket.h"

#include <cstring>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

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

std::vector<AddressRecord> PosixNetwork::resolve(const std::string& host, const std::string& port)
{
    AddressList list;
    int rc = lookup(host, port.c_str(), list);
    if (rc != 0) {
        const char* text = gai_strerror(rc);
        logMessage("getaddrinfo returned an error: %s", text);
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

std::unique_ptr<kob::Socket> PosixNetwork::open(const AddressRecord& record)
{
    return std::make_unique<POSIXSocket>(record, clock);
}

std::string PosixNetwork::addressLookup(const std::string& host)
{
    AddressList list;
    int rc = lookup(host, nullptr, list);
    if (rc != 0) {
        logMessage("Utils::addressLookup: getaddrinfo returned an error: %s", gai_strerror(rc));
        return host.substr(0, 1024);
    }
    char numeric[1025] = "";
    for (struct addrinfo* a = list.first; a != nullptr; a = a->ai_next) {
        rc = getnameinfo(a->ai_addr, a->ai_addrlen, numeric, sizeof numeric, nullptr, 0,
                         NI_NUMERICHOST | NI_NUMERICSERV);
        if (rc == 0) {
            break;
        }
        numeric[0] = '\0';
        logMessage("Utils::addressLookup: getnameinfo returned an error: %s (rc=%d)", gai_strerror(rc), rc);
    }
    return numeric;
}

std::string PosixErrorText::text(int code)
{
    return std::strerror(code);
}
