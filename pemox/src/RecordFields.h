// Fields of the client's request records and of frames, read and written
// by offset: records in the byte order the client wrote them, frames
// big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline std::uint16_t RecordU16(const std::uint8_t* record, std::size_t offset)
{
    std::uint16_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

inline std::uint32_t RecordU32(const std::uint8_t* record, std::size_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

inline void PutBigEndian16(std::uint8_t* frame, std::size_t offset, std::uint16_t value)
{
    frame[offset] = static_cast<std::uint8_t>(value >> 8);
    frame[offset + 1] = static_cast<std::uint8_t>(value);
}

inline void PutBigEndian32(std::uint8_t* frame, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        frame[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}
