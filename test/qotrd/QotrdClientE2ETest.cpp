// Applications through liborv against the real qotrd under a root prefix:
// opens, closes, refusals of the header, the synchronous answers, requests
// refused while the library is offline, the debug lines, and clients that
// stall or come at once.
#include "QotrdDaemon.h"

#include "ClientRuns.h"
#include "LmTestHost.h"
#include "orvatl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// SetUp waits for this trace line because tests connect right after it, and a pid file alone does
// not show that start-up is complete.
constexpr const char* LOADED = "ORV Automated Tape Library Daemon Loaded.";

// Googletest builds a new fixture for each test, so each has its own daemon, root folder and
// descriptor numbering. That is why tests can expect the first open to return descriptor 1.
class QotrdClientE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A library manager that never answers: the library stays offline.
        const int port = LmTestHost::freePort("127.0.0.1");
        ASSERT_GT(port, 0);
        daemon.define("LIB1 127.0.0.1:" + std::to_string(port) + " LIB1ID\n");
        // A starter that does not end in time gives nullopt, which is unequal to 0 and fails here
        // as well.
        ASSERT_EQ(daemon.launch(), 0);
        // This call also stores the pid that the destructor of QotrdDaemon kills; without it the
        // destructor would skip the kill.
        ASSERT_GT(daemon.waitForPid(), 0);
        ASSERT_TRUE(daemon.waitForTrace(LOADED)) << daemon.traceText();
    }

    // orvclient's output and exit status.
    std::pair<std::string, int> run(const std::vector<std::string>& args)
    {
        const std::string out = daemon.path("/client.out");
        ChildProcess::Options options;
        options.env = {"ZULD_ROOT=" + daemon.path("")};
        options.stdoutPath = out;
        std::vector<std::string> argv = {ORVCLIENT_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess client(argv, options);
        // The output file is read only after this wait, so a client that ended in time has written
        // everything. A timeout becomes status -1, which no test expects.
        const auto status = client.wait(20s);
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return {text.str(), status.value_or(-1)};
    }

    // Sends a raw header; the daemon's reply, or INT32_MIN without one.
    HeaderReply rawHeader(std::uint8_t op, int descriptor, int* keep = nullptr)
    {
        ClientRequestHeader header{};
        header.op = op;
        header.descriptor = descriptor;
        return daemon.sendHeader(header, keep);
    }

    // The reply to an open is the new descriptor. sendHeader closes this connection, yet the
    // descriptor stays usable on later ones, which the refusal and stall tests rely on.
    int openDescriptor()
    {
        ClientRequestHeader header{};
        header.op = LM_LIBRARYOPEN;
        std::strcpy(header.libraryName, "LIB1");
        return daemon.sendHeader(header);
    }

    QotrdDaemon daemon;
};

TEST_F(QotrdClientE2E, OpenCaseInsensitiveDeviceInfoAddressListAndClose)
{
    // The definition says LIB1, so the lower-case name here is what tests the case-insensitive
    // lookup.
    const auto [out, status] = run({"lib1", "devinfo", "devlist", "addrlist", "close"});
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("open_orvatl(lib1) = 1 errno 0"), std::string::npos) << out;
    // Offline: the answers hold no device, yet the transfers succeed.
    EXPECT_NE(out.find("devices 0\nioctl_orvatl(devinfo) = 0"), std::string::npos) << out;
    EXPECT_NE(out.find("ioctl_orvatl(devlist) = 0"), std::string::npos) << out;
    // The address list repeats the name, identifier and address from the definition written in
    // SetUp, so it can be answered without the library manager.
    EXPECT_NE(out.find("address LIB1 LIB1ID 127.0.0.1 state 1"), std::string::npos) << out;
    EXPECT_NE(out.find("close_orvatl = 0"), std::string::npos) << out;
    // The log records the offline failure even though the call itself returned 0. It is searched
    // under LIB1, the library's own ring files.
    EXPECT_TRUE(daemon.waitForTrace("DevInfo6261 failed: Library Offline To Host", "LIB1"));
}

TEST_F(QotrdClientE2E, UnknownLibraryIsNoDevice)
{
    const auto [out, status] = run({"NOLIB"});
    EXPECT_EQ(status, 1);
    // 19 is ENODEV on Linux.
    EXPECT_NE(out.find("open_orvatl(NOLIB) = -1 errno 19"), std::string::npos) << out;
    // No library matched the name, so the line is looked for in the daemon's own log, the default
    // target.
    EXPECT_TRUE(daemon.waitForTrace("LM_LIBRARYOPEN function, unable to find library NOLIB"));
}

TEST_F(QotrdClientE2E, OrdersOfAnOfflineLibraryAreRefusedAtOnce)
{
    const auto [out, status] = run({"LIB1", "mount:10:VOL001:0", "demount:10:VOL001:1", "setcat:VOL001:FF10:0",
                                    "audit:VOL001:0", "query:2", "qmid:1234", "close"});
    EXPECT_EQ(status, 1);
    // One run issues all six orders, so finding each line also shows that orvclient carries on
    // after a failed step. errno 5 is EIO.
    for (const char* call : {"mount", "demount", "setcat", "audit", "query", "qmid"}) {
        EXPECT_NE(out.find(std::string("ioctl_orvatl(") + call + ") = -1 errno 5 cc 46"), std::string::npos)
            << call << "\n"
            << out;
    }
    EXPECT_TRUE(daemon.waitForTrace("Mount6261 failed: Library Offline To Host", "LIB1"));
}

struct RefusalCase {
    const char* label;
    std::uint8_t op;
    // True sends the descriptor just opened, false one that was never handed out.
    bool knownDescriptor;
    HeaderReply reply;
};

// Only the parameter interface is added, because the fixture already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class QotrdRefusalE2E : public QotrdClientE2E, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(QotrdRefusalE2E, HeaderReplyIsTheRefusal)
{
    const int ld = openDescriptor();
    ASSERT_GT(ld, 0);
    // With one open on a fresh daemon ld is 1, so ld + 7 asks for descriptor 8, which does not
    // exist. Refusals come back as positive errno values in the header reply.
    EXPECT_EQ(rawHeader(GetParam().op, GetParam().knownDescriptor ? ld : ld + 7), GetParam().reply);
}

// 19 is ENODEV and 22 is EINVAL. Request 36 is answered with 0, so it counts as no error although
// it is labelled obsolete.
INSTANTIATE_TEST_SUITE_P(Refusals, QotrdRefusalE2E,
                         ::testing::Values(RefusalCase{"NoSuchDescriptor", ORV_OP_MOUNT, false, 19},
                                           RefusalCase{"CloseOfNoSuchDescriptor", LM_LIBRARYCLOSE, false, 19},
                                           RefusalCase{"UnknownRequest", 0x7F, true, 22},
                                           RefusalCase{"Obsolete", 36, true, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(QotrdClientE2E, RefusalThroughLiborvIsTheErrnoWithIoFailed)
{
    // The mount follows the close in the same run, so it uses a descriptor the daemon no longer
    // knows. The library turns the daemon's reply of 19 into -1 with that errno.
    const auto [out, status] = run({"LIB1", "close", "mount:10:VOL001:0"});
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("ioctl_orvatl(mount) = -1 errno 19 cc 38"), std::string::npos) << out;
}

TEST_F(QotrdClientE2E, StalledClientIsDroppedWhileTheNextIsServed)
{
    const int ld = openDescriptor();
    int stalled = -1;
    // Reply 0 means the header was accepted and the daemon now waits for the mount record on this
    // same connection, so the connection has to be kept open.
    ASSERT_EQ(rawHeader(ORV_OP_MOUNT, ld, &stalled), 0);
    // Half a record, then silence: the daemon gives up on this client only.
    MountArg half{};
    ASSERT_EQ(send(stalled, &half, 20, MSG_NOSIGNAL), 20);
    // This client runs while the stalled connection is still open, so a daemon blocked on that one
    // could not answer in the meantime.
    const auto [out, status] = run({"LIB1", "addrlist"});
    EXPECT_EQ(status, 0) << out;
    char byte;
    pollfd entry{stalled, POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 10000), 1);
    // 0 is an orderly close by the daemon; a reply byte would give 1 and a reset -1.
    EXPECT_EQ(recv(stalled, &byte, 1, 0), 0);
    close(stalled);
    EXPECT_TRUE(daemon.waitForTrace("ERROR reading command struct from client: Connection timed out", "LIB1"));
}

TEST_F(QotrdClientE2E, DebugLinesOfEveryCall)
{
    const auto [out, status] = run({"-d", "LIB1", "addrlist", "close"});
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("open_orvatl: Library LIB1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ioctl_orvatl: Library descriptor 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("close_orvatl: Library descriptor 1\n"), std::string::npos) << out;
}

TEST_F(QotrdClientE2E, ClientsAtOnceAreEachServed)
{
    // All eight are started before the first wait, so that their requests can overlap. Output goes
    // to /dev/null as only the exit statuses matter.
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(startOrvclient(daemon, "", "/dev/null", {"devinfo", "addrlist", "close"}, "LIB1"));
    }
    for (auto& client : clients) {
        EXPECT_EQ(client->wait(20s), 0);
    }
}

} // namespace
