// The virtual-tape-server messages byte for byte: header, the record's
// token, command and status bytes, blank-padded EBCDIC volumes, and copies
// that run past numBytes staying inside the frame buffer.
#include "ZmfBuilders.h"
#include "MessageHeader.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t BCMD_RECORD_SIZE = 6576;

class ZmfBuildersTest : public ::testing::Test {
protected:
    ZmfBuildersTest()
    {
        for (const char* folder : {"/etc", "/var", "/var/log"}) {
            mkdir((dir.path() + folder).c_str(), 0755);
        }
        std::strcpy(library.name, "lib1");
        library.hostId = 0x05;
        command.cuid = 2;
        command.dev = 3;
        command.record = record.data();
        std::memset(command.frame, 0xAA, sizeof command.frame);
    }

    void put(std::size_t offset, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), record.begin() + offset); }
    void putText(std::size_t offset, const char* text) { std::memcpy(record.data() + offset, text, std::strlen(text)); }

    // numBytes, header byte, origin, destination, zeros, type, drive, id.
    static Bytes header(std::uint16_t numBytes, std::uint8_t type, std::uint8_t drive)
    {
        Bytes frame(numBytes + 2u, 0);
        frame[0] = static_cast<std::uint8_t>(numBytes >> 8);
        frame[1] = static_cast<std::uint8_t>(numBytes);
        frame[2] = 0xFE;
        frame[3] = 0x05;
        frame[4] = 0x02;
        frame[14] = type;
        frame[15] = drive;
        frame[16] = 0xDE;
        frame[17] = 0xAD;
        frame[18] = 0xBE;
        frame[19] = 0xEF;
        return frame;
    }

    Bytes built(std::size_t n) const
    {
        const std::uint8_t* lm = command.frame + FRAME_OFFSET;
        return Bytes(lm, lm + n);
    }

    TempDir dir;
    DaemonState state{DaemonOptions{}, DaemonPaths::under(dir.path())};
    Library library{};
    UserCommand command{};
    Bytes record = Bytes(BCMD_RECORD_SIZE, 0);
};

TEST_F(ZmfBuildersTest, BcmdOfCommandFourCarriesFourVolumesBlankPadded)
{
    put(4, {0x01, 0x02, 0x03, 0x04});
    record[8] = 4;
    putText(9, "AB");
    record[299] = 2;
    putText(300, "CD");
    record[306] = 0x77;
    putText(307, "E");
    putText(313, "F");
    putText(319, "G");
    BuildBcmd(state, library, command);
    Bytes expected = header(76, 0xA0, 0xFF);
    const Bytes body{0x01, 0x02, 0x03, 0x04, 0x04, 0x00, 0x02, 0xC1, 0xC2, 0x40, 0x40, 0x40, 0x40,
                     0xC3, 0xC4, 0x40, 0x40, 0x40, 0x40, 0x77, 0xC5, 0x40, 0x40, 0x40, 0x40, 0x40,
                     0xC6, 0x40, 0x40, 0x40, 0x40, 0x40, 0xC7, 0x40, 0x40, 0x40, 0x40, 0x40};
    std::copy(body.begin(), body.end(), expected.begin() + 22);
    EXPECT_EQ(built(78), expected);
}

TEST_F(ZmfBuildersTest, BcmdCopyBeyondNumBytesStaysInTheFrame)
{
    record[8] = 14;
    for (std::size_t i = 0; i < 206; ++i) {
        record[384 + i] = static_cast<std::uint8_t>(i + 1);
    }
    BuildBcmd(state, library, command);
    const Bytes frame = built(29 + 206 + 1);
    EXPECT_EQ(frame[29], 1);
    EXPECT_EQ(frame[29 + 205], 206);
    EXPECT_EQ(frame[29 + 206], 0) << "nothing beyond the copy";
    EXPECT_EQ(FrameNumBytes(command), 76);
}

TEST_F(ZmfBuildersTest, BdoneCarriesTokenCommandAndStatus)
{
    put(4, {0x0A, 0x0B, 0x0C, 0x0D});
    record[8] = 0x21;
    record[299] = 0x03;
    BuildBdone(state, library, command);
    Bytes expected = header(28, 0xA6, 0xFF);
    const Bytes body{0x0A, 0x0B, 0x0C, 0x0D, 0x21, 0x03};
    std::copy(body.begin(), body.end(), expected.begin() + 22);
    EXPECT_EQ(built(30), expected);
}

TEST_F(ZmfBuildersTest, BcmdAeOfCommandEightCarriesByteSix)
{
    put(0, {0x01, 0x02, 0x03, 0x04});
    record[4] = 0x38;
    record[6] = 0x09;
    record[1036] = 0x02;
    std::memset(record.data() + 1037, 0x5A, 48);
    BuildBcmdAe(state, library, command);
    Bytes expected = header(76, 0xAE, 0x03);
    const Bytes body{0x01, 0x02, 0x03, 0x04, 0x38, 0x09, 0x02};
    std::copy(body.begin(), body.end(), expected.begin() + 22);
    std::fill(expected.begin() + 29, expected.begin() + 77, 0x5A);
    EXPECT_EQ(built(78), expected);
}

TEST_F(ZmfBuildersTest, BintrNamesTheDeviceAndBothVolumes)
{
    put(4, {0x00, 0x0C});
    put(6, {0x12, 0x34});
    putText(8, "V1");
    putText(14, "V2");
    BuildBintr(state, library, command);
    Bytes expected = header(56, 0xA2, 0x03);
    const Bytes body{0x00, 0x0C, 0x12, 0x34, 0xE5, 0xF1, 0x40, 0x40, 0x40, 0x40, 0xE5, 0xF2, 0x40, 0x40, 0x40, 0x40};
    std::copy(body.begin(), body.end(), expected.begin() + 26);
    EXPECT_EQ(built(58), expected);
}

} // namespace
