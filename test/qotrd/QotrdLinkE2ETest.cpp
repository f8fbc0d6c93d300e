// qotrd's library link through the real binaries: applications' requests
// queued behind the lock and sent one at a time with consecutive message
// ids, a dead first address passed over, and zuld6261 restarted under a
// running daemon.
#include "QotrdDaemon.h"

#include "EmulatorPeer.h"

#include "ChildProcess.h"
#include "ClientRuns.h"
#include "FileWait.h"
#include "NetnsTopology.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// No node of the namespace rig has it: connects to it fail.
const std::string DEAD_ADDRESS = "10.213.0.250";
constexpr int CLIENTS = 12;

class QotrdLinkE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!NetnsTopology::haveRoot()) {
            GTEST_SKIP() << "network namespaces need root";
        }
        peer.emplace("qlink", readWholeFile(DEMO_CATALOGUE));
        ASSERT_TRUE(peer->ready()) << "zuld6261 did not connect";
    }

    void startOnline(const std::string& definition)
    {
        qotrd.define(definition);
        ASSERT_EQ(qotrd.launch({}, {}, peer->hostNamespace()), 0);
        ASSERT_GT(qotrd.waitForPid(), 0);
        ASSERT_TRUE(qotrd.waitForTrace("Library Manager now ONLINE (0x54)", "lib1", 100s)) << qotrd.traceText("lib1");
    }

    std::unique_ptr<ChildProcess> client(const std::vector<std::string>& steps, const std::string& out)
    {
        return startOrvclient(qotrd, peer->hostNamespace(), out, steps);
    }

    // One application run: its output once it ended.
    std::string run(const std::vector<std::string>& steps)
    {
        const ClientRun once = runOrvclient(qotrd, peer->hostNamespace(), dir.file("client.out"), steps);
        EXPECT_EQ(once.status, 0) << once.out << qotrd.traceText("lib1");
        return once.out;
    }

    TempDir dir;
    std::optional<EmulatorPeer> peer;
    QotrdDaemon qotrd;
};

TEST_F(QotrdLinkE2E, QueuedRequestsGoOneAtATimeWithConsecutiveIds)
{
    startOnline("lib1 " + peer->libraryAddress() + " HOSTA\n");
    const std::size_t online = qotrd.traceText("lib1").size();
    // Every application opens the library first and then waits for one
    // file, so the queries reach the daemon together and some must queue
    // behind the lock.
    const std::string go = dir.file("go");
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (int k = 0; k < CLIENTS; ++k) {
        clients.push_back(client({"waitfile:" + go, "query:2"}, dir.file("query" + std::to_string(k) + ".out")));
    }
    for (int k = 0; k < CLIENTS; ++k) {
        const auto opened = waitForFileContent(
            dir.file("query" + std::to_string(k) + ".out"),
            [](const std::string& text) { return text.find("open_orvatl(lib1) = ") != std::string::npos; }, 30s);
        ASSERT_TRUE(opened.has_value()) << "application " << k << " did not open the library";
    }
    std::ofstream(go) << "go\n";
    for (int k = 0; k < CLIENTS; ++k) {
        const std::string out = dir.file("query" + std::to_string(k) + ".out");
        EXPECT_EQ(clients[k]->wait(60s), 0) << readWholeFile(out);
        EXPECT_NE(readWholeFile(out).find("ioctl_orvatl(query) = 0"), std::string::npos) << readWholeFile(out);
    }
    const std::string trace = qotrd.traceText("lib1").substr(online);
    EXPECT_NE(trace.find("QUEUEING command"), std::string::npos) << trace;

    // Every request leaves with the next id, named by the daemon's line or
    // by its sender child's (either line may come first); a
    // queued one only after the answer to the one before it.
    const std::regex sent("HID\\(([0-9A-F]{8})\\) (SENDING command|Releasing command|SendSocketCMD)");
    std::vector<unsigned long> ids;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), sent); it != std::sregex_iterator(); ++it) {
        const unsigned long id = std::stoul((*it)[1].str(), nullptr, 16);
        if (ids.empty() || id != ids.back()) {
            if (!ids.empty()) {
                EXPECT_EQ(id, ids.back() + 1) << trace;
            }
            ids.push_back(id);
        }
        if ((*it)[2] == "Releasing command" && ids.size() > 1) {
            char answered[32];
            std::snprintf(answered, sizeof answered, "HID(%08lX) LID(", ids[ids.size() - 2]);
            const std::size_t answer = trace.find(answered);
            EXPECT_LT(answer, static_cast<std::size_t>(it->position())) << answered << "\n" << trace;
        }
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(CLIENTS)) << trace;
    EXPECT_NE(trace.find("Releasing command"), std::string::npos) << trace;
}

TEST_F(QotrdLinkE2E, DeadFirstAddressIsPassedOverForTheSecond)
{
    startOnline("lib1 " + DEAD_ADDRESS + " " + peer->libraryAddress() + " HOSTA\n");
    const std::string trace = qotrd.traceText("lib1");
    EXPECT_NE(trace.find("SendSocketCMD: connecting to library at " + DEAD_ADDRESS + " port 6261"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("SendSocketCMD: retrying connect on alternate address"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Message from library ip address " + peer->libraryAddress()), std::string::npos) << trace;
    // The library answered from its second address: the next request goes
    // there first.
    const std::size_t before = qotrd.traceText("lib1").size();
    EXPECT_NE(run({"query:2"}).find("ioctl_orvatl(query) = 0"), std::string::npos);
    const std::string later = qotrd.traceText("lib1").substr(before);
    EXPECT_EQ(later.find("error on connect call"), std::string::npos) << later;
}

TEST_F(QotrdLinkE2E, EmulatorRestartedUnderTheDaemonStillAnswers)
{
    startOnline("lib1 " + peer->libraryAddress() + " HOSTA\n");
    EXPECT_NE(run({"query:2"}).find("ioctl_orvatl(query) = 0"), std::string::npos);
    ASSERT_TRUE(peer->restart()) << "zuld6261 did not come back";
    // The restarted emulator knows the host from its host table by the
    // daemon's blank-padded identifier, without another init request.
    const std::size_t before = qotrd.traceText("lib1").size();
    EXPECT_NE(run({"query:2"}).find("ioctl_orvatl(query) = 0"), std::string::npos);
    const std::string later = qotrd.traceText("lib1").substr(before);
    EXPECT_EQ(later.find("ERROR Sending to lib1"), std::string::npos) << later;
    EXPECT_TRUE(qotrd.running());
}

} // namespace
