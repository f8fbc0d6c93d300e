/*
 * Checks the parts of the exchange that give their result without a server: task ids, retry
 * intervals, the check of values, the hello text, time limits and refused input. The static
 * functions are called directly, some of them from tables. The other tests build a TestAgent over
 * NoNetwork, which throws on resolve and open, and use its fake clock and recording sleeper to
 * compare deadlines and sleeps exactly without waiting.
 */
#include "ServerExchange.h"

#include "KOB.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

namespace {

struct TaskIdCase {
    const char* name;
    std::int64_t millis;
    const char* id;
};

class TaskIdTable : public ::testing::TestWithParam<TaskIdCase> {};

TEST_P(TaskIdTable, Formats)
{
    EXPECT_EQ(ServerExchange::formatTaskId(GetParam().millis), GetParam().id);
}

// 2025-01-02 09:05:03 UTC is 1735808703 seconds.
const TaskIdCase taskIdCases[] = {
    {"MillisecondsWithoutLeadingZeros", 1735808703007, "202501020905037"},
    {"ZeroMilliseconds", 1735808703000, "202501020905030"},
    {"ThreeDigits", 1735808703999, "20250102090503999"},
};

INSTANTIATE_TEST_SUITE_P(Times, TaskIdTable, ::testing::ValuesIn(taskIdCases),
                         [](const ::testing::TestParamInfo<TaskIdCase>& info) { return info.param.name; });

struct IntervalCase {
    const char* name;
    int given;
    int defaultSeconds;
    std::int64_t expiry;
    std::int64_t now;
    int interval;
};

class IntervalTable : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalTable, Computes)
{
    const IntervalCase& c = GetParam();
    EXPECT_EQ(ServerExchange::retryInterval(c.given, c.defaultSeconds, c.expiry, c.now), c.interval);
}

// A given interval of 0 takes the default, and an expiry of 0 means no deadline. Otherwise the
// sleep is cut to the time left plus one: expiry 1005 at 1000 turns 20 into 6 but leaves 3 alone.
// With expiry 990 the sum would be -9, and the result is the minimum of 1.
const IntervalCase intervalCases[] = {
    {"DefaultWithoutDeadline", 0, 20, 0, 1000, 20}, {"GivenWithoutDeadline", 7, 20, 0, 1000, 7},
    {"CutToTimeLeftPlusOne", 0, 20, 1005, 1000, 6}, {"ShorterThanTimeLeft", 3, 20, 1005, 1000, 3},
    {"DeadlinePassed", 0, 20, 990, 1000, 1},        {"AtLeastOne", 0, 0, 0, 1000, 1},
};

INSTANTIATE_TEST_SUITE_P(Sleeps, IntervalTable, ::testing::ValuesIn(intervalCases),
                         [](const ::testing::TestParamInfo<IntervalCase>& info) { return info.param.name; });

TEST(ServerExchange, SafeValues)
{
    EXPECT_TRUE(ServerExchange::isSafeValue("VOL001 with blanks"));
    // These characters have a meaning in the command text: a quote ends a value, a backslash
    // escapes, a semicolon closes the statement.
    EXPECT_FALSE(ServerExchange::isSafeValue("a\"b"));
    EXPECT_FALSE(ServerExchange::isSafeValue("a\\b"));
    EXPECT_FALSE(ServerExchange::isSafeValue("a;b"));
}

TEST(ServerExchange, HelloOfTheSettings)
{
    NoNetwork network;
    TestAgent a(network);
    KobOptions& o = a.kob.options();
    EXPECT_EQ(*a.kob.exchange().buildHello(), "hello client[\"\"] instance[\"\"] language[\"mmp\"] version[\"1.0\"] "
                                              "password[\"\"] clientversion[\"1.3.2.10\"];");
    o.client = "app";
    o.instance = "ai";
    o.language = "de";
    o.version = "2.0";
    o.password = "pw";
    EXPECT_EQ(*a.kob.exchange().buildHello(), "hello client[\"app\"] instance[\"ai\"] language[\"de\"] "
                                              "version[\"2.0\"] password[\"pw\"] clientversion[\"1.3.2.10\"];");
    // A quote inside a value is not escaped; buildHello() gives no text at all.
    o.password = "p\"w";
    EXPECT_FALSE(a.kob.exchange().buildHello());
}

TEST(ServerExchange, TaskIdAndTimeLimitFromTheClock)
{
    NoNetwork network;
    TestAgent a(network);
    a.clock.millis = 1735808703007;
    EXPECT_EQ(a.kob.exchange().makeTaskId(), "202501020905037");
    // The id is not only returned but also kept in the agent.
    EXPECT_EQ(a.kob.taskId, "202501020905037");
    // The limit is in minutes and expiry in seconds, so 2 gives now + 120. Zero removes the
    // deadline, and -1 sets one that has already passed.
    a.kob.exchange().setTimeLimit(2);
    EXPECT_EQ(a.kob.expiry, 1735808703 + 120);
    a.kob.exchange().setTimeLimit(0);
    EXPECT_EQ(a.kob.expiry, 0);
    a.kob.exchange().setTimeLimit(-1);
    EXPECT_EQ(a.kob.expiry, 1735808703 - 60);
}

TEST(ServerExchange, RetrySleepGoesThroughTheSleeper)
{
    NoNetwork network;
    TestAgent a(network);
    a.kob.options().retrySleepTime = 20;
    a.kob.expiry = a.clock.nowSeconds() + 5;
    a.kob.exchange().retrySleep(0);
    a.kob.exchange().retrySleep(0);
    // Five seconds are left at first, so the sleep is 6. It moves the clock one second past the
    // deadline, and the second call falls to the minimum of 1.
    EXPECT_EQ(a.sleeper.sleeps, (std::vector<int>{6, 1}));
}

TEST(ServerExchange, NoTextIsAnError)
{
    NoNetwork network;
    TestAgent a(network);
    EXPECT_EQ(a.kob.exchange().sendZULDCommand("", true), ZULD_ERR_ERROR);
    EXPECT_EQ(a.kob.exchange().processZULDCommand(""), ZULD_ERR_ERROR);
}

TEST(ServerExchange, UnsafeMessageArgumentIsNotSent)
{
    NoNetwork network;
    TestAgent a(network);
    // The quote is found before a connection is tried; a failed attempt over NoNetwork would show
    // up as a retry sleep.
    EXPECT_EQ(a.kob.exchange().zuldMessage("VRZ4102I", SEVERITY_NOTICE, std::nullopt, {"VOL\"1"}), ZULD_ERR_ERROR);
    EXPECT_TRUE(a.sleeper.sleeps.empty());
}

} // namespace
