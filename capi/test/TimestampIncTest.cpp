// One millisecond added to a time, across the boundaries of the Gregorian
// calendar, and the refusal of times that are none.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PRSD5State.h"
#include "zuldStatusRequests.h"

namespace {

struct Step {
    const char* in;
    const char* out;
};

const Step kSteps[] = {
    {"2024 05 06 07 08 09 123", "2024 05 06 07 08 09 124"}, {"2024 05 06 07 08 09 999", "2024 05 06 07 08 10 000"},
    {"2024 06 30 12 59 59 999", "2024 06 30 13 00 00 000"}, {"2024 01 31 23 59 59 999", "2024 02 01 00 00 00 000"},
    {"2024 04 30 23 59 59 999", "2024 05 01 00 00 00 000"}, {"2024 02 28 23 59 59 999", "2024 02 29 00 00 00 000"},
    {"2024 02 29 23 59 59 999", "2024 03 01 00 00 00 000"}, {"2023 02 28 23 59 59 999", "2023 03 01 00 00 00 000"},
    {"2000 02 28 23 59 59 999", "2000 02 29 00 00 00 000"}, {"2000 02 29 23 59 59 999", "2000 03 01 00 00 00 000"},
    {"2100 02 28 23 59 59 999", "2100 03 01 00 00 00 000"}, {"1900 02 28 23 59 59 999", "1900 03 01 00 00 00 000"},
    {"2024 12 31 23 59 59 999", "2025 01 01 00 00 00 000"}, {"1999 12 31 23 59 59 999", "2000 01 01 00 00 00 000"},
    {"2024 2 3 4 5 6 7", "2024 02 03 04 05 06 008"},
};

// Texts that are no time: too few numbers, and fields out of their range
// (a month outside 1 to 12 would index past the table of month lengths).
const char* const kRefused[] = {
    "",
    "2024 02 28 23 59 59",
    "2024 13 01 00 00 00 000",
    "2024 00 01 00 00 00 000",
    "2024 -1 01 00 00 00 000",
    "2023 02 29 00 00 00 000",
    "2024 02 30 00 00 00 000",
    "2024 04 31 00 00 00 000",
    "2024 01 00 00 00 00 000",
    "2024 01 01 24 00 00 000",
    "2024 01 01 00 60 00 000",
    "2024 01 01 00 00 60 000",
    "9999 12 31 23 59 59 999",
};

TEST(TimestampInc, AddsOneMillisecondWithTheCalendarsCarries)
{
    for (const Step& step : kSteps) {
        char out[32];
        std::memset(out, '#', sizeof out);
        ASSERT_EQ(zuldTimestampInc(out, step.in), 1) << step.in;
        EXPECT_EQ(std::string(out, 23), step.out) << step.in;
        // Exactly 23 bytes, no terminator.
        EXPECT_EQ(out[23], '#') << step.in;
    }
}

TEST(TimestampInc, RefusesTextThatIsNoTimeAndLeavesOutAlone)
{
    for (const char* in : kRefused) {
        char out[24] = "unchanged-unchanged-unc";
        EXPECT_EQ(zuldTimestampInc(out, in), 2) << in;
        EXPECT_STREQ(out, "unchanged-unchanged-unc") << in;
    }
}

// The same step on the server's time texts, which bound a page of cursor
// results: a refused text must not produce a bound at all.
TEST(TimestampInc, ServerTimeTexts)
{
    const Step steps[] = {
        {"2024-02-28 23:59:59.999", "2024-02-29 00:00:00.000"},
        {"2023-12-31 23:59:59.999", "2024-01-01 00:00:00.000"},
        {"2024-05-06 07:08:09.123", "2024-05-06 07:08:09.124"},
    };
    for (const Step& step : steps) {
        std::string next;
        ASSERT_TRUE(nextMillisecond(step.in, &next)) << step.in;
        EXPECT_EQ(next, step.out);
    }
    const char* const refused[] = {
        "2024-13-01 00:00:00.000", "2024-00-10 00:00:00.000",  "2024-02-30 00:00:00.000",        "2024-05-06 07:08:09",
        "2024-05-06-07:08:09.123", "2024-05-06 07:08:09.1234", "99999999999-01-01 00:00:00.000", "",
    };
    for (const char* tml : refused) {
        std::string next = "untouched";
        EXPECT_FALSE(nextMillisecond(tml, &next)) << tml;
        EXPECT_EQ(next, "untouched") << tml;
    }
}

} // namespace
