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

// Size of the zeroed buffer behind command.record. Test offsets go up to 5772 + 700 = 6472, so a
// smaller buffer would be overrun by the unchecked copies.
constexpr std::size_t BCMD_RECORD_SIZE = 6576;

// Fixture that hands the builders a zeroed record and a frame full of 0xAA, so a test sets only
// the record bytes it is about and compares the rest of the frame with zeros.
class ZmfBuildersTest : public ::testing::Test {
protected:
    ZmfBuildersTest()
    {
        // mkdir makes one level at a time, so /var has to come before /var/log.
        for (const char* folder : {"/etc", "/var", "/var/log"}) {
            mkdir((dir.path() + folder).c_str(), 0755);
        }
        std::strcpy(library.name, "lib1");
        // These three values come back in the expected header: host 5 at frame[3], cuid 2 at
        // frame[4], and dev 3 at frame[15] for those types that name a drive instead of 0xFF.
        library.hostId = 0x05;
        command.cuid = 2;
        command.dev = 3;
        // The pointer stays good because the tests write into the vector in place; resizing or
        // reassigning record would leave it dangling.
        command.record = record.data();
        // A byte the builder leaves alone keeps 0xAA and fails the comparison, so expected zeros
        // prove that the frame was cleared.
        std::memset(command.frame, 0xAA, sizeof command.frame);
    }

    // Nothing checks the range: offset plus length must stay within BCMD_RECORD_SIZE.
    void put(std::size_t offset, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), record.begin() + offset); }
    // Leaves out the terminator. The field's remaining bytes are zero already, and those are what
    // the padded layouts turn into blanks.
    void putText(std::size_t offset, const char* text) { std::memcpy(record.data() + offset, text, std::strlen(text)); }

    // numBytes, header byte, origin, destination, zeros, type, drive, id.
    static Bytes header(std::uint16_t numBytes, std::uint8_t type, std::uint8_t drive)
    {
        // The count leaves out its own two bytes, hence numBytes + 2: a count of 76 belongs to a
        // frame of 78 bytes.
        Bytes frame(numBytes + 2u, 0);
        // High byte first: 896 is 0x0380 and goes out as 0x03, 0x80.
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

    // Takes n bytes from where the message starts in the frame buffer. n may be larger than the
    // message, which is how tests look at bytes behind its end.
    Bytes built(std::size_t n) const
    {
        const std::uint8_t* lm = command.frame + FRAME_OFFSET;
        return Bytes(lm, lm + n);
    }

    // Must stay ahead of state, whose paths are built from dir.path() while the members are
    // initialised in order of declaration.
    TempDir dir;
    DaemonState state{DaemonOptions{}, DaemonPaths::under(dir.path())};
    Library library{};
    UserCommand command{};
    Bytes record = Bytes(BCMD_RECORD_SIZE, 0);
};

// The token moves from record[4] to frame[22], the command to 26 and the status from record[299]
// to 28, with a zero left at 27. Volumes follow from 29, six bytes each, with the single byte 0x77
// at 41 between the second and the third.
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

// Command 14 copies 206 bytes from record[384] to frame[29], so the copy ends at frame[234], 157
// bytes behind the 78 that a count of 76 covers. The count must not grow with it.
TEST_F(ZmfBuildersTest, BcmdCopyBeyondNumBytesStaysInTheFrame)
{
    record[8] = 14;
    // The values 1 to 206 fit a byte and are never zero, so the first and last byte copied can be
    // told from cleared ones.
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

// Here the status follows the command directly, at frame[27]; there is no zero byte between them
// as in the Bcmd layout.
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

// This record has its token at 0 instead of 4. Bytes 4, 6 and 1036 become frame[26] to frame[28],
// and 0x38 is sent whole.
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
    // 48 bytes fill frame[29] to frame[76]; frame[77], the last of the message, stays zero.
    std::fill(expected.begin() + 29, expected.begin() + 77, 0x5A);
    EXPECT_EQ(built(78), expected);
}

// The record's 16 bytes from 4 on land at frame[26], so frame[22] to frame[25] stay zero. Both
// volumes are converted and padded to six: "V1" becomes E5 F1 and four times 40.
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

// The response and the two queries: one row per layout, each the whole sent
// frame byte for byte.
struct ZmfFrameCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* label;
    void (*build)(DaemonState&, Library&, UserCommand&);
    std::uint16_t numBytes;
    std::uint8_t type;
    std::uint8_t drive;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It receives
    // the zeroed record.
    void (*fill)(Bytes& record);
    // Receives a frame that already has its header and two more zero bytes at the end; it adds
    // only what differs from zero.
    void (*expect)(Bytes& frame);
};

// Copies without the terminator and without conversion; it is meant for the record's side, while
// expected frames spell out the EBCDIC bytes.
void text(Bytes& to, std::size_t at, const char* chars)
{
    std::memcpy(to.data() + at, chars, std::strlen(chars));
}

void bytes(Bytes& to, std::size_t at, const Bytes& from)
{
    std::copy(from.begin(), from.end(), to.begin() + at);
}

// 0x40 is the EBCDIC blank.
void blanks(Bytes& to, std::size_t at, std::size_t n)
{
    std::fill(to.begin() + at, to.begin() + at + n, 0x40);
}

// Token 01020304, command or response kind at 8, status 2 at 299.
void responseRecord(Bytes& record, std::uint8_t kind)
{
    bytes(record, 4, {0x01, 0x02, 0x03, 0x04});
    record[8] = kind;
    record[299] = 0x02;
}

// Fills frame[22] to frame[27]. The next two bytes stay zero, and what depends on the kind starts
// at frame[30].
void responseHead(Bytes& frame, std::uint8_t kind)
{
    bytes(frame, 22, {0x01, 0x02, 0x03, 0x04, kind, 0x02});
}

const ZmfFrameCase ZMF_FRAME_CASES[] = {
    {"BresponseOfTwoVolumesPadsTheListWithBlanks", BuildBresponse, 896, 0xA8, 0xFF,
     [](Bytes& r) {
         // Kind 16 is a count at record[592] and a list at 596 whose entries take eight bytes: six
         // of volume, which are converted, and two copied as they are. Entry i goes to frame[34 +
         // 8 * i].
         responseRecord(r, 16);
         bytes(r, 592, {0x02, 0x00, 0x00, 0x00});
         text(r, 596, "AB");
         bytes(r, 602, {0x11, 0x22});
         text(r, 604, "C");
         bytes(r, 610, {0x33, 0x44});
         bytes(r, 612, {0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0x55, 0x66}); // beyond the count: not sent
     },
     [](Bytes& f) {
         responseHead(f, 16);
         bytes(f, 30, {0x02, 0x00, 0x00, 0x00});
         bytes(f, 34, {0xC1, 0xC2, 0x40, 0x40, 0x40, 0x40, 0x11, 0x22});
         bytes(f, 42, {0xC3, 0x40, 0x40, 0x40, 0x40, 0x40, 0x33, 0x44});
         // Entries past the count still get a blank volume, but their last two bytes stay zero.
         for (std::size_t i = 2; i < 100; ++i) {
             blanks(f, 34 + 8 * i, 6);
         }
     }},
    {"BresponseCountAboveTheListStopsAtItsEnd", BuildBresponse, 896, 0xA8, 0xFF,
     [](Bytes& r) {
         responseRecord(r, 16);
         // 1000, low byte first. The count is sent unchanged although the list ends after 100
         // entries.
         bytes(r, 592, {0xE8, 0x03, 0x00, 0x00});
         text(r, 596 + 8 * 99, "Z");
         bytes(r, 602 + 8 * 99, {0x55, 0x66});
         // Entry 100 would land at frame[834], which is expected to stay zero.
         text(r, 596 + 8 * 100, "Y");
     },
     [](Bytes& f) {
         responseHead(f, 16);
         bytes(f, 30, {0xE8, 0x03, 0x00, 0x00});
         for (std::size_t i = 0; i < 100; ++i) {
             blanks(f, 34 + 8 * i, 6);
         }
         bytes(f, 34 + 8 * 99, {0xE9, 0x40, 0x40, 0x40, 0x40, 0x40, 0x55, 0x66});
     }},
    {"BresponseOfKind17CarriesVolumeAndText", BuildBresponse, 896, 0xA8, 0xFF,
     [](Bytes& r) {
         // The 88 bytes from record[1524] go to frame[30]: six of volume, 22 copied unchanged and
         // 60 of text. Setting 0x7E and 0x7F at both ends of the middle part shows that it is not
         // converted.
         responseRecord(r, 17);
         text(r, 1524, "VOL1");
         r[1530] = 0x7E;
         r[1551] = 0x7F;
         text(r, 1552, "TEXT");
         r[1612] = 0x01; // past the 88 bytes
     },
     [](Bytes& f) {
         responseHead(f, 17);
         bytes(f, 30, {0xE5, 0xD6, 0xD3, 0xF1, 0x40, 0x40, 0x7E});
         f[57] = 0x7F;
         bytes(f, 58, {0xE3, 0xC5, 0xE7, 0xE3});
         // Four letters and 56 blanks make up the 60 bytes of text, which end at frame[117].
         blanks(f, 62, 56);
     }},
    {"BresponseOfKind18TakesItsOwnOffsets", BuildBresponse, 896, 0xA8, 0xFF,
     [](Bytes& r) {
         // Same frame layout as kind 17, but read from record[1436], with the text 28 bytes
         // further on at 1464.
         responseRecord(r, 18);
         text(r, 1436, "V");
         text(r, 1464, "T");
     },
     [](Bytes& f) {
         responseHead(f, 18);
         f[30] = 0xE5;
         blanks(f, 31, 5);
         f[58] = 0xE3;
         blanks(f, 59, 59);
     }},
    {"BresponseOfKind33ConvertsItsVolumes", BuildBresponse, 896, 0xA8, 0xFF,
     [](Bytes& r) {
         // 868 bytes from record[2464] go to frame[30]. Within them 16 entries of 16 bytes start
         // at record[2552], which is frame[118].
         responseRecord(r, 33);
         r[2464] = 0x99;
         text(r, 2484, "ABC");
         text(r, 2552 + 16 * 15, "X");
         // Six bytes into the first entry. The zeros before it become blanks and do not end the
         // conversion, so "Y" still arrives at frame[124].
         text(r, 2558, "Y");
         r[2464 + 867] = 0x98;
     },
     [](Bytes& f) {
         responseHead(f, 33);
         f[30] = 0x99;
         // This field is converted but not padded: its zeros stay zeros.
         bytes(f, 50, {0xC1, 0xC2, 0xC3, 0x00, 0x00, 0x00});
         for (std::size_t i = 0; i < 16; ++i) {
             // Only the first 12 bytes of an entry are blanked; its last four keep the record's
             // zeros.
             blanks(f, 118 + 16 * i, 12);
         }
         f[118 + 16 * 15] = 0xE7;
         f[124] = 0xE8;
         f[30 + 867] = 0x98; // the last byte on the wire
     }},
    {"BresponseOfKind35CopiesSixBytes", BuildBresponse, 896, 0xA8, 0xFF,
     [](Bytes& r) {
         responseRecord(r, 35);
         // The seventh byte is there to show that the copy stops: frame[36] has to stay zero.
         bytes(r, 3468, {1, 2, 3, 4, 5, 6, 7});
     },
     [](Bytes& f) {
         responseHead(f, 35);
         bytes(f, 30, {1, 2, 3, 4, 5, 6});
     }},
    {"BresponseOfKind42PadsItsShortFields", BuildBresponse, 896, 0xA8, 0xFF,
     [](Bytes& r) {
         // Two padded fields of six and four bytes lie between single bytes. 0x08 at record[4137]
         // must arrive at frame[41], right after the second field's blanks.
         responseRecord(r, 42);
         r[4126] = 0x07;
         text(r, 4127, "A");
         text(r, 4133, "BC");
         r[4137] = 0x08;
     },
     [](Bytes& f) {
         responseHead(f, 42);
         bytes(f, 30, {0x07, 0xC1, 0x40, 0x40, 0x40, 0x40, 0x40, 0xC2, 0xC3, 0x40, 0x40, 0x08});
     }},
    {"BresponseOfKind57ConvertsEightNames", BuildBresponse, 896, 0xA8, 0xFF,
     [](Bytes& r) {
         // Eight blocks of 100 bytes begin at record[5772] and go to frame[32]. Only the first 32
         // bytes of a block are text, so 0x02 behind the first name is sent as it is; "Z" starts
         // block 7 at frame[732].
         responseRecord(r, 57);
         r[5770] = 0x01;
         text(r, 5772, "NAME");
         text(r, 5772 + 700, "Z");
         r[5772 + 32] = 0x02;
     },
     [](Bytes& f) {
         responseHead(f, 57);
         f[30] = 0x01;
         for (std::size_t i = 0; i < 8; ++i) {
             blanks(f, 32 + 100 * i, 32);
         }
         bytes(f, 32, {0xD5, 0xC1, 0xD4, 0xC5});
         f[732] = 0xE9;
         f[64] = 0x02;
     }},
    {"BresponseOfUnknownKindEndsAfterTheStatus", BuildBresponse, 896, 0xA8, 0xFF,
     [](Bytes& r) {
         responseRecord(r, 99);
         // Set so that a copy from these places would show up; the frame must hold zeros after the
         // status.
         r[30] = 0x01;
         r[1612] = 0x01;
     },
     [](Bytes& f) { responseHead(f, 99); }},
    {"BcmdAaOfKindZeroPadsItsVolume", BuildBcmdAa, 96, 0xAA, 0x03,
     [](Bytes& r) {
         // The kind goes from record[4] to frame[22], and 70 bytes from record[6] go to frame[26].
         // The last of them is record[75] at frame[95]; frame[96] must not show 0x7D.
         r[4] = 0;
         text(r, 6, "VOL");
         r[12] = 0x7F;
         r[75] = 0x7E;
         r[76] = 0x7D; // past the 70 bytes
     },
     [](Bytes& f) {
         f[22] = 0;
         bytes(f, 26, {0xE5, 0xD6, 0xD3, 0x40, 0x40, 0x40, 0x7F});
         f[95] = 0x7E;
     }},
    {"BcmdAaOfKindSevenCarriesByteSixAndItsText", BuildBcmdAa, 96, 0xAA, 0x03,
     [](Bytes& r) {
         r[4] = 7;
         r[6] = 0x09;
         text(r, 7, "ab");
         // The text from record[7] moves 19 places, to frame[26], but this byte moves 20 as it
         // does for kind zero.
         r[37] = 0x7F;
     },
     [](Bytes& f) {
         f[22] = 7;
         f[23] = 0x09;
         bytes(f, 26, {0x81, 0x82}); // not padded: the rest of the 30 stay 0x00
         f[57] = 0x7F;
     }},
    {"BcmdAaOfKindElevenPadsThirtyTwo", BuildBcmdAa, 96, 0xAA, 0x03,
     [](Bytes& r) {
         // The padded field is 32 bytes long here: one letter and 31 blanks, up to frame[57].
         r[4] = 11;
         text(r, 6, "N");
     },
     [](Bytes& f) {
         f[22] = 11;
         f[26] = 0xD5;
         blanks(f, 27, 31);
     }},
    {"BcmdAcOfKindTwoCarriesTwentyVolumes", BuildBcmdAc, 400, 0xAC, 0x03,
     [](Bytes& r) {
         // Twenty volumes of six bytes fill record[6] to record[125]. The bytes from 126 on follow
         // unconverted, 20 places further along in the frame.
         r[4] = 2;
         text(r, 6, "V1");
         text(r, 6 + 6 * 19, "V2");
         r[126] = 0x01;
         r[381] = 0x02;
     },
     [](Bytes& f) {
         f[22] = 2;
         // Has to come before the two volumes, which it would otherwise wipe out.
         blanks(f, 26, 120);
         bytes(f, 26, {0xE5, 0xF1});
         bytes(f, 26 + 6 * 19, {0xE5, 0xF2});
         f[146] = 0x01;
         f[401] = 0x02; // the last byte on the wire
     }},
    {"BcmdAcOfKindThreeShiftsTheParametersByOne", BuildBcmdAc, 400, 0xAC, 0x03,
     [](Bytes& r) {
         r[4] = 3;
         r[6] = 0x44;
         bytes(r, 7, {0x01, 0x02});
         // One record byte is expected twice: counted from record[7] it lands at 400, counted from
         // record[6] at 401.
         r[381] = 0x03;
     },
     [](Bytes& f) {
         f[22] = 3;
         f[23] = 0x44;
         bytes(f, 26, {0x01, 0x02});
         f[400] = 0x03; // the shifted copy
        f[401] = 0x03; // the first copy's last byte, left standing
     }},
    {"BcmdAcOfKindFivePadsEight", BuildBcmdAc, 400, 0xAC, 0x03,
     [](Bytes& r) {
         // Eight bytes are padded, so record[14] is the first one copied as it is, to frame[34].
         r[4] = 5;
         text(r, 6, "DEV");
         r[14] = 0x05;
     },
     [](Bytes& f) {
         f[22] = 5;
         bytes(f, 26, {0xC4, 0xC5, 0xE5, 0x40, 0x40, 0x40, 0x40, 0x40, 0x05});
     }},
};

// Adds only the parameter to the fixture, so each row starts with a fresh zeroed record and a 0xAA
// frame.
class ZmfFrameTest : public ZmfBuildersTest, public ::testing::WithParamInterface<ZmfFrameCase> {};

TEST_P(ZmfFrameTest, FrameIsBuiltByteForByte)
{
    const ZmfFrameCase& row = GetParam();
    row.fill(record);
    row.build(state, library, command);
    // Two bytes past the frame show what copies beyond numBytes left.
    Bytes expected = header(row.numBytes, row.type, row.drive);
    // With the 0xAA fill, zeros here also show that clearing reaches past the message.
    expected.resize(expected.size() + 2, 0);
    row.expect(expected);
    EXPECT_EQ(built(expected.size()), expected);
    EXPECT_EQ(FrameNumBytes(command), row.numBytes);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ZmfFrameTest, ::testing::ValuesIn(ZMF_FRAME_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
