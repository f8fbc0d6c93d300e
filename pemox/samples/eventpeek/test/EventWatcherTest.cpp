// The watcher's loop through a scripted library port: the records it
// sends, the lines before each event, the statistics query, and how each
// result of a request ends or continues the watch.
#include "EventWatcher.h"

#include "CapturedStream.h"
#include "ScriptedPort.h"
#include "orvatl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>

namespace {

// Builds the fill function that a scripted turn runs on the watcher's record: completion code 0,
// the kind and code given, and the request id in native byte order at offset 4 of the event data.
// The lambda captures by copy because it runs long after this call has returned. The optional
// function more runs last, so it can add to or overwrite what was set before it.
std::function<void(unsigned char*)> event(std::uint32_t kind, std::uint32_t code, std::uint32_t id = 0,
                                          std::function<void(mtlewarg&)> more = {})
{
    return [=](unsigned char* record) {
        auto& wait = *reinterpret_cast<mtlewarg*>(record);
        wait.cc = 0;
        wait.eventKind = kind;
        wait.eventCode = code;
        std::memcpy(wait.eventData + 4, &id, sizeof id);
        if (more) {
            more(wait);
        }
    };
}

// Kind 1 with code 70 is the answer on which the watch returns 0. A script needs it, or a failure,
// as its last turn, because the port throws on a request beyond the script.
ScriptedPort::Turn timedOut()
{
    return {MTIOCLEW, event(1, 70)};
}

class EventWatcherTest : public ::testing::Test {
protected:
    // The local zone is fixed before a watcher runs, so a time line does not depend on the zone of
    // the machine; tzset makes the changed variable take effect.
    EventWatcherTest()
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    // Runs a new watcher over the fixture's port and stream, so a test queues its turns first and
    // reads port.sent and out afterwards. The default of 30 turns up again in the expected
    // time-out lines.
    int watch(int timeout = 30)
    {
        EventWatcher watcher(port, "eventpeek", timeout, out.stream());
        return watcher.run();
    }

    ScriptedPort port;
    CapturedStream out;
};

// A regular expression, since the clock is not scripted and only the form of the time can be
// checked. The day is padded with a blank, so both " 5" and "15" match.
const std::string TIME_LINE = "eventpeek: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d{2}:\\d{2}:\\d{2} \\d{4}\n";

TEST_F(EventWatcherTest, TimeOutEndsTheWatchWithZero)
{
    port.add(timedOut());
    EXPECT_EQ(watch(30), 0);
    EXPECT_EQ(out.text(), "Wait timed out, no event occured, timeout 30 (sec)\n");
    ASSERT_EQ(port.sent.size(), 1u);
    const auto& sent = port.sent[0];
    ASSERT_EQ(sent.size(), sizeof(mtlewarg));
    std::uint32_t word;
    std::int32_t timeout;
    // The port keeps raw bytes, so the fields are copied out by offset instead of being read
    // through a cast pointer.
    std::memcpy(&word, sent.data() + 8, sizeof word);
    std::memcpy(&timeout, sent.data() + 12, sizeof timeout);
    EXPECT_EQ(word, 2u);
    EXPECT_EQ(timeout, 30);
    // The upper half of the code is the record length that the port copies: 0x1024 is 4132 bytes,
    // which must agree with sizeof(mtlewarg) above.
    EXPECT_EQ(port.codes[0], 0x10246D3Au);
}

TEST_F(EventWatcherTest, EachEventIsNamedByKindTimeAndRequestId)
{
    // Only byte 14 of the event data is set, and the category is expected as 0042. The id is
    // expected in hexadecimal without leading zeros, hence FF for the second event.
    port.add({MTIOCLEW, event(2, 50, 0x1234ABCD, [](mtlewarg& e) { e.eventData[14] = 0x42; })});
    // The six characters go in without a terminator. The second volser stays zero and must print
    // as an empty value.
    port.add({MTIOCLEW, event(3, 60, 0xFF, [](mtlewarg& e) { std::memcpy(e.eventData + 17, "VOL001", 6); })});
    port.add(timedOut());
    EXPECT_EQ(watch(5), 0);
    const std::regex expected(TIME_LINE +
                              "An unsolicited attention message has been recieved.\n"
                              "Request ID: 1234ABCD\n"
                              "Category state change.\n"
                              "   category.............0042\n" +
                              TIME_LINE +
                              "A delayed response message has been recieved.\n"
                              "Request ID: FF\n"
                              "Mount complete\n"
                              "   completion code......Complete - No error.\n"
                              "   operation flags......00\n"
                              "   category.............0000\n"
                              "   operation volser.....VOL001\n"
                              "   vision read volser...\n"
                              "Wait timed out, no event occured, timeout 5 \\(sec\\)\n");
    // regex_match has to cover the whole output, so an additional or missing line fails the test
    // too.
    EXPECT_TRUE(std::regex_match(out.text(), expected)) << out.text();
    EXPECT_EQ(port.sent.size(), 3u) << "every wait starts from a fresh record";
    // The port copies a record before filling it, so these are the bytes as the watcher sent them.
    // Everything after the first 16 bytes must be zero, which proves that the id and data of the
    // previous answer were not sent back.
    for (const auto& sent : port.sent) {
        EXPECT_EQ(std::count(sent.begin() + 16, sent.end(), 0), static_cast<long>(sent.size() - 16));
    }
}

// With 2988 as both kind and code, neither a kind line nor an event text is expected: the time
// line is followed directly by the request id.
TEST_F(EventWatcherTest, ZmfCommandKindHasATimeLineButNoKindLine)
{
    port.add({MTIOCLEW, event(2988, 2988, 7)});
    port.add(timedOut());
    EXPECT_EQ(watch(), 0);
    EXPECT_TRUE(std::regex_match(out.text(), std::regex(TIME_LINE + "Request ID: 7\n"
                                                                    "Wait timed out, no event occured, timeout 30 "
                                                                    "\\(sec\\)\n")))
        << out.text();
}

// Plays the answer to the statistics query. The 26 characters have no separators, and the expected
// output cuts them into 6, 3, 3, 2 and 12: 003494, L10, ORV, 13 and 000000012345. They fill bytes
// 4 to 29 of the reply.
void putStatistics(unsigned char* record)
{
    auto& query = *reinterpret_cast<QueryArg*>(record);
    query.cc = 0;
    std::uint8_t* reply = record + offsetof(QueryArg, dataType);
    reply[0] = 3;
    reply[3] = 9; // hour index
    std::memcpy(reply + 4, "003494L10ORV13000000012345", 26);
    reply[31] = 4; // drives
}

// Event code 26 makes the watcher send a second kind of request between two waits, so the script
// has to hold the turns in the order wait, query, wait.
TEST_F(EventWatcherTest, StatisticsEventQueriesTheStatistics)
{
    port.add({MTIOCLEW, event(2, 26, 0x10)});
    port.add({MTIOCLQ, putStatistics});
    port.add(timedOut());
    EXPECT_EQ(watch(), 0);
    const std::string text = out.text();
    const std::string expected = "Request ID: 10\n"
                                 "Library Statistics.\n"
                                 "   hour index...........9\n"
                                 "   machine type.........003494\n"
                                 "   model number.........L10\n"
                                 "   manufacturer.........ORV\n"
                                 "   plant................13\n"
                                 "   sequence number......000000012345\n"
                                 "   drives...............4\n"
                                 "Wait timed out, no event occured, timeout 30 (sec)\n";
    // Only the end of the output is compared, as the time line before it varies. The size check
    // must stop the test first: an unsigned difference below zero would wrap and make substr
    // throw.
    ASSERT_GE(text.size(), expected.size()) << text;
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
    ASSERT_EQ(port.codes.size(), 3u);
    EXPECT_EQ(port.codes[1], 0x045C6D37u);
    QueryArg sent;
    std::memcpy(&sent, port.sent[1].data(), sizeof sent);
    EXPECT_EQ(sent.subcommand, 3u);
    EXPECT_EQ(sent.cc, 0u);
}

// The query fails with EIO, but the text comes from completion code 46 in the record. No further
// wait is scripted, so a watcher that went on would run into the port's exception.
TEST_F(EventWatcherTest, FailedStatisticsQueryEndsTheWatch)
{
    port.add({MTIOCLEW, event(2, 26)});
    port.add({MTIOCLQ, [](unsigned char* record) { reinterpret_cast<QueryArg*>(record)->cc = 46; }, -1, EIO});
    EXPECT_EQ(watch(), 5);
    const std::string text = out.text();
    const std::string last = "Library Statistics.\nStatistics  operation Error Library is Offline to Host.\n";
    ASSERT_GE(text.size(), last.size()) << text;
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

// A failed wait: what is printed, and whether the watch ends (status) or
// goes on to print the event and wait again (-1).
struct FailureCase {
    const char* name;
    int error;
    // Completion code left in the record although the request returns -1; with 0 the expected text
    // comes from the errno value instead.
    std::uint32_t cc;
    // The start of the output, or all of it when the case ends the watch.
    std::string printed;
    int status;
};

class WaitFailureTest : public EventWatcherTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WaitFailureTest, EndsOrContinuesAsTheResultSays)
{
    const FailureCase& c = GetParam();
    // The turn first writes a complete category event and then replaces its completion code. A
    // watch that ends must therefore ignore an event that is really there, not merely find an
    // empty record.
    port.add({MTIOCLEW,
              [c](unsigned char* record) {
                  event(1, 50)(record);
                  reinterpret_cast<mtlewarg*>(record)->cc = c.cc;
              },
              -1, c.error});
    if (c.status < 0) {
        port.add(timedOut());
    }
    // A watch that goes on reaches the time-out turn added above and returns 0, so -1 is never an
    // expected return value.
    EXPECT_EQ(watch(), c.status < 0 ? 0 : c.status);
    const std::string text = out.text();
    EXPECT_EQ(text.substr(0, c.printed.size()), c.printed) << text;
    if (c.status >= 0) {
        EXPECT_EQ(text, c.printed) << "no event is printed from a failed wait";
        EXPECT_EQ(port.sent.size(), 1u) << "and no second wait is made";
    }
}

// With completion code 0 the errno value selects the wording: EFAULT and EPIPE give "Unable obtain
// results", EINVAL and ENOTTY give "failed". Code 1 with EIO is a remark on a completed wait, so
// the event follows, without a time line for kind 1. The last argument names the cases, and gtest
// accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Results, WaitFailureTest,
    ::testing::Values(
        FailureCase{"BadAddress", EFAULT, 0, "Library Event Wait  operation, Unable obtain results - Bad address\n", 5},
        FailureCase{"BrokenPipe", EPIPE, 0, "Library Event Wait  operation, Unable obtain results - Broken pipe\n", 5},
        FailureCase{"DaemonGone", EIO, 43, "Library Event Wait  operation Error Internal error.\n", 5},
        FailureCase{"HeaderRefused", 19, 38, "Library Event Wait  operation Error I/O failed.\n", 5},
        FailureCase{"InvalidArgumentLeavesNoResult", EINVAL, 0,
                    "Library Event Wait  operation failed - Invalid argument\n", 5},
        FailureCase{"NotADeviceOfTheDriver", ENOTTY, 0,
                    "Library Event Wait  operation failed - Inappropriate ioctl for device\n", 5},
        FailureCase{"CompletedWithARemark", EIO, 1,
                    "Library Event Wait  operation Complete - Vision not operational.\n"
                    "Request ID: 0\n"
                    "Category state change.\n",
                    -1}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
