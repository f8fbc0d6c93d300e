// Event waits through the real binaries: orvclient (liborv) waits, the
// scripted library manager on a serial line sends the messages, qotrd turns
// them into events: the time-out event, one message waking two instances,
// the queue of four per instance, instances of ended clients removed, and
// a ZMF query answered by the library.
#include "QotrdDaemon.h"

#include "ClientRuns.h"
#include "FileWait.h"
#include "SerialLibraryPeer.h"
#include "Subreaper.h"
#include "orvatl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using Bytes = SerialLibraryPeer::Bytes;

// Passed to SerialLibraryPeer::message as the frame's type byte.
constexpr std::uint8_t MSG_CATEGORY_CHANGE = 0x10;
// Compared with the whole wire content of one read, so an acknowledgement with anything before or
// after these two bytes does not count.
const Bytes ACK{0x06, 0x03};

// A category state change whose event id is eventId; category 0x0123.
Bytes categoryChange(std::uint32_t eventId)
{
    // The second argument moves with eventId, so frames for different events also differ outside
    // the id field.
    Bytes frame = SerialLibraryPeer::message(MSG_CATEGORY_CHANGE, 0x100 + eventId, 40);
    frame[21] = 12; // length field: 9 fixed bytes, a byte and the category
    // The id goes in high byte first: 0x11223344 becomes 11 22 33 44 at offsets 24 to 27, and
    // orvclient prints it as "id 11223344".
    frame[24] = static_cast<std::uint8_t>(eventId >> 24);
    frame[25] = static_cast<std::uint8_t>(eventId >> 16);
    frame[26] = static_cast<std::uint8_t>(eventId >> 8);
    frame[27] = static_cast<std::uint8_t>(eventId);
    // The category is high byte first as well. These two bytes end the 12 that the length field
    // counts, and the client shows them as the last two of "data 00 01 23".
    frame[30] = 0x01;
    frame[31] = 0x23;
    return frame;
}

// Gives each test a running daemon whose init request is acknowledged but not yet answered. Tests
// that need the daemon to send a request of its own must first end that init request with
// hostTableFull().
class QotrdEventsE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The definition must be in place before launch, and it names the peer's end of the serial
        // line as the library's device.
        daemon.define("ser1 " + peer.path() + " SERID\n");
        ASSERT_EQ(daemon.launch(), std::optional<int>(0));
        ASSERT_GT(daemon.waitForPid(), 0);
        // Takes the init request off the line here, so that later reads in a test see the daemon's
        // reaction to that test's own frames.
        const auto init = peer.next(15s);
        ASSERT_GT(init.result, 0) << "no init request on the line";
        peer.ack();
        // Waits until the daemon has handled the ACK; a frame written earlier could cross with the
        // handshake.
        ASSERT_TRUE(daemon.waitForTrace("Message ACK, stopping timer", "ser1"));
    }

    // orvclient with its steps, started now; its output goes to a file.
    std::unique_ptr<ChildProcess> start(const std::string& name, const std::vector<std::string>& steps,
                                        const std::string& library = "ser1")
    {
        // The empty second argument stands where the network tests pass a namespace: a serial line
        // needs none.
        return startOrvclient(daemon, "", daemon.path("/" + name + ".out"), steps, library);
    }

    std::string output(const std::string& name) const
    {
        // Reads what the client has written so far. A file that does not exist yet gives an empty
        // string, so a failed search then prints nothing useful but does not crash.
        std::ifstream in(daemon.path("/" + name + ".out"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The library sends a message; the daemon acknowledges it.
    void libraryReports(const Bytes& frame)
    {
        // The next thing read must be the ACK, so a test expecting an answer from the daemon calls
        // peer.next() once more afterwards.
        peer.write(SerialLibraryPeer::envelope(frame));
        EXPECT_EQ(peer.next(5s).wire, ACK);
    }

    std::string trace() const { return daemon.traceText("ser1"); }

    // Members are destroyed in reverse order: the daemon goes first, while its serial line and the
    // reaper still exist.
    Subreaper reaper;
    SerialLibraryPeer peer;
    QotrdDaemon daemon;
};

TEST_F(QotrdEventsE2E, WaitWithoutEventEndsWithTheTimeOutEvent)
{
    auto client = start("timeout", {"lew:1"});
    ASSERT_EQ(client->wait(10s), std::optional<int>(0)) << output("timeout");
    // A time-out is delivered as an ordinary event: the ioctl returns 0 with errno 0 and cc 0, and
    // just the event's code and kind tell it from a library message.
    EXPECT_NE(output("timeout").find("event code 70 kind 1 length 0"), std::string::npos) << output("timeout");
    EXPECT_NE(output("timeout").find("ioctl_orvatl(lew) = 0 errno 0 cc 0"), std::string::npos);
    EXPECT_TRUE(daemon.waitForTrace("Library Event Wait timeout", "ser1"));
}

TEST_F(QotrdEventsE2E, OneMessageWakesTheWaitsOfTwoInstances)
{
    auto first = start("first", {"lew:0"});
    auto second = start("second", {"lew:0"});
    // Both waits must be registered before the single message is sent, since an instance that has
    // not waited yet gets nothing queued. The second search starts one past the first hit, so one
    // trace line is not counted twice.
    ASSERT_TRUE(waitForCondition(
        daemon.path("/var/log"),
        [&] {
            const std::string text = trace();
            const auto at = text.find("LibEventWait6261 time 0");
            return at != std::string::npos && text.find("LibEventWait6261 time 0", at + 1) != std::string::npos;
        },
        10s))
        << trace();
    libraryReports(categoryChange(0x11223344));
    for (const char* name : {"first", "second"}) {
        auto& client = std::string(name) == "first" ? first : second;
        ASSERT_EQ(client->wait(10s), std::optional<int>(0)) << output(name);
        EXPECT_NE(output(name).find("event code 50 kind 2 length 12 id 11223344 data 00 01 23"), std::string::npos)
            << output(name);
    }
    EXPECT_NE(trace().find("Category State Change to CAT(123)"), std::string::npos) << trace();
}

TEST_F(QotrdEventsE2E, InstanceKeepsTheLastFourEventsAndHandsThemOutOldestFirst)
{
    const std::string go = daemon.path("/go");
    // The first lew makes the instance one that events are queued for; it then stands still at
    // waitfile while five arrive. Of the five later waits, four drain ids 2 to 5 and the last
    // times out on the empty queue.
    auto client = start("queue", {"lew:1", "waitfile:" + go, "lew:1", "lew:1", "lew:1", "lew:1", "lew:1"});
    // Sending before this time-out could let the first wait take event 1 directly, and the queue
    // would then never overflow.
    ASSERT_TRUE(daemon.waitForTrace("Library Event Wait timeout", "ser1")) << trace();
    for (std::uint32_t id = 1; id <= 5; ++id) {
        libraryReports(categoryChange(id));
    }
    // The client is released after this line appears; draining earlier could hand out id 1 before
    // the fifth event pushes it out.
    ASSERT_TRUE(daemon.waitForTrace("FreeOpenLew", "ser1")) << trace();
    std::ofstream(go).put('\n');
    ASSERT_EQ(client->wait(15s), std::optional<int>(0)) << output("queue");
    const std::string out = output("queue");
    std::size_t at = 0;
    for (const char* expected : {"event code 70 kind 1", "event code 50 kind 2 length 12 id 00000002", "id 00000003",
                                 "id 00000004", "id 00000005", "event code 70 kind 1"}) {
        // Each search continues past the previous hit, which checks the order too and keeps the
        // closing time-out from matching the first one.
        at = out.find(expected, at);
        ASSERT_NE(at, std::string::npos) << expected << "\n" << out;
        ++at;
    }
    EXPECT_EQ(out.find("id 00000001"), std::string::npos) << out;
}

TEST_F(QotrdEventsE2E, InstanceNeverWaitingGetsNoEventsQueued)
{
    auto client = start("late", {"waitfile:" + daemon.path("/go"), "lew:1"});
    // The instance has to be open when the message comes, or the test would say nothing about open
    // instances that have not waited.
    ASSERT_TRUE(daemon.waitForTrace("OpenInstance: LD(", "qotrd")) << daemon.traceText();
    libraryReports(categoryChange(7));
    // The message must be fully handled before the client may wait; otherwise the wait could be
    // registered in time to receive event 7.
    ASSERT_TRUE(daemon.waitForTrace("AsyncMessageTrace: Complete", "ser1")) << trace();
    std::ofstream(daemon.path("/go")).put('\n');
    ASSERT_EQ(client->wait(10s), std::optional<int>(0)) << output("late");
    EXPECT_NE(output("late").find("event code 70 kind 1"), std::string::npos) << output("late");
}

TEST_F(QotrdEventsE2E, InstanceOfAnEndedClientIsRemovedAtTheNextEvent)
{
    // Having waited once, this instance would be queued for, so its removal at the next message is
    // what keeps event 8 from being linked to it.
    auto client = start("gone", {"lew:1"});
    ASSERT_EQ(client->wait(10s), std::optional<int>(0)) << output("gone");
    libraryReports(categoryChange(8));
    EXPECT_TRUE(daemon.waitForTrace("has ended, closing it", "ser1")) << trace();
    EXPECT_EQ(trace().find("LinkOpenLew"), std::string::npos) << trace();
}

// A library manager that answers the init request "host table full": the
// init request ends and the line is free for other frames.
Bytes hostTableFull()
{
    Bytes frame = SerialLibraryPeer::message(0x81, 0, 55);
    // The text is EBCDIC, where "?" is 6F; an ASCII literal would put different bytes on the line.
    const std::uint8_t unin[8] = {0x6F, 0x6F, 0xE4, 0xD5, 0xC9, 0xD5, 0x6F, 0x6F}; // "??UNIN??"
    std::copy(unin, unin + 8, frame.begin() + 20);
    return frame;
}

// A ZMF command 0xA1 of command code 0 for volume "VOL001", token 11223344.
Bytes zmfCommand()
{
    Bytes frame = SerialLibraryPeer::message(0xA1, 0x200, 40);
    const std::uint8_t token[4] = {0x11, 0x22, 0x33, 0x44};
    // The token fills offsets 18 to 21; the daemon's A0 answer returns it at 22 to 25, and the
    // volume from 26 comes back at 29.
    std::copy(token, token + 4, frame.begin() + 18);
    frame[22] = 0;
    const std::uint8_t volser[6] = {0xE5, 0xD6, 0xD3, 0xF0, 0xF0, 0xF1}; // "VOL001"
    std::copy(volser, volser + 6, frame.begin() + 26);
    return frame;
}

TEST_F(QotrdEventsE2E, ZmfCommandWithoutListenerIsAnsweredByTheDaemonWithStatusTwo)
{
    libraryReports(hostTableFull());
    ASSERT_TRUE(daemon.waitForTrace("Unlocking library ser1", "ser1")) << trace();
    libraryReports(zmfCommand());
    const auto answer = peer.next(5s);
    ASSERT_GT(answer.result, 0) << trace();
    const Bytes& lm = answer.stored; // STX first: frame offset o is index o + 1
    // The highest index read below is 1 + 34 = 35, hence at least 36 bytes.
    ASSERT_GE(lm.size(), 36u);
    EXPECT_EQ(lm[1 + 14], 0xA0);
    EXPECT_EQ(Bytes(lm.begin() + 1 + 22, lm.begin() + 1 + 26), (Bytes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(lm[1 + 26], 0x00);
    EXPECT_EQ(lm[1 + 28], 0x02);
    EXPECT_EQ(Bytes(lm.begin() + 1 + 29, lm.begin() + 1 + 35), (Bytes{0xE5, 0xD6, 0xD3, 0xF0, 0xF0, 0xF1}));
    EXPECT_EQ((lm[1] << 8) | lm[2], 76);
    EXPECT_TRUE(daemon.waitForTrace("ZMF open or event wait not found for A1 command, sending A0 to ser1", "zmf"))
        << daemon.traceText("zmf");
    // Complete at send: the ACK ends the daemon's own request.
    peer.ack();
    EXPECT_TRUE(daemon.waitForTrace("Unlocking library ser1, lock", "ser1"));
}

TEST_F(QotrdEventsE2E, ZmfOpenWithNumberThreeWaitsAndNumberZeroIsRefused)
{
    auto three = start("zmf3", {"lew:0"}, "ser1/zmf3");
    // The event is sent once the wait is known to the daemon, for the same reason as with two
    // instances.
    ASSERT_TRUE(daemon.waitForTrace("LibEventWait6261 time 0", "ser1")) << trace();
    libraryReports(categoryChange(9));
    ASSERT_EQ(three->wait(10s), std::optional<int>(0)) << output("zmf3");
    EXPECT_NE(output("zmf3").find("event code 50 kind 2"), std::string::npos) << output("zmf3");
    EXPECT_NE(daemon.traceText().find("LM_LIBRARY_ZMF_SCSI_OPEN function, ZMF(3)"), std::string::npos)
        << daemon.traceText();

    // The refusal comes at the open, with errno 19 (ENODEV on Linux), so the client exits with 1
    // and its wait is not reached.
    EXPECT_EQ(start("zmf0", {"lew:1"}, "ser1/zmf0")->wait(10s), std::optional<int>(1));
    EXPECT_NE(output("zmf0").find("open_orvatl(ser1/zmf0) = -1 errno 19"), std::string::npos) << output("zmf0");
}

// The client library has no code for the ZMF queries: a ZMF client speaks
// the daemon's socket itself. Sends a header on a connection of its own,
// kept in fd; the reply.
HeaderReply sendHeader(const QotrdDaemon& daemon, std::uint8_t op, int descriptor, const char* name, int* fd)
{
    ClientRequestHeader header{};
    header.op = op;
    header.descriptor = descriptor;
    header.clientPid = getpid();
    // Copying one byte less than the field leaves the zeroed last byte, so even a cut-off name
    // stays terminated.
    std::strncpy(header.libraryName, name, sizeof header.libraryName - 1);
    return daemon.sendHeader(header, fd);
}

TEST_F(QotrdEventsE2E, ZmfAaQueryIsAnsweredByTheLibrarysAbReply)
{
    libraryReports(hostTableFull());
    ASSERT_TRUE(daemon.waitForTrace("Unlocking library ser1", "ser1")) << trace();
    int openFd = -1;
    // A positive reply is the descriptor. It outlives its connection: openFd is closed before ld
    // is used on a second one.
    const HeaderReply ld = sendHeader(daemon, LM_LIBRARYOPEN, 0, "ser1", &openFd);
    close(openFd);
    ASSERT_GT(ld, 0);
    int fd = -1;
    ASSERT_EQ(sendHeader(daemon, ORV_OP_BCMD_AA, ld, "", &fd), 0) << trace();
    BcmdAaArg request{};
    std::memcpy(request.parameters, "VOL001", 6);
    // MSG_NOSIGNAL turns a connection closed by the daemon into a failed assertion instead of a
    // SIGPIPE that would end the test program.
    ASSERT_EQ(send(fd, &request, sizeof request, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof request));
    const auto query = peer.next(10s);
    ASSERT_GT(query.result, 0) << trace();
    const Bytes& lm = query.stored; // STX first: frame offset o is index o + 1
    // The count of 96 leaves out its own two bytes, making a 98-byte frame, and the leading STX
    // adds one.
    ASSERT_GE(lm.size(), 1u + 98u);
    EXPECT_EQ((lm[1] << 8) | lm[2], 96);
    EXPECT_EQ(lm[1 + 14], 0xAA);
    EXPECT_EQ(lm[1 + 22], 0x00);
    EXPECT_EQ(Bytes(lm.begin() + 1 + 26, lm.begin() + 1 + 32), (Bytes{0xE5, 0xD6, 0xD3, 0xF0, 0xF0, 0xF1}));
    peer.ack();
    // The library answers with the query's id in the host's order at 22.
    Bytes reply = SerialLibraryPeer::message(0xAB, 0x0777, 29 + 115);
    for (int i = 0; i < 4; ++i) {
        // Reverses the id from offsets 16 to 19 of the query: i = 0 copies offset 19 to 22, i = 3
        // copies offset 16 to 25. An id 00 00 01 02 is thus answered as 02 01 00 00, which the
        // daemon needs to find the waiting query.
        reply[22 + i] = lm[1 + 19 - i];
    }
    reply[26] = 0x00;
    // Comes back to the client as answered.status.
    reply[28] = 0x05;
    const Bytes vol002{0xE5, 0xD6, 0xD3, 0xF0, 0xF0, 0xF2};
    std::copy(vol002.begin(), vol002.end(), reply.begin() + 29);
    libraryReports(reply);
    BcmdAaArg answered{};
    pollfd entry{fd, POLLIN, 0};
    // Bounds the wait to ten seconds; the recv after it would block for good if no reply came.
    ASSERT_EQ(poll(&entry, 1, 10000), 1) << trace();
    ASSERT_EQ(recv(fd, &answered, sizeof answered, MSG_WAITALL), static_cast<ssize_t>(sizeof answered));
    close(fd);
    EXPECT_EQ(answered.cc, 0u);
    EXPECT_EQ(answered.status, 5);
    // The volume went out on the line in EBCDIC and arrives here in ASCII, so the daemon converts
    // in both directions.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answered.reply), 6), "VOL002");
    EXPECT_NE(trace().find("LM to ZMF AB Messaage (0xAB)"), std::string::npos) << trace();
}

} // namespace
