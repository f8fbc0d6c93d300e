// The envelope of a frame on a serial library line: STX, big-endian length,
// the frame, an additive checksum and ETX, with 0x02, 0x03 and 0xFF stuffed;
// and the two-byte acknowledgements.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t SERIAL_STX = 0x02;
constexpr std::uint8_t SERIAL_ETX = 0x03;
constexpr std::uint8_t SERIAL_ESCAPE = 0xFF;
constexpr std::uint8_t SERIAL_ACK = 0x06;
constexpr std::uint8_t SERIAL_NAK = 0x15;
constexpr std::uint8_t SERIAL_SNAK = 0x1A;
constexpr std::size_t SERIAL_ACK_BYTES = 2;

// The most bytes a received envelope may hold once unstuffed, and the
// buffer that holds them.
constexpr std::size_t SERIAL_STORED_MAX = 2111;
constexpr std::size_t SERIAL_READ_BUFFER = SERIAL_STORED_MAX + 1;
// STX, two length bytes, checksum and ETX around the frame.
constexpr std::size_t SERIAL_ENVELOPE_BYTES = 5;
// The longest frame an envelope may carry, so the far side can store it.
constexpr std::uint16_t SERIAL_NUMBYTES_MAX = SERIAL_STORED_MAX - SERIAL_ENVELOPE_BYTES;
// Every length, data and checksum byte stuffed.
constexpr std::size_t SERIAL_ENCODED_MAX = 2 + 2 * (SERIAL_NUMBYTES_MAX + 3u);

// Results of reading an envelope besides its stored length.
constexpr int SERIAL_READ_FAILED = -1;
constexpr int SERIAL_BAD_CHECKSUM = -2;
constexpr int SERIAL_BAD_LENGTH = -3;

// frame: the daemon's internal frame (a start byte, 2-byte big-endian
// numBytes, numBytes frame bytes). Writes the envelope to output (room for
// SERIAL_ENCODED_MAX) and returns its length; 0 when numBytes is above
// SERIAL_NUMBYTES_MAX (nothing written).
std::size_t SerialEncode(const std::uint8_t* frame, std::uint8_t* output);

// Where the reader takes its bytes from: 1 with *byte, -1 when none came.
class SerialByteSource {
public:
    virtual ~SerialByteSource() = default;
    virtual int next(std::uint8_t* byte) = 0;
};

// Reads one envelope or acknowledgement whose first byte was already read,
// unstuffing into buffer (SERIAL_READ_BUFFER bytes). Returns the number of
// bytes stored (first byte to ETX) or SERIAL_READ_FAILED, SERIAL_BAD_CHECKSUM,
// SERIAL_BAD_LENGTH; *stored (when given) is the count stored in any case.
int ReadSerialFrame(SerialByteSource& source, std::uint8_t* buffer, std::uint8_t first, std::size_t* stored = nullptr);
// ReadSerialFrame on a descriptor, each byte within 3 s.
int ReadTtyFrame(int fd, std::uint8_t* buffer, std::uint8_t first, std::size_t* stored = nullptr);
bool IsSerialAcknowledgement(std::uint8_t byte);
