// One resolved address of the server, in the system's own socket address
// form, as the address lookup hands it to the socket that connects to it.
#pragma once

#include <cstddef>
#include <cstdint>

struct AddressRecord {
    enum Kind { IPV4, IPV6, OTHER };

    Kind kind = OTHER;
    int family = 0;
    int socketType = 0;
    int protocol = 0;
    // Large enough for any socket address of either system.
    unsigned char address[128] = {};
    std::size_t addressLength = 0;
};
