/*
 * Pins down the exact text and values of the shared helpers: result lines, sense lines, hex dump,
 * Base64, hex digits and tape labels. The printing helpers write to standard output, so their
 * tests run them inside captured() and compare the returned string. Label tests build their blocks
 * with ebcdic(), which uses the AsciiToEbcdic table. Expected strings are compared character by
 * character, so a change in spacing shows up here.
 */
#include "commonUtil.h"

#include "EbcdicTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Runs print and returns what it wrote to standard output. gtest allows one capture at a time, so
// print must not start another.
std::string captured(const std::function<void()>& print)
{
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

// The leading newline separates a result from progress text that may still be open on the current
// line.
TEST(CommonUtil, ResultLinesStartOnALineOfTheirOwn)
{
    EXPECT_EQ(captured([] { printSuccess(); }), "\nSuccess:\n");
    EXPECT_EQ(captured([] { printDriveSenseData("cAAA"); }), "\nDriveSenseData: cAAA\n");
    EXPECT_EQ(captured([] { printSerialError("RC1 "); }), "\nSerialnumber Check Error: RC1 \n");
    EXPECT_EQ(captured([] { printSystemError(16, "Device busy"); }), "\nSystem Error: 16 Device busy\n");
}

TEST(CommonUtil, InquiryLines)
{
    EXPECT_EQ(captured([] { print_inquiry_data("ABC     ", "MODEL", "SN1", "1.0"); }),
              "\tManufacturer................ABC     \n\tMachine Type and Model......MODEL\n"
              "\tSerial Number...............SN1\n\tDevice Specific.(FW)........1.0\n");
}

// In fixed-format sense data the additional code is byte 12 and its qualifier byte 13. Thirteen
// bytes end at index 12, so the qualifier is missing and no "Sense key" line follows.
TEST(CommonUtil, SenseShorterThanTheKeyFieldsPrintsTheBytesOnly)
{
    const unsigned char sense[13] = {0x70, 0, 0x05};
    EXPECT_EQ(captured([&] { printSenseError(sense, sizeof sense); }),
              "\nSCSI Sense Error: 0x70 0x00 0x05 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 \n");
}

// The bytes run from 0x41 to 0x54, so the text column reads as letters. Bytes 1 and 2 are replaced
// by 0x00 and 0x90 to show that both low and high unprintable values become dots. The second row
// holds 20 - 16 = 4 bytes and is padded so that its text column stays aligned.
TEST(CommonUtil, HexDumpOf20Bytes)
{
    unsigned char data[20];
    for (int i = 0; i < 20; ++i) {
        data[i] = static_cast<unsigned char>(0x41 + i);
    }
    data[1] = 0x00;
    data[2] = 0x90;
    char title[] = "Log Sense";
    EXPECT_EQ(captured([&] { dump_bytes(data, sizeof data, title); }),
              "\nLog Sense,  Length 20\n\n"
              "            0 1  2 3  4 5  6 7  8 9  A B  C D  E F   0123456789ABCDEF\n"
              "    0000 - 4100 9044 4546 4748 494A 4B4C 4D4E 4F50  [A..DEFGHIJKLMNOP]\n"
              "    0010 - 5152 5354                                [QRST            ]\n"
              "\n");
}

// A null title falls back to "Data", and with length 0 only the heading is printed.
TEST(CommonUtil, HexDumpWithoutTitleOrData)
{
    EXPECT_EQ(captured([] { dump_bytes(nullptr, 0, nullptr); }),
              "\nData,  Length 0\n\n"
              "            0 1  2 3  4 5  6 7  8 9  A B  C D  E F   0123456789ABCDEF\n\n");
}

// 260 bytes make sixteen full rows, the last at 0x00F0, and one row of four bytes at 0x0100. There
// must be no empty row after it.
TEST(CommonUtil, HexDumpOffsetsRunOnAcrossBlocks)
{
    std::vector<unsigned char> data(260, 0x20);
    const std::string out = captured([&] { dump_bytes(data.data(), data.size(), nullptr); });
    EXPECT_NE(out.find("    00F0 - "), std::string::npos);
    EXPECT_NE(out.find("    0100 - 2020 2020                                [                ]\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("    0110"), std::string::npos);
}

// 128 bytes are 42 groups of three plus two bytes, so the text has 43 * 4 = 172 characters. The
// last group starts at 42 * 4 = 168 and ends in a single "=".
TEST(CommonUtil, Base64OfASenseBuffer)
{
    std::vector<char> sense(128, 0);
    sense[0] = 0x70;
    const std::string text = base64Encode(sense.data(), static_cast<int>(sense.size()));
    EXPECT_EQ(text.size(), 172u);
    EXPECT_EQ(text.substr(0, 4), "cAAA");
    EXPECT_EQ(text.substr(168), "AAA=");
    char abc[] = "abc";
    EXPECT_EQ(base64Encode(abc, 3), "YWJj");
    EXPECT_EQ(base64Encode(abc, 0), "");
}

// Small values keep their leading zero. The array has a third element for the terminator, which
// the string comparison relies on.
TEST(CommonUtil, HtocWritesTwoUpperCaseDigits)
{
    char s[3] = "xy";
    htoc(s, 0xA5);
    EXPECT_EQ(std::string(s), "A5");
    htoc(s, 0x0F);
    EXPECT_EQ(std::string(s), "0F");
}

// Encodes text into a block of exactly size bytes: longer text is cut, shorter text is followed by
// zeros. The cast keeps the table index from going negative where char is signed.
std::vector<unsigned char> ebcdic(const std::string& text, std::size_t size)
{
    std::vector<unsigned char> out(size, 0);
    for (std::size_t i = 0; i < text.size() && i < size; ++i) {
        out[i] = AsciiToEbcdic[static_cast<unsigned char>(text[i])];
    }
    return out;
}

// The size is separate from the block so that a row can announce fewer bytes than it holds, as
// NineBytes does.
struct LabelCase {
    const char* name;
    std::vector<unsigned char> block;
    unsigned long size;
    std::string verdict;
};

std::ostream& operator<<(std::ostream& os, const LabelCase& c)
{
    return os << c.name;
}

class LabelVerdict : public testing::TestWithParam<LabelCase> {};

// Works on a copy because GetParam() returns a const reference, whose block could not be passed as
// writable.
TEST_P(LabelVerdict, Prints)
{
    LabelCase c = GetParam();
    EXPECT_EQ(captured([&] { printQelLabel(c.block.data(), c.size); }), c.verdict);
}

// A label needs four bytes of "VOL1" and six of volume name, so 10 bytes suffice and 9 are too
// short even when the block behind them is valid. The same characters in ASCII are rejected.
INSTANTIATE_TEST_SUITE_P(
    CommonUtil, LabelVerdict,
    testing::Values(
        LabelCase{"StandardLabel", ebcdic("VOL1A00001", 256), 256, "Found QEL label: A00001\n"},
        LabelCase{"TenBytesSuffice", ebcdic("VOL1XY1234", 10), 10, "Found QEL label: XY1234\n"},
        LabelCase{"ZeroBlock", std::vector<unsigned char>(256, 0), 256, "No QEL label: Wrong label type.\n"},
        LabelCase{"AsciiLabelIsNoLabel", std::vector<unsigned char>{'V', 'O', 'L', '1', 'A', '0', '0', '0', '0', '1'},
                  10, "No QEL label: Wrong label type.\n"},
        LabelCase{"HeaderLabel", ebcdic("HDR1A00001", 80), 80, "No QEL label: Wrong label type.\n"},
        LabelCase{"NineBytes", ebcdic("VOL1A00001", 256), 9, "No QEL label: Too short.\n"}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The label sits at offset 40 and the check byte 0x81 at offset 30. Pattern 0x80 is fully
// contained in 0x81, so the label is converted; pattern 0x82 shares just one bit with it (0x81 &
// 0x82 = 0x80), so the bytes stay as they are. Check offset -1 means no check byte and no
// conversion.
TEST(CommonUtil, LoadedLabelIsEbcdicOnlyWhenTheCheckByteCarriesThePattern)
{
    std::vector<unsigned char> sense(128, 0);
    const std::vector<unsigned char> label = ebcdic("A00001", 6);
    std::copy(label.begin(), label.end(), sense.begin() + 40);
    sense[30] = 0x81;
    EXPECT_EQ(loadedCartridgeLabel(sense.data(), 40, 30, 0x80), "A00001");
    EXPECT_EQ(loadedCartridgeLabel(sense.data(), 40, 30, 0x82), std::string(label.begin(), label.end()));
    EXPECT_EQ(loadedCartridgeLabel(sense.data(), 40, -1, 0x80), std::string(label.begin(), label.end()));
    sense[42] = 0;
    EXPECT_EQ(loadedCartridgeLabel(sense.data(), 40, -1, 0xFF).size(), 2u) << "a zero byte ends a plain label";
}

// A loaded label may be longer than the wanted one but must begin with it. The highest label
// offset is 122 because six bytes from there end exactly at 128; the check offset has the same
// upper limit, with -1 allowed for none.
TEST(CommonUtil, LabelChecks)
{
    EXPECT_TRUE(isLoadedLabel("A00001", "A00001"));
    EXPECT_TRUE(isLoadedLabel("A00001EXTRA", "A00001"));
    EXPECT_FALSE(isLoadedLabel("A0000", "A00001"));
    EXPECT_FALSE(isLoadedLabel("B00001", "A00001"));
    EXPECT_TRUE(labelOffsetsValid(0, -1));
    EXPECT_TRUE(labelOffsetsValid(122, 122));
    EXPECT_FALSE(labelOffsetsValid(123, 0));
    EXPECT_FALSE(labelOffsetsValid(-1, 0));
    EXPECT_FALSE(labelOffsetsValid(0, -2));
    EXPECT_FALSE(labelOffsetsValid(0, 123));
}

} // namespace
