// qotrd against a scripted library manager that falls silent, each in a
// network namespace of its own, with the wait for an answer shortened to a
// few seconds: an order sent once more after the first time-out, answered
// with 48 after the second, the library taken offline and initialised
// again; an init request that is never answered sent again until the
// manager answers. What the manager received comes from its log, what the
// application got from its output, what the daemon did from its trace.
#include "QotrdDaemon.h"

#include "LmScriptPeer.h"
#include "ScriptFrames.h"

#include "ChildProcess.h"
#include "ClientRuns.h"
#include "FileWait.h"
#include "NetnsTopology.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using ScriptFrames::attachmentPageOfOneDrive;
using ScriptFrames::initResponse;
using ScriptFrames::libraryInformation;
using ScriptFrames::online;

constexpr int RESPONSE_WAIT = 2;
const std::string ONLINE = "Library Manager now ONLINE (0x54)";
const std::string INIT_SENT = "Sending (0x80) initialization request";
const std::string REINITIALISING = "Taking Library lib1 offline to host and reinitializing";
// The manager's own waits: long enough for any time-out of the daemon.
const std::string FOR_THE_CLIENT = " 60000\n";
const std::string FOR_THE_DAEMON = " 15000\n";

// The init exchange up to online, then the answer to one query.
// The manager's messages carry the ids from firstId on.
std::string initialisedThenAnswering(int firstId, const std::string& lastMessageId)
{
    auto id = [firstId](int k) {
        char text[9];
        std::snprintf(text, sizeof text, "%08X", firstId + k);
        return std::string(text);
    };
    return initResponse(id(0), lastMessageId) + "expect 82" + FOR_THE_DAEMON + attachmentPageOfOneDrive(id(1)) +
           online(id(2)) + "expect 31" + FOR_THE_CLIENT + libraryInformation(id(3));
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

std::vector<LmScriptPeer::Received> ofType(const std::vector<LmScriptPeer::Received>& frames, const std::string& type)
{
    std::vector<LmScriptPeer::Received> chosen;
    for (const auto& frame : frames) {
        if (frame.type == type) {
            chosen.push_back(frame);
        }
    }
    return chosen;
}

class QotrdSilentLibraryE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!NetnsTopology::haveRoot()) {
            GTEST_SKIP() << "network namespaces need root";
        }
        topology.emplace("qsil", 2);
    }

    // The manager plays the script; the daemon starts once it listens.
    void start(const std::string& script)
    {
        manager.emplace(script, dir.path(), topology->name(0), topology->address(1));
        ASSERT_TRUE(manager->listening(10s)) << manager->errors();
        // The traces dumped at a time-out are formatted by the real dumpfmt.
        ASSERT_EQ(symlink(DUMPFMT_PATH, qotrd.path("/bin/dumpfmt").c_str()), 0);
        qotrd.define("lib1 " + topology->address(0) + " HOSTA\n");
        ASSERT_EQ(qotrd.launch({}, {"QOTRD_RESPONSE_WAIT=" + std::to_string(RESPONSE_WAIT)}, topology->name(1)), 0);
        ASSERT_GT(qotrd.waitForPid(), 0);
    }

    std::string trace() const { return qotrd.traceText("lib1"); }

    // The library has come online `times` times (within bound).
    bool onlineTimes(std::size_t times, std::chrono::milliseconds bound) const
    {
        return waitForCondition(
            qotrd.path("/var/log"), [&] { return count(trace(), ONLINE) >= times; }, bound);
    }

    // An application that queries the library information.
    std::unique_ptr<ChildProcess> startQuery(std::string* out)
    {
        *out = dir.file("client" + std::to_string(++clients) + ".out");
        return startOrvclient(qotrd, topology->name(1), *out, {"query:2"});
    }

    // One query from start to end: its exit status and output.
    std::pair<std::optional<int>, std::string> query()
    {
        std::string out;
        const auto status = startQuery(&out)->wait(60s);
        return {status, readWholeFile(out)};
    }

    TempDir dir;
    std::optional<NetnsTopology> topology;
    QotrdDaemon qotrd;
    std::optional<LmScriptPeer> manager;
    int clients = 0;
};

TEST_F(QotrdSilentLibraryE2E, UnansweredOrderIsSentOnceMoreThenAnswered48AndTheLibraryInitialisedAgain)
{
    // Online, then silent for the query and its resend; the init request
    // that follows is answered, and so is the next query.
    start("expect 80" + FOR_THE_DAEMON + initResponse("00000001") + "expect 82" + FOR_THE_DAEMON +
          attachmentPageOfOneDrive("00000002") + online("00000003") + "expect 31" + FOR_THE_CLIENT + "expect 31" +
          FOR_THE_DAEMON + "expect 80" + FOR_THE_DAEMON + initialisedThenAnswering(0x11, "00000200"));
    ASSERT_TRUE(onlineTimes(1, 30s)) << trace() << manager->log();

    const auto asked = Clock::now();
    std::string silentPath, queuedPath;
    const auto silentQuery = startQuery(&silentPath);
    ASSERT_TRUE(manager->waitForLog("RECV type=31", 30s)) << manager->log() << trace();
    // A second application's query waits behind the lock of the first.
    const auto queuedQuery = startQuery(&queuedPath);
    EXPECT_TRUE(qotrd.waitForTrace("QUEUEING command", "lib1")) << trace();
    const auto silent = silentQuery->wait(60s);
    const auto waited = Clock::now() - asked;
    const std::string silentOut = readWholeFile(silentPath);
    EXPECT_EQ(silent, 1) << silentOut;
    EXPECT_NE(silentOut.find("ioctl_orvatl(query) = -1 errno 5 cc 48"), std::string::npos) << silentOut << trace();
    // Two time limits ran out, each of whole seconds counted from a
    // second already begun.
    EXPECT_GE(waited, std::chrono::seconds(2 * RESPONSE_WAIT - 2));

    // Taken offline, the library answers what waited behind the lock.
    EXPECT_EQ(queuedQuery->wait(60s), 1);
    const std::string queuedOut = readWholeFile(queuedPath);
    EXPECT_NE(queuedOut.find("ioctl_orvatl(query) = -1 errno 5 cc 46"), std::string::npos) << queuedOut << trace();

    ASSERT_TRUE(onlineTimes(2, 30s)) << trace() << manager->log();
    const auto [answered, answeredOut] = query();
    EXPECT_EQ(answered, 0) << answeredOut << trace();
    EXPECT_NE(answeredOut.find("data type 2\nioctl_orvatl(query) = 0 errno 0 cc 0"), std::string::npos) << answeredOut;

    const std::string log = manager->logOnceScripted(30s);
    EXPECT_NE(log.find("SCRIPT END"), std::string::npos) << log;
    const auto frames = LmScriptPeer::frames(log);
    const auto orders = ofType(frames, "31");
    ASSERT_EQ(orders.size(), 3u) << log;
    // The resend is the same frame with the same message id: the first
    // after the init response's last id 0x100 and the page request.
    EXPECT_EQ(orders[0].id, "00000102");
    EXPECT_EQ(orders[1].bytes, orders[0].bytes);
    // After the fresh init the ids go on from its last id, 0x200.
    EXPECT_EQ(orders[2].id, "00000202");
    const auto inits = ofType(frames, "80");
    ASSERT_EQ(inits.size(), 2u) << log;
    // The fresh init request came only after the resend.
    std::size_t resend = 0, reinit = 0;
    for (std::size_t k = 0, seen31 = 0, seen80 = 0; k < frames.size(); ++k) {
        if (frames[k].type == "31" && ++seen31 == 2) {
            resend = k;
        }
        if (frames[k].type == "80" && ++seen80 == 2) {
            reinit = k;
        }
    }
    EXPECT_LT(resend, reinit) << log;

    const std::string text = trace();
    EXPECT_EQ(count(text, "NUMBER(A123)"), 2u) << text;
    EXPECT_NE(qotrd.traceText().find("Library response time limit 2 s"), std::string::npos) << qotrd.traceText();
    for (const char* line : {"HID(00000102) SENDING command, timer", "HID(00000102) counter 0, retries 1, time 2",
                             "HID(00000102) No CMD response received, resending command retry 1",
                             "HID(00000102) counter 1, retries 1, time 2", "HID(00000102) No CMD response received\n",
                             "(0x81) library initial HID(00000200)"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(count(text, REINITIALISING), 1u) << text;
    EXPECT_EQ(count(text, INIT_SENT), 2u) << text;
    // One answer to each application, none lost on the way.
    EXPECT_EQ(text.find("ERROR writing"), std::string::npos) << text;
    EXPECT_EQ(text.find("user command not found"), std::string::npos) << text;
    // The time-out dumped the traces, the time-out's own lines among them.
    const auto dump = waitForFileContent(
        qotrd.path("/var/log/dumpfmt.dump1"),
        [](const std::string& t) { return t.find("HID(00000102) No CMD response received") != std::string::npos; },
        10s);
    EXPECT_TRUE(dump.has_value()) << readWholeFile(qotrd.path("/var/log/dumpfmt.dump1"));
    EXPECT_TRUE(qotrd.running());
}

struct UnansweredInitCase {
    const char* name;
    int silentTimes;                     // init requests the manager leaves unanswered
    std::vector<std::string> traceHolds; // lines of the library's trace
    std::size_t reinitialisations;
};

class QotrdUnansweredInitE2E : public QotrdSilentLibraryE2E,
                               public ::testing::WithParamInterface<UnansweredInitCase> {};

TEST_P(QotrdUnansweredInitE2E, InitIsSentAgainUntilAnsweredAndTheLibraryServes)
{
    const UnansweredInitCase& row = GetParam();
    std::string script = "expect 80" + FOR_THE_DAEMON;
    for (int k = 0; k < row.silentTimes; ++k) {
        script += "expect 80" + FOR_THE_DAEMON;
    }
    start(script + initialisedThenAnswering(0x01, "00000100"));
    ASSERT_TRUE(onlineTimes(1, 30s)) << trace() << manager->log();
    const auto [status, out] = query();
    EXPECT_EQ(status, 0) << out << trace();
    EXPECT_NE(out.find("ioctl_orvatl(query) = 0 errno 0 cc 0"), std::string::npos) << out;

    const std::string log = manager->logOnceScripted(30s);
    EXPECT_NE(log.find("SCRIPT END"), std::string::npos) << log;
    const auto inits = ofType(LmScriptPeer::frames(log), "80");
    ASSERT_EQ(inits.size(), static_cast<std::size_t>(row.silentTimes + 1)) << log;
    for (const auto& init : inits) {
        EXPECT_EQ(init.bytes, inits[0].bytes) << log;
        EXPECT_EQ(init.id, "00000000");
    }
    const std::string text = trace();
    for (const std::string& line : row.traceHolds) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(count(text, REINITIALISING), row.reinitialisations) << text;
    EXPECT_EQ(count(text, INIT_SENT), 1 + row.reinitialisations) << text;
    EXPECT_TRUE(qotrd.running());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QotrdUnansweredInitE2E,
    ::testing::Values(UnansweredInitCase{"AnsweredWhenSentAgain",
                                         1,
                                         {"HID(00000000) No CMD response received, resending command retry 1"},
                                         0},
                      UnansweredInitCase{"AnsweredAfterAFreshInit",
                                         2,
                                         {"HID(00000000) No CMD response received, resending command retry 1",
                                          "HID(00000000) No CMD response received\n"},
                                         1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
