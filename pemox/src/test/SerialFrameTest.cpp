// The serial envelope byte for byte: stuffing of 0x02, 0x03 and 0xFF in the
// length, the data and the checksum, and the reader's answers to good,
// garbled, short and over-long envelopes.
#include "SerialFrame.h"

#include "TtyLine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The daemon's internal frame: start byte, big-endian numBytes, data.
Bytes internalFrame(const Bytes& data)
{
    // The size is cut to its low 16 bits, high byte first, so 0x0203 zeros give the length bytes
    // 0x02 and 0x03. Larger data would get a length that disagrees with it.
    Bytes frame{SERIAL_STX, static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

Bytes zeros(std::size_t n)
{
    return Bytes(n, 0x00);
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// SerialEncode is given no size and works from the length inside the frame, so the frame must be
// complete. Its return value is the number of bytes written, and the buffer is cut to that; a
// refused frame returns 0 and yields an empty vector.
Bytes encode(const Bytes& frame)
{
    Bytes envelope(SERIAL_ENCODED_MAX);
    envelope.resize(SerialEncode(frame.data(), envelope.data()));
    return envelope;
}

// One row of the encoder table: data is the payload without start byte and length, which
// internalFrame adds, and envelope is the full expected wire image.
struct EncodeCase {
    const char* name;
    Bytes data;
    Bytes envelope;
};

class SerialEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(SerialEncodeTest, EnvelopeIsByteExact)
{
    EXPECT_EQ(encode(internalFrame(GetParam().data)), GetParam().envelope);
}

// The checksum is the low byte of the sum of both length bytes and the data, taken before
// stuffing: 0x00 + 0x02 + 0x10 + 0x20 gives 0x32, with the length counted as 0x02 and not as 0xFF
// 0xF2. Stuffing puts 0xFF in front and sets the high four bits, so 0x02 becomes 0xFF 0xF2, 0x03
// becomes 0xFF 0xF3 and 0xFF becomes 0xFF 0xFF. The opening 0x02 and the closing 0x03 stay bare,
// which is what lets a reader find the ends.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, SerialEncodeTest,
    ::testing::Values(EncodeCase{"PlainByte", {0x41}, {0x02, 0x00, 0x01, 0x41, 0x42, 0x03}},
                      EncodeCase{"StxInDataAndEtxAsChecksum", {0x02}, {0x02, 0x00, 0x01, 0xFF, 0xF2, 0xFF, 0xF3, 0x03}},
                      EncodeCase{"EtxInData", {0x03}, {0x02, 0x00, 0x01, 0xFF, 0xF3, 0x04, 0x03}},
                      EncodeCase{"EscapeInDataChecksumWrapsToZero", {0xFF}, {0x02, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x03}},
                      EncodeCase{"EscapeAsChecksum", {0xFE}, {0x02, 0x00, 0x01, 0xFE, 0xFF, 0xFF, 0x03}},
                      EncodeCase{"StxAsLengthByte", {0x10, 0x20}, {0x02, 0x00, 0xFF, 0xF2, 0x10, 0x20, 0x32, 0x03}},
                      EncodeCase{"BothLengthBytesStuffed", zeros(0x0203),
                                 concat({{0x02, 0xFF, 0xF2, 0xFF, 0xF3}, zeros(0x0203), {0x05, 0x03}})},
                      EncodeCase{"EmptyFrame", {}, {0x02, 0x00, 0x00, 0x00, 0x03}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialEncode, FrameTooLongForTheFarSideIsNotEncoded)
{
    // One data byte above the limit is the smallest frame that must be refused.
    const Bytes frame = internalFrame(zeros(SERIAL_NUMBYTES_MAX + 1u));
    // The 0xAA fill shows whether the encoder touched the buffer before it refused: the first byte
    // would otherwise have become 0x02.
    Bytes envelope(SERIAL_ENCODED_MAX, 0xAA);
    EXPECT_EQ(SerialEncode(frame.data(), envelope.data()), 0u);
    EXPECT_EQ(envelope[0], 0xAA);
}

TEST(SerialEncode, LongestFrameFullyStuffedFitsItsBound)
{
    // 0xFF is the costliest data, two wire bytes for each. With 2106 of them the checksum is 0x08
    // + 0x3A + 0xC6, cut to 0x08, which needs no stuffing either, so the envelope has 1 + 2 + 4212
    // + 1 + 1 = 4217 bytes.
    const Bytes frame = internalFrame(Bytes(SERIAL_NUMBYTES_MAX, 0xFF));
    const Bytes envelope = encode(frame);
    // The length 0x083A needs no stuffing; every data byte does.
    EXPECT_EQ(envelope.size(), 1u + 2u + 2u * SERIAL_NUMBYTES_MAX + 1u + 1u);
    EXPECT_LE(envelope.size(), SERIAL_ENCODED_MAX);
}

// Feeds the reader from memory, one byte a call. The end of the bytes is reported as -1, which the
// reader passes on as SERIAL_READ_FAILED, so a wire that stops early plays a line that fails.
class MemorySource : public SerialByteSource {
public:
    explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
    int next(std::uint8_t* byte) override
    {
        // The position stays put at the end, so further calls keep failing and consumed() still
        // counts delivered bytes alone.
        if (at_ >= bytes_.size()) {
            return -1;
        }
        *byte = bytes_[at_++];
        return 1;
    }
    std::size_t consumed() const { return at_; }

private:
    Bytes bytes_;
    std::size_t at_ = 0;
};

// One row of the reader table. For a good envelope, result is the number of bytes stored after
// unstuffing, so it equals the size of stored and can be less than the size of wire.
struct ReadCase {
    const char* name;
    Bytes wire; // first byte included
    int result;
    Bytes stored; // checked when result > 0
};

class ReadSerialFrameTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadSerialFrameTest, ResultAndStoredBytes)
{
    const ReadCase& row = GetParam();
    // The reader takes the first byte as an argument, because its caller has already read it to
    // see what is coming. The source therefore starts at the second byte, and wire must hold at
    // least one.
    MemorySource source(Bytes(row.wire.begin() + 1, row.wire.end()));
    std::uint8_t buffer[SERIAL_READ_BUFFER] = {};
    std::size_t stored = 0;
    EXPECT_EQ(ReadSerialFrame(source, buffer, row.wire[0], &stored), row.result);
    // After an error the buffer contents are not part of the contract, so they are left unchecked.
    if (row.result > 0) {
        EXPECT_EQ(Bytes(buffer, buffer + stored), row.stored);
    }
}

// Stored bytes keep the checksum and the closing 0x03 but lose the escapes: the 8 wire bytes of
// StuffedStxAndEtx become 6. After 0xFF the low four bits of the next byte count, so 0x41 gives
// 0x01, except that 0xFF stays 0xFF. 0x06, 0x15 and 0x1A open short answers without length or
// checksum. LengthDisagreesWithBytes has a correct checksum, 0x02 + 0x41 = 0x43, so that the
// length alone is at fault. The last row must end in an error before the buffer is overrun.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, ReadSerialFrameTest,
    ::testing::Values(
        ReadCase{"Plain", {0x02, 0x00, 0x01, 0x41, 0x42, 0x03}, 6, {0x02, 0x00, 0x01, 0x41, 0x42, 0x03}},
        ReadCase{"StuffedStxAndEtx",
                 {0x02, 0x00, 0x01, 0xFF, 0xF2, 0xFF, 0xF3, 0x03},
                 6,
                 {0x02, 0x00, 0x01, 0x02, 0x03, 0x03}},
        ReadCase{"StuffedEscape", {0x02, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x03}, 6, {0x02, 0x00, 0x01, 0xFF, 0x00, 0x03}},
        ReadCase{"StuffedLength",
                 {0x02, 0x00, 0xFF, 0xF2, 0x10, 0x20, 0x32, 0x03},
                 7,
                 {0x02, 0x00, 0x02, 0x10, 0x20, 0x32, 0x03}},
        ReadCase{"OtherEscapedByteKeepsItsLowBits",
                 {0x02, 0x00, 0x01, 0xFF, 0x41, 0x02, 0x03},
                 6,
                 {0x02, 0x00, 0x01, 0x01, 0x02, 0x03}},
        ReadCase{"Ack", {0x06, 0x03}, 2, {0x06, 0x03}},
        ReadCase{"NakUncheckedUpToEtx", {0x15, 0x99, 0x03}, 3, {0x15, 0x99, 0x03}},
        ReadCase{"Snak", {0x1A, 0x03}, 2, {0x1A, 0x03}},
        ReadCase{"BadChecksum", {0x02, 0x00, 0x01, 0x41, 0x43, 0x03}, SERIAL_BAD_CHECKSUM, {}},
        ReadCase{"LengthDisagreesWithBytes", {0x02, 0x00, 0x02, 0x41, 0x43, 0x03}, SERIAL_BAD_LENGTH, {}},
        ReadCase{"EtxRightAfterStx", {0x02, 0x03}, SERIAL_BAD_LENGTH, {}},
        ReadCase{"LineEndsInTheData", {0x02, 0x00, 0x01, 0x41}, SERIAL_READ_FAILED, {}},
        ReadCase{"LineEndsAfterAnEscape", {0x02, 0x00, 0x01, 0xFF}, SERIAL_READ_FAILED, {}},
        ReadCase{"NoEtxWithin2111Bytes", concat({{0x02}, zeros(SERIAL_STORED_MAX)}), SERIAL_BAD_LENGTH, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadSerialFrame, FrameOf29BytesArrivesAs34AndPassesTheLengthCheck)
{
    // 3 bytes of start and length plus 29 of data make 32; the checksum and the closing 0x03 bring
    // the stored size to 34. Neither the length 0x1D nor the checksum 0x7A needs stuffing.
    const Bytes frame = internalFrame(Bytes(29, 0x41));
    const Bytes envelope = encode(frame);
    MemorySource source(Bytes(envelope.begin() + 1, envelope.end()));
    std::uint8_t buffer[SERIAL_READ_BUFFER] = {};
    EXPECT_EQ(ReadSerialFrame(source, buffer, envelope[0]), 34);
    // Without its last two bytes the stored envelope is again the daemon's internal frame.
    EXPECT_EQ(Bytes(buffer, buffer + 32), frame);
}

TEST(ReadSerialFrame, LongestEnvelopeIsStoredWholeAndNothingBeyondIsRead)
{
    const Bytes envelope = encode(internalFrame(Bytes(SERIAL_NUMBYTES_MAX, 0xFF)));
    Bytes wire = envelope;
    // A byte that belongs to whatever follows on the line; the reader must leave it there.
    wire.push_back(0x55);
    MemorySource source(Bytes(wire.begin() + 1, wire.end()));
    std::uint8_t buffer[SERIAL_READ_BUFFER] = {};
    EXPECT_EQ(ReadSerialFrame(source, buffer, wire[0]), static_cast<int>(SERIAL_STORED_MAX));
    // The first byte was handed over separately, so a reader that stops at the closing 0x03 has
    // taken one less than the envelope's size.
    EXPECT_EQ(source.consumed(), envelope.size() - 1);
}

TEST(ReadSerialFrame, EveryEncodedFrameReadsBackUnstuffed)
{
    // The three fixed bytes put each kind of escape in the data, while value moves the checksum
    // through all 256 results. It is 8 + value modulo 256, so 0xFA, 0xFB and 0xF7 make it 0x02,
    // 0x03 and 0xFF.
    for (int value = 0; value < 256; ++value) {
        const Bytes frame = internalFrame({static_cast<std::uint8_t>(value), 0x02, 0x03, 0xFF});
        const Bytes envelope = encode(frame);
        MemorySource source(Bytes(envelope.begin() + 1, envelope.end()));
        std::uint8_t buffer[SERIAL_READ_BUFFER] = {};
        // 3 + 4 data bytes + checksum + end byte = 9, whatever was stuffed.
        ASSERT_EQ(ReadSerialFrame(source, buffer, envelope[0]), 9) << "value " << value;
        EXPECT_EQ(Bytes(buffer, buffer + 7), frame) << "value " << value;
    }
}

// The reader on a real line: bytes as a pseudo-terminal delivers them.
TEST(ReadTtyFrame, ReadsAnEnvelopeFromALine)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios attributes;
    ASSERT_EQ(tcgetattr(slave, &attributes), 0);
    // A terminal's usual settings hold input back until a newline and take 0x03 as the interrupt
    // key. The line settings must be in force before the master writes, or the envelope would not
    // arrive as sent.
    ApplyLibraryLineSettings(attributes);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &attributes), 0);
    const Bytes envelope{0x02, 0x00, 0x01, 0xFF, 0xF2, 0xFF, 0xF3, 0x03};
    ASSERT_EQ(write(master, envelope.data(), envelope.size()), static_cast<ssize_t>(envelope.size()));
    std::uint8_t first = 0;
    // Reading the first byte separately follows the order ReadTtyFrame expects: it gets that byte
    // as an argument and reads the rest from the line.
    ASSERT_EQ(ReadTtyByte(slave, &first), 1);
    std::uint8_t buffer[SERIAL_READ_BUFFER] = {};
    EXPECT_EQ(ReadTtyFrame(slave, buffer, first), 6);
    EXPECT_EQ(Bytes(buffer, buffer + 6), (Bytes{0x02, 0x00, 0x01, 0x02, 0x03, 0x03}));
    close(master);
    close(slave);
}

} // namespace
