// The bytes a test expects of a frame, written field by field at their
// offsets, so that a test reads like the layout it checks.
#pragma once

#include "LM6261Message.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ExpectedFrame {
public:
    using Bytes = std::vector<std::uint8_t>;

    // numBytes + 2 zero bytes with the count and the common header: header
    // byte 0xFE, origin, destination, type, drive and message id.
    ExpectedFrame(unsigned short numBytes, std::uint8_t type, std::uint8_t origin, std::uint8_t destination,
                  std::uint8_t drive, std::uint32_t messageId)
        : bytes(numBytes + 2u, 0)
    {
        number(0, 2, numBytes);
        bytes[2] = 0xFE;
        bytes[3] = origin;
        bytes[4] = destination;
        bytes[14] = type;
        bytes[15] = drive;
        number(16, 4, messageId);
    }

    ExpectedFrame& byteAt(std::size_t offset, std::uint8_t value)
    {
        bytes.at(offset) = value;
        return *this;
    }

    // A big-endian number of `width` bytes.
    ExpectedFrame& number(std::size_t offset, std::size_t width, std::uint32_t value)
    {
        for (std::size_t i = width; i > 0; --i) {
            bytes.at(offset + i - 1) = static_cast<std::uint8_t>(value & 0xFF);
            value >>= 8;
        }
        return *this;
    }

    ExpectedFrame& raw(std::size_t offset, const Bytes& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            bytes.at(offset + i) = values[i];
        }
        return *this;
    }

    // ASCII text (NULs included) as EBCDIC.
    ExpectedFrame& ebcdic(std::size_t offset, const std::string& text) { return raw(offset, toEbcdic(text)); }

    static Bytes toEbcdic(const std::string& text)
    {
        Bytes b(text.begin(), text.end());
        LM6261Message::convertToEbcdic(b.data(), static_cast<int>(b.size()));
        return b;
    }

    // The bytes a message object would send.
    static Bytes of(const LM6261Message& m)
    {
        return Bytes(m.getDataBuffer(), m.getDataBuffer() + m.getNumBytes() + 2);
    }

    Bytes bytes;
};
