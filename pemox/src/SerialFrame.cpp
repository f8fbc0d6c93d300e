/*
 * Turns internal frames into stuffed envelopes and reads envelopes back from a byte source.
 * Encoding replaces the start byte with STX, stuffs length, data and checksum, and leaves only the
 * framing STX and ETX plain; decoding relies on this to take an unescaped ETX as the end. The
 * checksum is summed over unstuffed bytes on both sides, so it is tested after unstuffing.
 */
#include "SerialFrame.h"

#include "TtyLine.h"

namespace {

bool needsStuffing(std::uint8_t byte)
{
    return byte == SERIAL_STX || byte == SERIAL_ETX || byte == SERIAL_ESCAPE;
}

class EnvelopeWriter {
public:
    explicit EnvelopeWriter(std::uint8_t* output) : output_(output) {}
    void plain(std::uint8_t byte) { output_[length_++] = byte; }
    void stuffed(std::uint8_t byte)
    {
        if (needsStuffing(byte)) {
            output_[length_++] = SERIAL_ESCAPE;
            // 0x02 goes out as FF F2 and 0x03 as FF F3, so neither control value appears inside
            // the envelope; 0xFF becomes FF FF.
            output_[length_++] = static_cast<std::uint8_t>(byte | 0xF0);
        } else {
            output_[length_++] = byte;
        }
    }
    std::size_t length() const { return length_; }

private:
    std::uint8_t* output_;
    std::size_t length_ = 0;
};

class DescriptorSource : public SerialByteSource {
public:
    explicit DescriptorSource(int fd) : fd_(fd) {}
    int next(std::uint8_t* byte) override { return ReadTtyByte(fd_, byte); }

private:
    int fd_;
};

// An envelope read to its ETX: the checksum is the byte before ETX and
// covers the length and data; the length counts the data alone.
int checkEnvelope(const std::uint8_t* buffer, std::size_t count)
{
    // Keeps count - 2 from wrapping and both length bytes within what was stored.
    if (count < SERIAL_ENVELOPE_BYTES) {
        return SERIAL_BAD_LENGTH;
    }
    // For the stored bytes 02 00 01 02 03 03, count is 6 and the checksum sits at index 4; 00 + 01
    // + 02 gives 03, and the length 1 equals 6 - 5.
    const std::size_t checksumAt = count - 2;
    unsigned sum = 0;
    for (std::size_t i = 1; i < checksumAt; ++i) {
        sum += buffer[i];
    }
    if ((sum & 0xFF) != buffer[checksumAt]) {
        return SERIAL_BAD_CHECKSUM;
    }
    const std::size_t length = (static_cast<std::size_t>(buffer[1]) << 8) | buffer[2];
    if (length != count - SERIAL_ENVELOPE_BYTES) {
        return SERIAL_BAD_LENGTH;
    }
    return static_cast<int>(count);
}

} // namespace

std::size_t SerialEncode(const std::uint8_t* frame, std::uint8_t* output)
{
    const std::uint16_t numBytes = static_cast<std::uint16_t>((frame[1] << 8) | frame[2]);
    if (numBytes > SERIAL_NUMBYTES_MAX) {
        return 0;
    }
    EnvelopeWriter writer(output);
    writer.plain(SERIAL_STX);
    unsigned sum = 0;
    // Index 0 is the frame's own start byte, already replaced by STX; the two length bytes and the
    // data end at 3 + numBytes.
    for (std::size_t i = 1; i < 3u + numBytes; ++i) {
        writer.stuffed(frame[i]);
        sum += frame[i];
    }
    writer.stuffed(static_cast<std::uint8_t>(sum));
    writer.plain(SERIAL_ETX);
    return writer.length();
}

int ReadSerialFrame(SerialByteSource& source, std::uint8_t* buffer, std::uint8_t first, std::size_t* stored)
{
    std::size_t count = 0;
    buffer[count++] = first;
    int result = 0;
    for (;;) {
        std::uint8_t byte;
        if (source.next(&byte) != 1) {
            result = SERIAL_READ_FAILED;
            break;
        }
        const bool escaped = byte == SERIAL_ESCAPE;
        if (escaped) {
            if (source.next(&byte) != 1) {
                result = SERIAL_READ_FAILED;
                break;
            }
            // The low four bits restore the value, F2 to 02; FF after FF is the byte itself and
            // must not be masked to 0F.
            if (byte != SERIAL_ESCAPE) {
                byte &= 0x0F;
            }
        }
        if (count >= SERIAL_STORED_MAX) {
            result = SERIAL_BAD_LENGTH;
            break;
        }
        buffer[count++] = byte;
        // An escaped 03 is data or checksum; only a plain one ends the frame.
        if (!escaped && byte == SERIAL_ETX) {
            break;
        }
    }
    if (stored != nullptr) {
        *stored = count;
    }
    if (result != 0) {
        return result;
    }
    // An acknowledgement is read to its ETX without checks.
    if (first != SERIAL_STX) {
        return static_cast<int>(count);
    }
    return checkEnvelope(buffer, count);
}

int ReadTtyFrame(int fd, std::uint8_t* buffer, std::uint8_t first, std::size_t* stored)
{
    DescriptorSource source(fd);
    return ReadSerialFrame(source, buffer, first, stored);
}

bool IsSerialAcknowledgement(std::uint8_t byte)
{
    return byte == SERIAL_ACK || byte == SERIAL_NAK || byte == SERIAL_SNAK;
}
