/*
 * Checks a tape label on its way from text to the bytes on the medium. Label::build makes three
 * 80-column records from a volume name and a time, and WriteLabel writes them to the tape as
 * EBCDIC blocks followed by two filemarks. TapeName decides which paths name a tape drive at all.
 * The tape is kept as an image file in a scratch folder, so the tests read that file back and
 * compare it with the text from Label::build.
 */
#include "WriteLabel.h"

#include "AgentLog.h"
#include "EbcdicTables.h"
#include "FileTape.h"
#include "TapeName.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// 2025-01-01 10:00:00 UTC.
constexpr std::int64_t newYear = 1735725600000;
// 2024-03-15 12:00:00 UTC, day 75.
constexpr std::int64_t ides = 1710504000000;

// The cast to unsigned char is needed because char may be signed: a byte such as 0xE5 would
// otherwise index the table with a negative number.
std::string ascii(const std::string& ebcdic)
{
    std::string text;
    for (char c : ebcdic) {
        text += static_cast<char>(EbcdicToAscii[static_cast<unsigned char>(c)]);
    }
    return text;
}

// The raw image of drive 0, opened as binary so that no byte is changed on the way in.
std::string image(const ScratchDir& dir)
{
    std::ifstream in(dir.file(FileTape::imageName(0)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AgentLog::openLog(true, logs.file("kob"), 0);
        // Only drive 0 gets an image, which MissingDriveFails relies on. Its old text also lets
        // the exact size checks show that a label replaces what was there.
        tapes.write(FileTape::imageName(0), "old contents of the tape");
    }
    void TearDown() override { AgentLog::closeLog(); }
    std::string log() const { return readFileText(logs.file("kob.log")); }

    ScratchDir logs;
    ScratchDir tapes;
    FileTape tape{tapes.path()};
};

TEST(Label, RecordsOfTheTemplate)
{
    std::string label = Label::build("ABC123", newYear);
    ASSERT_EQ(label.size(), Label::LENGTH);
    EXPECT_EQ(label.substr(0, 80), "VOL1ABC123" + std::string(70, ' '));
    // The date starts at column 41, counted from 0 (4 + 27 + 4 + 6). It is a 0, two digits of the
    // year and three of the day in the year, so 2025-01-01 gives 025001. For 2024-03-15 the day is
    // 31 + 29 + 15 = 75, which gives 024075.
    EXPECT_EQ(label.substr(80, 80), "HDR1" + std::string(27, ' ') + "0001" + std::string(6, ' ') + "025001 " + "99365" +
                                        "0000000" + "QUVA" + std::string(16, ' '));
    EXPECT_EQ(label.substr(160, 80), "HDR2U2621400000 0" + std::string(63, ' '));
    EXPECT_EQ(Label::build("ABC123", ides).substr(80 + 41, 6), "024075");
}

TEST(Label, OnlyTheFirstSixCharactersOfTheVolume)
{
    // The serial has the six columns 4 to 9. A longer name is cut, so it can't push the rest of
    // the record to the right.
    EXPECT_EQ(Label::build("ABC12345", newYear).substr(4, 6), "ABC123");
}

TEST(Label, LabelsDifferOnlyInSerialAndDate)
{
    std::string a = Label::build("AAA111", newYear);
    std::string b = Label::build("BBB222", ides);
    for (std::size_t i = 0; i < Label::LENGTH; ++i) {
        // Columns 4 to 9 are the serial in the first record, and 80 + 41 to 80 + 46 the date in
        // the second. Both inputs differ between the two labels, so any other column that depended
        // on them would show up here.
        bool serial = i >= 4 && i < 10;
        bool date = i >= 80 + 41 && i < 80 + 47;
        if (!serial && !date) {
            EXPECT_EQ(a[i], b[i]) << "column " << i;
        }
    }
}

TEST_F(LabelTest, ThreeBlocksAndTwoFilemarksInEbcdic)
{
    ASSERT_TRUE(WriteLabel(tape, "\\\\.\\Tape0", "ABC123", newYear));
    std::string img = image(tapes);
    // In the image a block is a 4-byte length and its 80 bytes, and a filemark is 4 bytes: 3 * 84
    // + 2 * 4 = 260.
    ASSERT_EQ(img.size(), 3 * (4 + 80) + 2 * 4);
    std::string expected = Label::build("ABC123", newYear);
    for (int b = 0; b < 3; ++b) {
        std::size_t at = static_cast<std::size_t>(b) * 84;
        // The length 80 is 0x50, lowest byte first. The count 4 has to be given because the string
        // would otherwise end at the first zero byte.
        EXPECT_EQ(img.substr(at, 4), std::string("\x50\0\0\0", 4));
        EXPECT_EQ(ascii(img.substr(at + 4, 80)), expected.substr(static_cast<std::size_t>(b) * 80, 80));
    }
    // The blocks end at 3 * 84 = 252. Both filemarks follow there, four 0xFF bytes each, with none
    // between the blocks.
    EXPECT_EQ(img.substr(252), std::string(8, '\xff'));
    // EBCDIC on the tape: "V" is 0xE5.
    EXPECT_EQ(static_cast<unsigned char>(img[4]), 0xE5);
    std::string text = log();
    for (const char* line :
         {"|WriteLabel:Device \\\\.\\Tape0 opened successfully\n", "|WriteLabel:Tape \\\\.\\Tape0 rewinded\n",
          "|WriteLabel:Blocksize set to variable\n", "|WriteLabel:Block 1 written\n", "|WriteLabel:Block 3 written\n",
          "|WriteLabel:Label ABC123 written successfully to device \\\\.\\Tape0\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST_F(LabelTest, ForwardSlashesNameTheSameTape)
{
    EXPECT_TRUE(WriteLabel(tape, "//./tape0", "ABC123", newYear));
    // 260 bytes is the size of a complete label, so the image of drive 0 was written under this
    // spelling too.
    EXPECT_EQ(image(tapes).size(), 260u);
}

// A path the server hands back that is no tape device is never opened, so
// nothing is written there.
TEST_F(LabelTest, PathThatIsNoTapeIsRefused)
{
    std::string target = tapes.file("victim");
    tapes.write("victim", "keep me");
    EXPECT_FALSE(WriteLabel(tape, target, "ABC123", newYear));
    EXPECT_EQ(readFileText(target), "keep me");
    // The file does exist, so error 2, "file not found" on Windows, comes from refusing the path
    // and not from looking for the file.
    EXPECT_NE(log().find("|WriteLabel:Error opening device " + target + ":2\n"), std::string::npos);
}

TEST_F(LabelTest, MissingDriveFails)
{
    EXPECT_FALSE(WriteLabel(tape, "\\\\.\\Tape7", "ABC123", newYear));
    EXPECT_NE(log().find("|WriteLabel:Error opening device \\\\.\\Tape7:"), std::string::npos);
}

struct NameCase {
    const char* name;
    const char* device;
    int number;
};

class TapeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(TapeNames, Number)
{
    EXPECT_EQ(TapeName::tapeNumber(GetParam().device), GetParam().number);
}

// A tape name is two slashes, a dot, a slash and "tape" in upper or lower case, then a number up
// to the end of the text. Either kind of slash will do, even mixed. Anything else gives -1,
// including a name without digits, text after the number and four digits.
const NameCase nameCases[] = {
    {"Backslashes", "\\\\.\\Tape0", 0},
    {"ForwardSlashes", "//./tape12", 12},
    {"Mixed", "\\/.\\TAPE3", 3},
    {"NoNumber", "\\\\.\\Tape", -1},
    {"FilePath", "/tmp/tape0", -1},
    {"DriveLetter", "C:\\tape0", -1},
    {"OtherDevice", "\\\\.\\PhysicalDrive0", -1},
    {"TrailingText", "\\\\.\\Tape0\\x", -1},
    {"TooManyDigits", "\\\\.\\Tape1234", -1},
    {"Empty", "", -1},
};

// The case name becomes part of the test name, so names must be unique and may hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Devices, TapeNames, ::testing::ValuesIn(nameCases),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

} // namespace
