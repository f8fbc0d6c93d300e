// The frames a host expects in answer to a library order, built from the
// 0x31 request frame it sent, for the tests of the orders in process and
// through the daemon alike.
#pragma once

#include "EbcdicTables.h"
#include "LmTestHost.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

class OrderAnswers {
public:
    // The 48 bytes of an initial response to the request frame.
    static LmTestHost::Frame initialResponse(const LmTestHost::Frame& request, std::uint32_t id, std::uint8_t era,
                                             std::uint8_t modifier, const std::string& volser)
    {
        LmTestHost::Frame f(48, 0);
        f[1] = 46;
        f[2] = 0xFE;
        f[3] = request[3];
        f[4] = request[4];
        f[14] = 0x41;
        f[15] = request[15];
        putId(f, 16, id);
        std::copy(request.begin() + 16, request.begin() + 20, f.begin() + 20);
        f[35] = request[35];
        f[36] = era;
        f[37] = modifier;
        putVolser(f, 42, volser);
        return f;
    }

    // The 62 bytes of a mount- or demount-complete message for the request.
    static LmTestHost::Frame completion(std::uint8_t type, const LmTestHost::Frame& request, std::uint32_t id,
                                        std::uint8_t code, std::uint16_t category, const std::string& volser)
    {
        LmTestHost::Frame f(62, 0);
        f[1] = 60;
        f[2] = 0xFE;
        f[3] = request[3];
        f[4] = request[4];
        f[14] = type;
        f[15] = request[15];
        putId(f, 16, id);
        f[35] = request[35];
        f[37] = 0x1A;
        f[38] = 0x10;
        f[39] = type;
        std::copy(request.begin() + 16, request.begin() + 20, f.begin() + 40);
        f[44] = 0x40;
        f[46] = code;
        f[48] = static_cast<std::uint8_t>(category >> 8);
        f[49] = static_cast<std::uint8_t>(category);
        putVolser(f, 50, volser);
        putVolser(f, 56, volser);
        return f;
    }

private:
    static void putId(LmTestHost::Frame& f, std::size_t at, std::uint32_t id)
    {
        for (std::size_t i = 0; i < 4; ++i) {
            f[at + i] = static_cast<std::uint8_t>(id >> (24 - 8 * i));
        }
    }

    // At most six ASCII characters in EBCDIC, NULs after a shorter text.
    static void putVolser(LmTestHost::Frame& f, std::size_t at, const std::string& volser)
    {
        for (std::size_t i = 0; i < 6 && i < volser.size(); ++i) {
            f[at + i] = AsciiToEbcdic[static_cast<unsigned char>(volser[i])];
        }
    }
};
