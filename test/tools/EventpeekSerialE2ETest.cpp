// The real eventpeek through the real qotrd and a library manager on a
// serial line: an unsolicited message of the library reaches the watcher as
// an event and is printed as its texts say, then the next wait times out
// and the watch ends with status 0.
#include "QotrdDaemon.h"

#include "ChildProcess.h"
#include "FileWait.h"
#include "SerialLibraryPeer.h"
#include "Subreaper.h"

#include <gtest/gtest.h>

#include <regex>

using namespace std::chrono_literals;

namespace {

using Bytes = SerialLibraryPeer::Bytes;

// The exact bytes the peer must see on the line once the daemon has accepted a frame; the test
// compares the whole vector, so an extra byte fails it too.
const Bytes ACK{0x06, 0x03};
// Four different bytes, so a swapped or dropped byte in the request id shows up in the printed
// 11223344.
constexpr std::uint32_t EVENT_ID = 0x11223344;

// An unsolicited message of `type` whose fields from frame offset 29 on are
// `fields`; its length field counts the 9 fixed bytes and those fields.
Bytes unsolicited(std::uint8_t type, const Bytes& fields)
{
    Bytes frame = SerialLibraryPeer::message(type, 0x100, 40);
    // Three field bytes give 9 + 3 = 12. The sum must fit one byte, as only offset 21 is written.
    frame[21] = static_cast<std::uint8_t>(9 + fields.size());
    // Writes the id most significant byte first: i = 0 shifts by 24 and puts 0x11 at offset 24, i
    // = 3 shifts by 0 and puts 0x44 at offset 27.
    for (int i = 0; i < 4; ++i) {
        frame[24 + i] = static_cast<std::uint8_t>(EVENT_ID >> (24 - 8 * i));
    }
    // The copy does not check bounds, so the frame must reach past the last field; the longest
    // case here, 9 bytes, fills offsets 29 to 37.
    std::copy(fields.begin(), fields.end(), frame.begin() + 29);
    return frame;
}

struct FamilyCase {
    const char* name;
    std::uint8_t type;
    Bytes fields;
    // Pasted unescaped into a regular expression: a dot matches any character, and parentheses or
    // a plus sign would need escaping.
    std::string lines; // what eventpeek prints after the request id
};

class EventpeekSerial : public ::testing::TestWithParam<FamilyCase> {
protected:
    // Brings the line to an idle, initialised state. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override
    {
        daemon.define("ser1 " + peer.path() + " SERID\n");
        ASSERT_EQ(daemon.launch(), std::optional<int>(0));
        ASSERT_GT(daemon.waitForPid(), 0);
        ASSERT_GT(peer.next(15s).result, 0) << "no init request on the line";
        peer.ack();
        // Waits until the daemon has handled the ACK, so the start-up exchange cannot mix with the
        // frames of the test.
        ASSERT_TRUE(daemon.waitForTrace("Message ACK, stopping timer", "ser1"));
    }

    // Members are destroyed in reverse order: the daemon goes first, while the peer whose path it
    // was given still exists, and the reaper goes last.
    Subreaper reaper;
    SerialLibraryPeer peer;
    QotrdDaemon daemon;
};

TEST_P(EventpeekSerial, EventIsPrintedThenTheWaitTimesOut)
{
    const std::string out = daemon.path("/eventpeek.out");
    ChildProcess::Options options;
    options.env = {"ZULD_ROOT=" + daemon.path(""), "TZ=UTC"};
    options.stdoutPath = out;
    ChildProcess watcher({EVENTPEEK_PATH, "-l", "ser1", "-t", "6", "-v"}, options);
    // The message may only be sent once the daemon has logged the watcher's wait; the 6 in the
    // trace is the value given with -t.
    ASSERT_TRUE(daemon.waitForTrace("LibEventWait6261 time 6", "ser1")) << daemon.traceText("ser1");

    peer.write(SerialLibraryPeer::envelope(unsolicited(GetParam().type, GetParam().fields)));
    EXPECT_EQ(peer.next(5s).wire, ACK);

    // The event ends the first wait and a second one runs its full 6 seconds, so 20 seconds leaves
    // room for both.
    ASSERT_EQ(watcher.wait(20s), std::optional<int>(0)) << readWholeFile(out);
    const std::string program = EVENTPEEK_PATH;
    // The date is checked by shape only, with a space allowed before a one-digit day. The fixed
    // words must stay spelled exactly as the program prints them.
    const std::regex expected("Performing Library Event wait - for 6 seconds using ser1\n" + program +
                              ": [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d{2}:\\d{2}:\\d{2} \\d{4}\n"
                              "An unsolicited attention message has been recieved.\n"
                              "Request ID: 11223344\n" +
                              GetParam().lines + "Wait timed out, no event occured, timeout 6 \\(sec\\)\n");
    const std::string text = readWholeFile(out);
    // regex_match needs the whole output to fit, so a missing, repeated or additional line fails
    // the test.
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// Each byte list pairs with the text it must produce. In the I/O station case 0x21 splits into 2
// input and 1 output stations, and 0xAB, 0xCD print as ABCD. The names become test name suffixes,
// so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Families, EventpeekSerial,
                         ::testing::Values(FamilyCase{"CategoryChange",
                                                      0x10,
                                                      {0x00, 0x01, 0x23},
                                                      "Category state change.\n"
                                                      "   category.............0123\n"},
                                           FamilyCase{"OperationalStateChange",
                                                      0x13,
                                                      {0x80, 0x00, 0x6C, 0x01, 0x12, 0x34, 0x56, 0x78},
                                                      "Operational state change\n"
                                                      "   operational state....Automated Operational State \n"
                                                      "   ERA code.............6C\n"
                                                      "   error code modifier..01\n"
                                                      "   first error code.....1234\n"
                                                      "   last error code......5678\n"},
                                           FamilyCase{"IoStationStateChange",
                                                      0x12,
                                                      {0x00, 0x21, 0x00, 0x69, 0x02, 0xAB, 0xCD, 0x0E, 0x0F},
                                                      "I/O station state change\n"
                                                      "   input stations.........2\n"
                                                      "   output stations........1\n"
                                                      "   input/output status....00\n"
                                                      "   ERA code...............69 - going FULL\n"
                                                      "   error code modifier....02\n"
                                                      "   first error code.......ABCD\n"
                                                      "   last error code........0E0F\n"}),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.name); });

} // namespace
