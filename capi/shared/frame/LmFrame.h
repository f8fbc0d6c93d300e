// Byte layout of the library-manager frame shared with the host-side daemon:
// a 2-byte big-endian count of the bytes that follow, an 18-byte header and
// a body whose layout depends on the message type. All multi-byte numbers
// are big-endian; text fields are EBCDIC.
#pragma once

#include <cstddef>
#include <cstdint>

typedef unsigned char byte;

namespace LmFrame {

constexpr std::size_t NUM_BYTES = 0;
constexpr std::size_t NUM_BYTES_SIZE = 2;
constexpr std::size_t HEADER = 2;
constexpr std::size_t ORIGIN = 3;
constexpr std::size_t DESTINATION = 4;
constexpr std::size_t FORMAT = 5;
constexpr std::size_t REQUEST_PAGE = 6;
constexpr std::size_t MAX_PAGES = 7;
constexpr std::size_t RESERVED = 8;
constexpr std::size_t RESERVED_SIZE = 5;
constexpr std::size_t PARTITION = 13;
constexpr std::size_t TYPE = 14;
constexpr std::size_t DRIVE = 15;
constexpr std::size_t MESSAGE_ID = 16;
constexpr std::size_t MESSAGE_ID_SIZE = 4;
constexpr std::size_t BODY = 20;

// A message object keeps at most this many bytes of a frame.
constexpr std::size_t CAPACITY = 2048;

constexpr byte HEADER_BYTE = 0xFE;
// Drive byte of a response that concerns no device.
constexpr byte NO_DRIVE = 0xFF;

static_assert(NUM_BYTES + NUM_BYTES_SIZE == HEADER, "the header follows the count");
static_assert(RESERVED + RESERVED_SIZE == PARTITION, "five reserved bytes before the partition");
static_assert(MESSAGE_ID + MESSAGE_ID_SIZE == BODY, "the body follows the message id");
static_assert(BODY - HEADER == 18, "the host-side daemon relies on an 18-byte header");
static_assert(CAPACITY <= 0xFFFF + NUM_BYTES_SIZE, "numBytes must be able to describe a whole frame");

// Big-endian unsigned number of 1 to 4 bytes; the caller has checked that
// the bytes lie inside its buffer.
inline std::uint32_t readBigEndian(const byte* p, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

inline void writeBigEndian(byte* p, std::size_t width, std::uint32_t value)
{
    for (std::size_t i = width; i > 0; --i) {
        p[i - 1] = static_cast<byte>(value & 0xFF);
        value >>= 8;
    }
}

} // namespace LmFrame
