// The real zuld6261 binary against hostile peers and broken files: a server
// that goes quiet, hosts that stall or crowd the LM port, and host table or
// trace paths that are no usable file.
#include "EbcdicTables.h"
#include "EmulatorRoad.h"
#include "LmTestHost.h"
#include "TempDir.h"
#include "UnusableFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
using Frame = LmTestHost::Frame;

// Translates the name byte by byte and adds no padding, so callers pass it already filled with
// blanks to eight characters, as in "HOSTA   ".
Frame initFrame(const std::string& name)
{
    Frame body;
    for (char c : name) {
        // The cast keeps a char with its high bit set from becoming a negative index into the
        // table.
        body.push_back(AsciiToEbcdic[static_cast<unsigned char>(c)]);
    }
    return LmTestHost::frame(0x80, body);
}

// The emulator and its host on loopback, on the shared road, with the
// server stand-in given its fault options.
class Hostile : public ::testing::Test {
protected:
    // Gives the settings the tests share. A test changes what it needs in the returned copy, such
    // as hostTable, tracePath or awaitHellos, before it calls startRoad.
    static EmulatorRoad::Options with(const std::vector<std::string>& serverArgs = {}, const std::string& settings = "")
    {
        EmulatorRoad::Options options;
        options.emulatorPath = ZULD6261_PATH;
        options.server.extraArgs = serverArgs;
        options.settings = settings;
        return options;
    }
    // A second call builds the new road before the old one is destroyed, because make_unique runs
    // ahead of the assignment.
    void startRoad(const EmulatorRoad::Options& options) { road = std::make_unique<EmulatorRoad>(options); }
    bool send(const Frame& frame) { return road->send(frame); }
    // A daemon that answers an init request is past its start-up.
    void answersInit()
    {
        ASSERT_TRUE(send(initFrame("WARMUP  "))) << trace();
        // Taking the answer here also keeps it out of the counts the test collects later.
        ASSERT_EQ(road->host().collect(1, 10s).size(), 1u) << trace();
    }
    std::string trace() const { return road->trace(); }
    std::string errors() const { return road->errorOutput(); }

    // Room for the files a test puts in the daemon's way before its start.
    TempDir dir;
    // Declared after dir and so destroyed before it: the road goes first, the folder with its
    // files last.
    std::unique_ptr<EmulatorRoad> road;
};

TEST_F(Hostile, ServerSilentAfterTheConnectIsAFailedStartWithItsReason)
{
    EmulatorRoad::Options options = with({"--stall-after", "1"}, "answertimeout = 1\n");
    // This start is meant to fail, so the road is not to wait for hellos that never complete.
    options.awaitHellos = false;
    const Clock::time_point start = Clock::now();
    startRoad(options);
    const std::optional<int> status = road->daemon().wait(15s);
    ASSERT_TRUE(status.has_value()) << "a server that never answers the hello must not stop the start";
    EXPECT_EQ(*status, 2);
    // Leaves room above the one-second answertimeout but stays below the 15 seconds of the wait,
    // so an exit that comes late is told apart from no exit at all.
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_NE(trace().find("no answer from the server within 1 seconds"), std::string::npos) << trace();
    EXPECT_NE(trace().find("Error: cannot connect to Zuld server"), std::string::npos) << trace();
}

TEST_F(Hostile, ServerSilentOnARequestHoldsTheDaemonOnlyForTheLimit)
{
    // Each handle's hello is answered, its first request is not.
    startRoad(with({"--stall-after", "2"}, "answertimeout = 1\n"));
    // Read subsystem data, volume count of category 0x100.
    Frame body(44, 0);
    body[18] = 0x18;
    // The 8 selects the volume count and is expected back in byte 39 of the answer. The category
    // follows high byte first: 0x01 here and the zero already in byte 29 make 0x0100.
    body[27] = 8;
    body[28] = 0x01;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(send(LmTestHost::frame(0x31, body, 1, 0, 0x01000005)));
    const std::vector<Frame> answers = road->host().collect(1, 10s);
    ASSERT_EQ(answers.size(), 1u) << trace();
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(answers[0][39], 8) << "the volume count answer, with the count the server did not give as 0";
    EXPECT_NE(trace().find("no answer from the server within 1 seconds"), std::string::npos) << trace();
    EXPECT_TRUE(road->daemon().running());
}

// The server writes its answers in pieces of 1 to 3 bytes, so the line
// feed after a ";" often comes on its own; polling for a task's status must
// not take it for the start of an answer and wait for one.
TEST_F(Hostile, StrayLineFeedFromTheServerStopsNoAnswer)
{
    startRoad(with({"--split-writes"}));
    answersInit();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(send(LmTestHost::frame(0x82, {}, 1, 0, 0x01000020u)));
        // Two frames answer this request. Both are taken, or the second would be counted as the
        // answer to the status question below.
        ASSERT_EQ(road->host().collect(2, 10s).size(), 2u) << trace();
        Frame body(8, 0);
        // Bytes 4 to 7 hold the message id asked about, high byte first: 0x81000001 in round 0 up
        // to 0x81000006 in round 5. No order with such an id was sent here.
        body[4] = 0x81;
        body[7] = static_cast<std::uint8_t>(round + 1);
        ASSERT_TRUE(send(LmTestHost::frame(0x38, body, 1, 1, 0x01000070u, 3)));
        ASSERT_EQ(road->host().collect(1, 10s).size(), 1u) << trace();
    }
}

TEST_F(Hostile, SilentConnectionsDelayNoOtherHostsFrame)
{
    startRoad(with());
    answersInit();
    // Holds the connections until the test ends; nothing is ever sent on them.
    std::vector<LmTestHost::Connection> silent;
    for (int i = 0; i < 200; ++i) {
        silent.push_back(road->host().open(road->emulatorAddress()));
    }
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(send(initFrame("HOSTA   ")));
    // The longer bound of 5 seconds lets a late answer still be collected, so that the check below
    // reports a delay and not a loss.
    EXPECT_EQ(road->host().collect(1, 5s).size(), 1u) << trace();
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_TRUE(road->daemon().running());
}

TEST_F(Hostile, BurstOfHostsLosesNoFrame)
{
    startRoad(with());
    answersInit();
    constexpr int HOSTS = 200;
    std::vector<std::thread> hosts;
    std::atomic<int> sent{0};
    for (int i = 0; i < HOSTS; ++i) {
        // Each thread makes one send and adds its success to the shared count, which is atomic
        // because the threads overlap.
        hosts.emplace_back(
            [this, &sent] { sent += road->host().send(road->emulatorAddress(), initFrame("HOSTB   ")) ? 1 : 0; });
    }
    // Collects while the senders may still be running. Up to the joins only non-fatal steps are
    // used: an ASSERT returning early would destroy joinable threads and end the whole test
    // program.
    const std::vector<Frame> answers = road->host().collect(HOSTS, 60s);
    for (std::thread& t : hosts) {
        t.join();
    }
    EXPECT_EQ(sent.load(), HOSTS);
    EXPECT_EQ(answers.size(), std::size_t(HOSTS)) << trace();
}

TEST_F(Hostile, UnusableHostTableFailsTheStartAtOnceNamingPathAndReason)
{
    int n = 0;
    for (const UnusableFile& c : unusableFiles()) {
        SCOPED_TRACE(c.kind);
        // A fresh name for each kind, table0, table1 and so on, so no case meets what an earlier
        // one left at its path.
        const std::string tablePath = dir.file("table" + std::to_string(n++));
        c.make(tablePath);
        EmulatorRoad::Options options = with();
        options.hostTable = tablePath;
        options.awaitHellos = false;
        startRoad(options);
        const std::optional<int> status = road->daemon().wait(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 2);
        // The error output must give path and reason together; the trace is checked for the path
        // alone.
        EXPECT_NE(errors().find("zuld6261: cannot use host file " + tablePath + ": " + c.reason), std::string::npos)
            << errors();
        EXPECT_NE(trace().find("Error: cannot use host file " + tablePath), std::string::npos) << trace();
    }
}

TEST_F(Hostile, FifoAtTheTracePathIsNamedAndStopsNothing)
{
    // Opening a FIFO for writing normally blocks until a reader comes, and this test never opens
    // one. The answered init request below shows that the start got past it.
    ASSERT_EQ(mkfifo(dir.file("trace.log").c_str(), 0600), 0);
    EmulatorRoad::Options options = with();
    options.tracePath = dir.file("trace.log");
    startRoad(options);
    answersInit();
    EXPECT_NE(
        errors().find("zuld6261: cannot write trace file " + dir.file("trace.log") + ": it is not a regular file"),
        std::string::npos)
        << errors();
}

// A small tmpfs of the test's own, for a folder that becomes read-only.
class TableMount {
public:
    // Read-only on the mount stops root's writes too, which permission bits would not. A failed
    // mount is only remembered, so the test can skip itself.
    explicit TableMount(const std::string& path) : path_(path)
    {
        mkdir(path.c_str(), 0700);
        mounted_ = mount("zuldtable", path.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~TableMount()
    {
        if (mounted_) {
            // The lazy unmount works even while files in it are still open. That matters because
            // the test's local mount is destroyed before the fixture's road.
            umount2(path_.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }
    bool setReadOnly(bool readOnly)
    {
        // A remount replaces the flags, so leaving out MS_RDONLY makes the folder writable again.
        // Turning it read-only fails while a file in it is open for writing.
        return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), "size=256k") == 0;
    }

private:
    std::string path_;
    bool mounted_;
};

std::uint8_t hostIdOf(const Frame& initResponse)
{
    // A response too short for the id byte yields 0xFF, which matches neither the refusal's 0 nor
    // the ids 2 and 3 expected later.
    return initResponse.size() > 31 ? initResponse[31] : 0xFF;
}

TEST_F(Hostile, HostTableThatCannotBeWrittenHandsOutNoIdTwice)
{
    // Mounted before the daemon starts, so that the host table is created inside the tmpfs and not
    // in the folder beneath it.
    TableMount table(dir.file("table"));
    if (!table.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    EmulatorRoad::Options options = with();
    options.hostTable = dir.file("table/lmclients.txt");
    startRoad(options);
    answersInit();
    const std::string& tablePath = options.hostTable;

    ASSERT_TRUE(table.setReadOnly(true));
    ASSERT_TRUE(send(initFrame("HOSTB   ")));
    ASSERT_TRUE(send(initFrame("HOSTC   ")));
    std::vector<Frame> refused = road->host().collect(2, 10s);
    ASSERT_EQ(refused.size(), 2u) << trace();
    for (const Frame& answer : refused) {
        EXPECT_EQ(hostIdOf(answer), 0) << "refused, not given an id it could not store: " << LmTestHost::hex(answer);
        EXPECT_EQ(LmTestHost::hex(Frame(answer.begin() + 16, answer.begin() + 20)), "00000000");
    }
    // An order is not carried out while its answer can carry no stored id.
    ASSERT_TRUE(send(LmTestHost::frame(0x31, Frame(44, 0), 1, 0, 0x01000009)));
    std::vector<Frame> orderAnswer = road->host().collect(1, 10s);
    ASSERT_EQ(orderAnswer.size(), 1u) << trace();
    EXPECT_EQ(orderAnswer[0][14], 0x41);
    EXPECT_EQ(orderAnswer[0][36], 0x40) << LmTestHost::hex(orderAnswer[0]);
    EXPECT_NE(errors().find("zuld6261: cannot write host file " + tablePath), std::string::npos) << errors();

    ASSERT_TRUE(table.setReadOnly(false));
    ASSERT_TRUE(send(initFrame("HOSTB   ")));
    ASSERT_TRUE(send(initFrame("HOSTC   ")));
    std::vector<Frame> added = road->host().collect(2, 10s);
    ASSERT_EQ(added.size(), 2u) << trace();
    // The warm-up host came first in the new table, so these two get 2 and 3. Had the refused
    // attempts used up numbers, they would get 4 and 5. The checks count on answers arriving in
    // the order of the requests.
    EXPECT_EQ(hostIdOf(added[0]), 2);
    EXPECT_EQ(hostIdOf(added[1]), 3);
    EXPECT_TRUE(road->daemon().running());
}

} // namespace
