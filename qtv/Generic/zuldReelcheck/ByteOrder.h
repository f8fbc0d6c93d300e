// Big-endian fields of CDBs, sense data and device pages.
#pragma once

#include <cstddef>
#include <cstdint>

inline void putBigEndian(unsigned char* at, std::size_t width, std::uint64_t value)
{
    for (std::size_t i = 0; i < width; ++i) {
        at[width - 1 - i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// Bytes beyond the eighth push the first ones out of the result.
inline std::uint64_t getBigEndian(const unsigned char* at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = (value << 8) | at[i];
    }
    return value;
}
