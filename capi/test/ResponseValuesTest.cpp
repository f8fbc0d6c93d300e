/*
 * Checks the conversions that turn a value's text into struct fields: bounded copies, numbers,
 * flags, times and encoded blocks. A Value is a pair of pointers that may lie inside a longer
 * text, so the conversions have to stop at its end. Numbers out of range are clamped or dropped
 * instead of wrapping. An empty time writes INVALID into the block that goes with it, and
 * decodeBlock leaves a block marked that way alone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "ResponseValues.h"

using namespace responsevalues;

namespace {

// Borrows the characters of s. A temporary string lives to the end of the calling expression, so
// the Value must not be kept longer.
Value valueOf(const std::string& s)
{
    return Value{s.data(), s.data() + s.size()};
}

TEST(ConvertTimestampTest, PunctuatesOnlyInsideTheText)
{
    char full[25] = "2020-01-05-07.08.09.1200";
    // Turns the dots at index 13 and 16 into colons; the one at 19 before the fraction stays.
    convertTimestamp(full);
    EXPECT_STREQ(full, "2020-01-05-07:08:09.1200");
    char shortText[25] = "2020";
    convertTimestamp(shortText);
    EXPECT_STREQ(shortText, "2020");
    // Index 7 lies behind the four characters, so a separator written there would show.
    EXPECT_EQ(shortText[7], '\0');
}

TEST(CopyTextTest, CutsToTheFieldAndTerminates)
{
    char field[193];
    std::memset(field, 'x', sizeof field);
    const std::string longName(300, 'n');
    copyText(field, valueOf(longName));
    EXPECT_EQ(std::strlen(field), 192u);
    const std::string name120(120, 'm');
    copyText(field, valueOf(name120));
    EXPECT_EQ(std::string(field), name120);
}

TEST(CopyTimestampTest, KeepsTwentyFourCharacters)
{
    char ts[25];
    // 26 characters go in; the field holds 24 and a terminator, so the fraction loses its last two
    // digits.
    copyTimestamp(ts, valueOf("2026-01-05-07.08.09.120000"));
    EXPECT_STREQ(ts, "2026-01-05-07:08:09.1200");
}

struct NumberCase {
    const char* name; // of the test case
    const char* text;
    // 0 lets the prefix choose: 0x for hex, a leading 0 for octal, otherwise decimal.
    int base;
    long long expected;
};

class ReadNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTest, LeadingNumberSaturated)
{
    const NumberCase& c = GetParam();
    const std::string text = c.text;
    EXPECT_EQ(readNumber(text.data(), text.data() + text.size(), c.base), c.expected);
}

// In base 0 the leading 0 of "08" selects octal, 8 is no octal digit, and the result is 0; base 10
// reads "012" as 12. Values beyond long long stop at its limits.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ReadNumberTest,
    ::testing::Values(NumberCase{"TrailingLetters", "12abc", 10, 12},
                      NumberCase{"LeadingBlanksAndMinus", "  -5", 10, -5}, NumberCase{"Plus", "+7", 10, 7},
                      NumberCase{"Empty", "", 10, 0}, NumberCase{"NoDigits", "abc", 10, 0},
                      NumberCase{"HexPrefix", "0x1F", 0, 31}, NumberCase{"HexPrefixCapital", "0X1f", 0, 31},
                      NumberCase{"OctalPrefix", "017", 0, 15}, NumberCase{"BadOctal", "08", 0, 0},
                      NumberCase{"HexPrefixOnly", "0x", 0, 0}, NumberCase{"HexPrefixBadDigit", "0xg", 0, 0},
                      NumberCase{"Base16", "ff", 16, 255}, NumberCase{"Base16WithPrefix", "0xff", 16, 255},
                      NumberCase{"Base10LeadingZero", "012", 10, 12},
                      NumberCase{"OverflowSaturates", "99999999999999999999999", 10, LLONG_MAX},
                      NumberCase{"Minimum", "-9223372036854775808", 10, LLONG_MIN},
                      NumberCase{"UnderflowSaturates", "-99999999999999999999999", 0, LLONG_MIN},
                      NumberCase{"HexOverflowSaturates", "0xffffffffffffffffffff", 0, LLONG_MAX}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(ReadNumberTest, StopsAtTheValueEnd)
{
    const char text[] = "1234\"";
    EXPECT_EQ(readNumber(text, text + 2, 10), 12);
    const char* stop = nullptr;
    // A null end lifts the bound, so reading goes on to the first character that is no digit,
    // which stop receives.
    EXPECT_EQ(readNumber(text, nullptr, 10, &stop), 1234);
    EXPECT_EQ(*stop, '"');
}

TEST(FieldNumberTest, ClampedToTheFieldType)
{
    EXPECT_EQ(decimalUnsigned(valueOf("-1")), 0u);
    EXPECT_EQ(decimalUnsigned(valueOf("5000000000")), UINT_MAX);
    EXPECT_EQ(decimalUnsigned(valueOf("42 mounts")), 42u);
    EXPECT_EQ(decimalInt(valueOf("99999999999")), INT_MAX);
    EXPECT_EQ(decimalInt(valueOf("-99999999999")), INT_MIN);
    EXPECT_EQ(basedInt(valueOf("0x10")), 16);
    EXPECT_EQ(basedLong(valueOf("0x7fffffffffffffff")), LONG_MAX);
    EXPECT_EQ(decimalLong(valueOf("0x10")), 0);
}

TEST(MegabytesTest, WholeMegabytesTowardZero)
{
    EXPECT_EQ(megabytes(valueOf("1048575")), 0);
    EXPECT_EQ(megabytes(valueOf("3145728")), 3);
    EXPECT_EQ(megabytes(valueOf("0x300000")), 3);
    // Division rounds toward zero; an arithmetic shift would give -2.
    EXPECT_EQ(megabytes(valueOf("-1048577")), -1);
    EXPECT_EQ(megabytes(valueOf("1099511627776000")), 1048576000L);
}

struct FlagCase {
    const char* name; // of the test case
    const char* value;
    const char* word;
    int expected;
};

class FlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagTest, BeginsWithWordAnyCase)
{
    const FlagCase& c = GetParam();
    EXPECT_EQ(flag(valueOf(c.value), c.word), c.expected);
}

// The value has to start with the word, so "Trueish" passes, but a leading blank, a shorter value
// and "unloaded" do not.
INSTANTIATE_TEST_SUITE_P(Flags, FlagTest,
                         ::testing::Values(FlagCase{"Lower", "true", "true", 1}, FlagCase{"Upper", "TRUE", "true", 1},
                                           FlagCase{"LongerWord", "Trueish", "true", 1},
                                           FlagCase{"ShorterWord", "tru", "true", 0}, FlagCase{"Empty", "", "true", 0},
                                           FlagCase{"LeadingBlank", " true", "true", 0},
                                           FlagCase{"LoadedUpper", "LOADED", "loaded", 1},
                                           FlagCase{"UnloadedIsNotLoaded", "unloaded", "loaded", 0}),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST(TrueOrOneTest, TrueAnyCaseOrExactlyOne)
{
    EXPECT_EQ(trueOrOne(valueOf("True")), 1);
    EXPECT_EQ(trueOrOne(valueOf("1")), 1);
    EXPECT_EQ(trueOrOne(valueOf("10")), 0);
    EXPECT_EQ(trueOrOne(valueOf("false")), 0);
    EXPECT_EQ(trueOrOne(valueOf("")), 0);
}

class ToTimevalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // toTimeval reads local time, so the expected seconds hold only under UTC; tzset makes the
        // C library take up the new zone.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(ToTimevalTest, ReadsServerTimestampsAsLocalTime)
{
    struct Case {
        const char* text;
        long sec;
        long usec;
    } cases[] = {
        // Only 24 characters are read: the fraction keeps its value, only
        // its last digits are lost.
        {"2020-01-05-07.08.09.120000", 1578208089, 120000}, {"2020-01-05-07.08.09.123456", 1578208089, 123400},
        {"2020-01-05 07:08:09.5", 1578208089, 500000},      {"2020-01-05T07.08.09.42", 1578208089, 420000},
        {"2020-01-05 07:08:09.000120", 1578208089, 100},    {"1970-01-01-00.00.00.0", 0, 0},
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that both fields are written even when the result is 0, as in the
        // 1970 case.
        struct timeval tv = {-1, -1};
        char marker[32] = "data";
        toTimeval(valueOf(c.text), &tv, marker);
        EXPECT_EQ(tv.tv_sec, c.sec) << c.text;
        EXPECT_EQ(tv.tv_usec, c.usec) << c.text;
        EXPECT_STREQ(marker, "data") << c.text;
    }
}

// The zero time equals that of 1970-01-01 above, so the marker is what tells a missing time from a
// real one.
TEST_F(ToTimevalTest, EmptyValueZeroesTimeAndMarksBlock)
{
    struct timeval tv = {5, 6};
    char marker[32] = "data";
    toTimeval(valueOf(""), &tv, marker);
    EXPECT_EQ(tv.tv_sec, 0);
    EXPECT_EQ(tv.tv_usec, 0);
    EXPECT_STREQ(marker, "INVALID");
    EXPECT_TRUE(isMarkedInvalid(marker));
}

TEST_F(ToTimevalTest, ExtremeFieldsDoNotOverflow)
{
    const char* texts[] = {"-2147483648-99999999999-1 1:1:1.99999999999", "99999999999999-01-01", "2020-", "garbage"};
    for (const char* text : texts) {
        struct timeval tv = {-1, -1};
        char marker[32] = "data";
        toTimeval(valueOf(text), &tv, marker);
        EXPECT_STREQ(marker, "data") << text;
    }
}

TEST(DecodeBlockTest, DecodesBoundedInputUnlessMarkedInvalid)
{
    char block[2048];
    std::memset(block, 0x11, sizeof block);
    const std::string allOnes(2000, '/');
    // Of the 2000 characters 1024 are read, and four give three bytes: 1024 / 4 * 3 = 768. Index
    // 767 is therefore the last decoded byte, and 768 must be cleared from 0x11 to 0.
    decodeBlock(valueOf(allOnes), 1024, block, sizeof block);
    EXPECT_EQ(static_cast<unsigned char>(block[767]), 0xFF);
    EXPECT_EQ(block[768], 0);

    char invalid[32];
    markInvalid(invalid);
    decodeBlock(valueOf("////"), 1024, invalid, sizeof invalid);
    EXPECT_STREQ(invalid, "INVALID");
}

// The array of 55 takes flags 0 to 54, so 55 and 64 are dropped. Numbers follow base 0, so 010
// sets flag 8, and the minus is a mere separator, so -7 sets 7. A number too long to fit is
// skipped and the 5 after it still counts.
TEST(TapeAlertTest, SetsListedFlagsInRange)
{
    struct Case {
        const char* value;
        std::vector<int> set;
    } cases[] = {
        {"3 20 64", {3, 20}}, {"3,20,64", {3, 20}}, {"'1' \\\"0x2\\\"", {1, 2}},        {"0 54 55", {0, 54}},
        {"-7", {7}},          {"010", {8}},         {"99999999999999999999999 5", {5}}, {"none", {}},
    };
    for (const auto& c : cases) {
        char flags[55];
        std::memset(flags, 0, sizeof flags);
        setTapeAlertFlags(valueOf(c.value), flags, sizeof flags);
        std::vector<int> set;
        for (int i = 0; i < 55; ++i) {
            if (flags[i] != 0)
                set.push_back(i);
        }
        EXPECT_EQ(set, c.set) << c.value;
    }
}

} // namespace
