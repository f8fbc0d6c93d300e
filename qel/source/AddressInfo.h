// getaddrinfo and getnameinfo as both systems give them: the same names and
// fields, declared in each system's own headers. The including back end
// instantiates these with its struct addrinfo, so the calls resolve there.
#pragma once

#include "AddressRecord.h"

#include <cstring>
#include <string>
#include <vector>

template <class AddrInfo>
class AddressInfo {
public:
    AddressInfo() = default;
    ~AddressInfo()
    {
        if (first != nullptr) {
            freeaddrinfo(first);
        }
    }
    AddressInfo(const AddressInfo&) = delete;
    AddressInfo& operator=(const AddressInfo&) = delete;

    // Stream records over TCP of any family; getaddrinfo's result code.
    int lookup(const std::string& host, const char* port, int streamType, int tcp)
    {
        AddrInfo hints;
        std::memset(&hints, 0, sizeof hints);
        hints.ai_socktype = streamType;
        hints.ai_protocol = tcp;
        return getaddrinfo(host.c_str(), port, &hints, &first);
    }

    std::vector<AddressRecord> records(int inet, int inet6) const
    {
        std::vector<AddressRecord> list;
        for (const AddrInfo* a = first; a != nullptr; a = a->ai_next) {
            AddressRecord r;
            r.kind = a->ai_family == inet    ? AddressRecord::IPV4
                     : a->ai_family == inet6 ? AddressRecord::IPV6
                                             : AddressRecord::OTHER;
            r.family = a->ai_family;
            r.socketType = a->ai_socktype;
            r.protocol = a->ai_protocol;
            if (static_cast<std::size_t>(a->ai_addrlen) > sizeof r.address) {
                r.kind = AddressRecord::OTHER;
            } else {
                std::memcpy(r.address, a->ai_addr, static_cast<std::size_t>(a->ai_addrlen));
                r.addressLength = static_cast<std::size_t>(a->ai_addrlen);
            }
            list.push_back(r);
        }
        return list;
    }

    // The first record that converts to a numeric host text; failure(rc)
    // is called for each one that does not. Empty when none converts.
    template <class Failure>
    std::string numericHost(int flags, Failure failure) const
    {
        char numeric[1025] = "";
        for (const AddrInfo* a = first; a != nullptr; a = a->ai_next) {
            int rc = getnameinfo(a->ai_addr, a->ai_addrlen, numeric, sizeof numeric, nullptr, 0, flags);
            if (rc == 0) {
                return numeric;
            }
            failure(rc);
        }
        return "";
    }

private:
    AddrInfo* first = nullptr;
};
