// Completion-code texts, error texts, the daemon's EBCDIC pair and its byte
// helpers, and the ERA event codes.
#include "CodeTables.h"
#include "DaemonEbcdic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Rows for the parameterised test below. The name becomes the suffix of the generated test's name,
// so it has to be unique within the suite and made of letters, digits or underscores.
struct CompletionCase {
    const char* name;
    int code;
    const char* expected;
};

class CompletionCodeTextTest : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(CompletionCodeTextTest, FormatsCodeAndText)
{
    // The expected text is a plain char pointer, so this compares characters only as long as the
    // function returns a string class; two char pointers would be compared by address.
    EXPECT_EQ(CompletionCodeText(GetParam().code), GetParam().expected);
}

// The rows pin three outcomes. Codes with a text print number and text; 19, 25 and 48 lie within
// the table but print the undefined text after their number; -1 and 49 lie outside it and lose the
// number. The accepted range is thus 0 to 48, and a new code at 49 would move that edge.
INSTANTIATE_TEST_SUITE_P(
    Codes, CompletionCodeTextTest,
    ::testing::Values(CompletionCase{"NoError", 0, "cc - 0 Complete - No error."},
                      CompletionCase{"Demount", 18, "cc - 18 Demount Complete Signaled Before Execution."},
                      CompletionCase{"FirstUndefined", 19, "cc - 19 Undefined completion code."},
                      CompletionCase{"Undefined25", 25, "cc - 25 Undefined completion code."},
                      CompletionCase{"NotConfigured", 32, "cc - 32 Error - QOTR is not configured."},
                      CompletionCase{"IoFailed", 38, "cc - 38 Error - I/O failed."},
                      CompletionCase{"Offline", 46, "cc - 46 Error - Library is Offline to Host."},
                      CompletionCase{"StillLoaded", 47, "cc - 47 Error - Volume is still loaded in drive."},
                      CompletionCase{"TimedOut", 48, "cc - 48 Undefined completion code."},
                      CompletionCase{"NoCompletionCode", -1, "cc - Undefined Completion Code"},
                      CompletionCase{"BeyondTable", 49, "cc - Undefined Completion Code"}),
    [](const auto& info) { return std::string(info.param.name); });

// The blank after the full stop belongs to the table entry, so trimming the texts would break
// this. The entry is read straight from the table, without the "cc - 40" prefix.
TEST(CompletionCodeTexts, NotificationPortTextEndsWithABlank)
{
    EXPECT_STREQ(CompletionCodeTexts[40], "Error - Device is not notification-port QOTR. ");
}

struct ErrnoCase {
    const char* name;
    int value;
    const char* expected;
};

class ErrnoTextTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoTextTest, GivesTheText)
{
    EXPECT_EQ(ErrnoText(GetParam().value), GetParam().expected);
}

// The numbers and texts are those of Linux. For values the system has no text for, the result is
// "Error" and the signed number, not the C library's own wording for unknown errors: 4242 gives
// "Error 4242" and -3 gives "Error -3".
INSTANTIATE_TEST_SUITE_P(Values, ErrnoTextTest,
                         ::testing::Values(ErrnoCase{"SystemText", 2, "No such file or directory"},
                                           ErrnoCase{"TimedOut", 110, "Connection timed out"},
                                           ErrnoCase{"Refused", 111, "Connection refused"},
                                           ErrnoCase{"BeyondTheSystem", 4242, "Error 4242"},
                                           ErrnoCase{"Negative", -3, "Error -3"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EraCase {
    const char* name;
    int era;
    int expected;
};

class EraEventCodeTest : public ::testing::TestWithParam<EraCase> {};

TEST_P(EraEventCodeTest, MapsTheRange)
{
    EXPECT_EQ(EraEventCode(GetParam().era), GetParam().expected);
}

// Within 0x60 to 0x88 the result is the distance from 0x60, so 0x6A gives 10 and 0x88 gives 40.
// Neighbours on both sides share the catch-all 41. Just the low byte counts: 0x1360 is treated as
// 0x60 and gives 0.
INSTANTIATE_TEST_SUITE_P(Eras, EraEventCodeTest,
                         ::testing::Values(EraCase{"First", 0x60, 0}, EraCase{"Last", 0x88, 40},
                                           EraCase{"Middle", 0x6A, 10}, EraCase{"Below", 0x5F, 41},
                                           EraCase{"Above", 0x89, 41}, EraCase{"HighBitsIgnored", 0x1360, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The by-value parameter is the working copy, and it is passed as both source and destination.
// Tests using this helper therefore also exercise conversion in place, which works only if a byte
// is read before its slot is overwritten. The length is explicit, so zero bytes are converted too.
std::vector<unsigned char> toEbcdic(std::vector<unsigned char> bytes)
{
    AsciiToEbcdicCopy(bytes.data(), bytes.data(), bytes.size());
    return bytes;
}

std::vector<unsigned char> toAscii(std::vector<unsigned char> bytes)
{
    EbcdicToAsciiCopy(bytes.data(), bytes.data(), bytes.size());
    return bytes;
}

TEST(DaemonEbcdic, AsciiLettersAndDigits)
{
    // The parentheses around the expected vector keep the preprocessor from splitting the macro
    // arguments at the commas inside the braces.
    EXPECT_EQ(toEbcdic({0x41, 0x42, 0x31}), (std::vector<unsigned char>{0xC1, 0xC2, 0xF1}));
}

// The top bit of the input makes no difference: 0xC1 is looked up like 0x41, the letter A, and so
// gives 0xC1 again. The streamed index tells which pair differs when the loop fails.
TEST(DaemonEbcdic, UpperHalfRepeatsLowerHalf)
{
    for (int byte = 0; byte < 0x80; ++byte) {
        EXPECT_EQ(AsciiToEbcdicPrintable[byte], AsciiToEbcdicPrintable[byte + 0x80]) << byte;
    }
    EXPECT_EQ(toEbcdic({0xC1}), (std::vector<unsigned char>{0xC1}));
}

// Input and output match by position. Some controls have real targets, such as 0x0A to the EBCDIC
// newline 0x15, while 0x1F and 0x7F collapse to zero. Both 0x05 and '~' land on 0x5F, so the
// mapping loses information.
TEST(DaemonEbcdic, ControlsAndTheExceptions)
{
    EXPECT_EQ(toEbcdic({0x00, 0x05, 0x0A, 0x17, 0x1F, 0x7F, '^', '~', ' '}),
              (std::vector<unsigned char>{0x00, 0x5F, 0x15, 0x4A, 0x00, 0x00, 0xBE, 0x5F, 0x40}));
}

TEST(DaemonEbcdic, EbcdicToAscii)
{
    // Bytes without a printable counterpart, here 0x00 and 0xFF, become dots.
    EXPECT_EQ(toAscii({0xC1, 0xC2, 0xF1, 0x00, 0xFF}), (std::vector<unsigned char>{0x41, 0x42, 0x31, '.', '.'}));
    // The output is not confined to 7-bit ASCII: 0x4A, 0x8C and 0xAE give bytes above 0x7F. Both
    // 0x6A and 0xFA give '|'.
    EXPECT_EQ(toAscii({0x4A, 0x69, 0x6A, 0xFA, 0x8C, 0xAE}),
              (std::vector<unsigned char>{0x9B, ' ', '|', '|', 0xF3, 0xF2}));
}

TEST(DaemonEbcdic, TablesAreNotInverses)
{
    // '~' goes to 0x5F, which comes back as '^'.
    EXPECT_EQ(EbcdicToAsciiPrintable[AsciiToEbcdicPrintable[static_cast<unsigned char>('~')]], '^');
}

// Covers separate buffers, as the helpers above pass one buffer twice. Nothing terminates the
// destination, so its bytes are checked singly.
TEST(DaemonEbcdic, CopyIntoAnotherBuffer)
{
    const unsigned char source[] = {0xC8, 0xC9};
    unsigned char destination[2] = {};
    EbcdicToAsciiCopy(source, destination, sizeof source);
    EXPECT_EQ(destination[0], 'H');
    EXPECT_EQ(destination[1], 'I');
}

TEST(DaemonEbcdic, StringInPlaceStopsAtNul)
{
    // The casts are needed because a constant such as 0xC8 does not fit a signed char and would be
    // rejected inside braces. The last byte sits behind the terminator as a sentinel: it would
    // turn into 'A' if the conversion ran on.
    char text[] = {static_cast<char>(0xC8), static_cast<char>(0x89), '\0', static_cast<char>(0xC1)};
    EbcdicToAsciiString(text);
    EXPECT_STREQ(text, "Hi");
    EXPECT_EQ(static_cast<unsigned char>(text[3]), 0xC1);
}

TEST(DaemonEbcdic, MaskUnprintable)
{
    // The literal is split because a hex escape takes in all hex digits that follow: "\x01c" would
    // be the single byte 0x1C instead of 0x01 and the letter c.
    char text[] = "a\tb\x01"
                  "c\x7f";
    MaskUnprintable(text);
    EXPECT_STREQ(text, "a.b.c.");
}

struct PadCase {
    const char* name;
    std::string field; // width = its size
    std::string expected;
};

class BlankPadTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(BlankPadTest, PadsFromTheFirstNul)
{
    // The parameter is const, so the padding works on a copy. Its size is the field width, and the
    // string must keep that size.
    std::string field = GetParam().field;
    BlankPad(&field[0], field.size());
    EXPECT_EQ(field, GetParam().expected);
}

// Fields with embedded NULs are built with an explicit length, since construction from a char
// pointer would stop at the first NUL and shrink the width. Padding overwrites everything from the
// first NUL on, including the leftover "xyzw". A full field has no NUL, so the width alone has to
// stop the scan.
INSTANTIATE_TEST_SUITE_P(Fields, BlankPadTest,
                         ::testing::Values(PadCase{"TwoLetters", std::string("AB\0\0\0\0", 6), "AB    "},
                                           PadCase{"Full", "ABCDEF", "ABCDEF"},
                                           PadCase{"GarbageAfterNul", std::string("A\0xyzw", 6), "A     "},
                                           PadCase{"Empty", std::string("\0\0\0", 3), "   "}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
