// The whole road of a mount: an application through liborv, qotrd in one
// network namespace, zuld6261 and the media-manager server stand-in in the
// other. Each step is one run of the C application orvclient.
#include "QotrdDaemon.h"

#include "EmulatorPeer.h"

#include "ChildProcess.h"
#include "ClientRuns.h"
#include "FileWait.h"
#include "MmServer.h"
#include "NetnsTopology.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

using namespace std::chrono_literals;

namespace {

class QotrdRoadE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!NetnsTopology::haveRoot()) {
            GTEST_SKIP() << "network namespaces need root";
        }
        peer.emplace("qroad", readWholeFile(DEMO_CATALOGUE));
        ASSERT_TRUE(peer->ready()) << "zuld6261 did not connect";
        qotrd.define("LIB1 " + peer->libraryAddress() + " HOSTA\n");
        ASSERT_EQ(qotrd.launch({}, {}, peer->hostNamespace()), 0);
        ASSERT_GT(qotrd.waitForPid(), 0);
        ASSERT_TRUE(qotrd.waitForTrace("Library Manager now ONLINE (0x54)", "LIB1", 100s)) << qotrd.traceText("LIB1");
    }

    // One application run in the daemon's namespace: its output and status.
    std::pair<std::string, int> run(const std::vector<std::string>& steps)
    {
        const ClientRun once = runOrvclient(qotrd, peer->hostNamespace(), dir.file("client.out"), steps);
        return {once.out, once.status.value_or(-1)};
    }

    // The device number of the first drive the daemon lists.
    std::string firstDevice()
    {
        const auto [out, status] = run({"devinfo"});
        std::smatch match;
        if (status != 0 || !std::regex_search(out, match, std::regex("device ([0-9A-F]{8}) "))) {
            ADD_FAILURE() << out;
            return "0";
        }
        return match[1];
    }

    TempDir dir;
    std::optional<EmulatorPeer> peer;
    QotrdDaemon qotrd;
};

TEST_F(QotrdRoadE2E, DeviceInformationListsTheEmulatorsDrives)
{
    const auto [out, status] = run({"devinfo", "devlist", "addrlist", "close"});
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("devices 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("state 2"), std::string::npos) << out; // the primary address is in use
}

TEST_F(QotrdRoadE2E, MountAndDemountThroughTheWholeRoad)
{
    const std::string device = firstDevice();
    // Waiting for the completion: the mount-complete message comes about
    // ten seconds after the initial response.
    auto [out, status] = run({"mount:" + device + ":JA0001:1", "demount:" + device + ":JA0001:1", "close"});
    EXPECT_EQ(status, 0) << out << qotrd.traceText("LIB1");
    EXPECT_NE(out.find("ioctl_orvatl(mount) = 0 errno 0 cc 0"), std::string::npos) << out;
    EXPECT_NE(out.find("ioctl_orvatl(demount) = 0 errno 0 cc 0"), std::string::npos) << out;
    const std::string trace = qotrd.traceText("LIB1");
    EXPECT_NE(trace.find("MOUNT COMPLETE, (0x20)\tcc - 0"), std::string::npos) << trace;
    EXPECT_NE(trace.find("DEMOUNT COMPLETE, (0x21)\tcc - 0"), std::string::npos) << trace;
    // The server was asked to mount and to unmount the volume.
    const auto statements = peer->server().waitForStatements(1, 1s);
    ASSERT_TRUE(statements.has_value());
    std::string asked;
    for (const std::string& statement : *statements) {
        asked += statement + "\n";
    }
    EXPECT_NE(asked.find("mount task["), std::string::npos) << asked;
    EXPECT_NE(asked.find("unmount task["), std::string::npos) << asked;
    EXPECT_NE(asked.find("volname[\"JA0001\"]"), std::string::npos) << asked;
}

// The watcher sees the mount's completion as the library's delayed
// response: eventpeek waiting beside the application prints it, with the
// volume's category from the catalogue.
TEST_F(QotrdRoadE2E, EventpeekPrintsTheMountComplete)
{
    const std::string device = firstDevice();
    const std::string out = dir.file("eventpeek.out");
    const auto watcher = startEventpeek(qotrd, peer->hostNamespace(), out, "lib1", 60);
    ASSERT_TRUE(qotrd.waitForTrace("LibEventWait6261 time 60", "LIB1")) << qotrd.traceText("LIB1");

    const auto [client, status] = run({"mount:" + device + ":JA0001:1", "close"});
    ASSERT_EQ(status, 0) << client << qotrd.traceText("LIB1");
    const auto printed = waitForFileContent(
        out, [](const std::string& text) { return text.find("vision read volser") != std::string::npos; }, 30s);
    ASSERT_TRUE(printed.has_value()) << readWholeFile(out) << qotrd.traceText("LIB1");
    const std::string program = EVENTPEEK_PATH;
    const std::regex expected(program + ": [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d{2}:\\d{2}:\\d{2} \\d{4}\n"
                                        "A delayed response message has been recieved.\n"
                                        "Request ID: [0-9A-F]+\n"
                                        "Mount complete\n"
                                        "   completion code......Complete - No error.\n"
                                        "   operation flags......00\n"
                                        "   category.............0100\n" // JA0001's group in the catalogue
                                        "   operation volser.....JA0001\n"
                                        "   vision read volser...JA0001\n");
    EXPECT_TRUE(std::regex_match(*printed, expected)) << *printed;
    // The request id is the one of the library's mount-complete message.
    const std::string trace = qotrd.traceText("LIB1");
    std::smatch traced, shown;
    ASSERT_TRUE(std::regex_search(trace, traced, std::regex("HID\\(([0-9A-F]{8})\\), MOUNT COMPLETE, \\(0x20\\)")))
        << trace;
    ASSERT_TRUE(std::regex_search(*printed, shown, std::regex("Request ID: ([0-9A-F]+)\n")));
    EXPECT_EQ(std::stoul(shown[1], nullptr, 16), std::stoul(traced[1], nullptr, 16)) << trace;
}

TEST_F(QotrdRoadE2E, MountWithoutWaitIsAnsweredAtItsInitialResponse)
{
    const std::string device = firstDevice();
    auto [out, status] = run({"mount:" + device + ":JA0002:0", "qmid:0"});
    EXPECT_EQ(status, 0) << out << qotrd.traceText("LIB1");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(out, match, std::regex("order message id ([0-9A-F]{8})"))) << out;
    EXPECT_NE(match[1], "00000000");
    EXPECT_NE(out.find("ioctl_orvatl(qmid) = 0"), std::string::npos) << out;
    // The completion later finds no request and is only traced.
    EXPECT_TRUE(qotrd.waitForTrace("User Command not found.", "LIB1", 30s)) << qotrd.traceText("LIB1");
}

TEST_F(QotrdRoadE2E, CategoryAuditAndQueryAreAnsweredByTheLibrary)
{
    const auto [out, status] = run({"setcat:JA0004:100:200", "audit:JA0004:0", "query:1:JA0004", "query:2"});
    for (const char* call : {"setcat", "audit", "query"}) {
        std::smatch match;
        const std::regex answered(std::string("ioctl_orvatl\\(") + call + "\\) = -?[0-9]+ errno [0-9]+ cc ([0-9]+)");
        ASSERT_TRUE(std::regex_search(out, match, answered)) << call << "\n" << out;
        // Answered by the library, not by a failed transport or time-out.
        EXPECT_NE(match[1], "38") << out;
        EXPECT_NE(match[1], "43") << out;
        EXPECT_NE(match[1], "48") << out;
    }
    EXPECT_NE(out.find("data type 2\nioctl_orvatl(query) = 0"), std::string::npos) << out << qotrd.traceText("LIB1");
    (void)status;
}

TEST_F(QotrdRoadE2E, CloseAnswersAPendingMountWith43)
{
    const std::string device = firstDevice();
    const std::string out = dir.file("pending.out");
    const auto waiting = startOrvclient(qotrd, "", out, {"mount:" + device + ":JA0001:1"});
    ASSERT_TRUE(qotrd.waitForTrace("PLF_MOUNT", "LIB1", 10s));
    // Another process closes the waiting one's descriptor (descriptors are
    // the daemon's, not the process's): the device lookup's run had 1, the
    // waiting mount has 2.
    const auto [closer, status] = run({"closeld:2"});
    EXPECT_NE(closer.find("close_orvatl(other) = 0"), std::string::npos) << closer;
    ASSERT_EQ(waiting->wait(20s), 1);
    EXPECT_NE(readWholeFile(out).find("ioctl_orvatl(mount) = -1 errno 5 cc 43"), std::string::npos)
        << readWholeFile(out);
    (void)status;
}

TEST_F(QotrdRoadE2E, HundredClientsAreAnsweredWhileAMountIsInFlight)
{
    const std::string device = firstDevice();
    const auto mounting = startOrvclient(qotrd, "", dir.file("mount.out"), {"mount:" + device + ":JA0002:1", "close"});
    ASSERT_TRUE(qotrd.waitForTrace("PLF_MOUNT", "LIB1", 10s));
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (int i = 0; i < 100; ++i) {
        clients.push_back(startOrvclient(qotrd, "", "/dev/null", {"devinfo", "addrlist", "close"}));
    }
    int answered = 0;
    for (auto& client : clients) {
        answered += client->wait(30s) == 0 ? 1 : 0;
    }
    EXPECT_EQ(answered, 100);
    ASSERT_EQ(mounting->wait(40s), 0) << readWholeFile(dir.file("mount.out"));
    EXPECT_NE(readWholeFile(dir.file("mount.out")).find("ioctl_orvatl(mount) = 0 errno 0 cc 0"), std::string::npos);
}

} // namespace
