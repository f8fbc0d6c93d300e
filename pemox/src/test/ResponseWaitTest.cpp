// The setting that shortens the wait for a library's answer: whole seconds
// up to the default, nothing else.
#include "ResponseWait.h"

#include "TimerList.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Checks the text parser over a table and the environment lookup with the real variable. Both
// return 0 or EINVAL and write the seconds only on success, and the lookup also hands back the
// text it found, null when the variable is not set.
struct WaitCase {
    const char* name;
    const char* text; // null: not set
    int error;
    int seconds; // when taken
};

class ResponseWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ResponseWaitTest, TakesWholeSecondsUpToTheDefaultOnly)
{
    const WaitCase& row = GetParam();
    // No accepted text gives a negative number, so -7 afterwards proves that a refused text left
    // the output alone.
    int seconds = -7;
    EXPECT_EQ(ParseResponseWait(row.text, &seconds), row.error);
    EXPECT_EQ(seconds, row.error == 0 ? row.seconds : -7);
}

// An empty text counts as not set. The limits are 1 and 240, with 0 and 241 just outside. A sign
// or a leading blank is refused although strtol would take it, and 007 is read as decimal 7.
INSTANTIATE_TEST_SUITE_P(
    Texts, ResponseWaitTest,
    ::testing::Values(WaitCase{"NotSet", nullptr, 0, RESPONSE_SECONDS}, WaitCase{"Empty", "", 0, RESPONSE_SECONDS},
                      WaitCase{"One", "1", 0, 1}, WaitCase{"Few", "3", 0, 3}, WaitCase{"LeadingZero", "007", 0, 7},
                      WaitCase{"TheDefault", "240", 0, RESPONSE_SECONDS}, WaitCase{"Zero", "0", EINVAL, 0},
                      WaitCase{"LongerThanTheDefault", "241", EINVAL, 0}, WaitCase{"Negative", "-3", EINVAL, 0},
                      WaitCase{"Signed", "+3", EINVAL, 0}, WaitCase{"LeadingBlank", " 3", EINVAL, 0},
                      WaitCase{"TrailingBlank", "3 ", EINVAL, 0}, WaitCase{"WithUnit", "3s", EINVAL, 0},
                      WaitCase{"Fraction", "2.5", EINVAL, 0}, WaitCase{"Word", "short", EINVAL, 0},
                      WaitCase{"Hexadecimal", "0x10", EINVAL, 0},
                      WaitCase{"BeyondLong", "99999999999999999999999", EINVAL, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResponseWaitSettingTest, ReadsTheEnvironmentVariable)
{
    int seconds = 0;
    const char* text = nullptr;
    ASSERT_EQ(setenv(RESPONSE_WAIT_VARIABLE, "5", 1), 0);
    EXPECT_EQ(ResponseWaitSetting(&seconds, &text), 0);
    EXPECT_EQ(seconds, 5);
    EXPECT_STREQ(text, "5");
    ASSERT_EQ(setenv(RESPONSE_WAIT_VARIABLE, "500", 1), 0);
    EXPECT_EQ(ResponseWaitSetting(&seconds, &text), EINVAL);
    // Still the 5 of the first call, since 500 is over the limit.
    EXPECT_EQ(seconds, 5);
    ASSERT_EQ(unsetenv(RESPONSE_WAIT_VARIABLE), 0);
    EXPECT_EQ(ResponseWaitSetting(&seconds, &text), 0);
    EXPECT_EQ(seconds, RESPONSE_SECONDS);
    EXPECT_EQ(text, nullptr);
}

} // namespace
