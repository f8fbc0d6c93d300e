// qotrd against the real zuld6261 and the media-manager server stand-in,
// each side in a network namespace of its own at the LM port: the daemon
// introduces its host, learns its host id, reads the attachment
// configuration into its device list and sees the library come online.
#include "QotrdDaemon.h"

#include "EmulatorPeer.h"

#include "ChildProcess.h"
#include "FileWait.h"
#include "MmServer.h"
#include "NetnsTopology.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

constexpr int DRIVES = 3;

std::string catalogue()
{
    std::string text = "server MountTime=100 UnmountTime=100\n"
                       "Library LibraryName=LIB1 LMName=LM1\n";
    for (int k = 1; k <= DRIVES; ++k) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Drive DriveName=DRV%02d LibraryName=LIB1 Manufacturer=IBM Model=07252S1C "
                      "SerialNumber=00000%02dA%04d\n",
                      k, k, k);
        text += line;
    }
    return text;
}

class QotrdEmulatorE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!NetnsTopology::haveRoot()) {
            GTEST_SKIP() << "network namespaces need root";
        }
        peer.emplace("qemu", catalogue());
        ASSERT_TRUE(peer->ready()) << "zuld6261 did not connect";
    }

    std::optional<EmulatorPeer> peer;
    QotrdDaemon qotrd;
};

TEST_F(QotrdEmulatorE2E, InitialisesReadsTheDevicesAndGoesOnline)
{
    qotrd.define("lib1 " + peer->libraryAddress() + " HOSTA\n");
    ASSERT_EQ(qotrd.launch({}, {}, peer->hostNamespace()), 0);
    ASSERT_GT(qotrd.waitForPid(), 0);
    // The emulator opens its listener after its hellos; the init request's
    // sender keeps trying until it is there.
    ASSERT_TRUE(qotrd.waitForTrace("Library Manager now ONLINE (0x54)", "lib1", 100s)) << qotrd.traceText("lib1");
    const std::string trace = qotrd.traceText("lib1");
    EXPECT_NE(trace.find("(0x81) library initial HID("), std::string::npos) << trace;
    EXPECT_NE(trace.find("Sending (0x82) read attachment configuration for page 0"), std::string::npos);
    EXPECT_NE(trace.find("\tTotal devices " + std::to_string(DRIVES)), std::string::npos) << trace;
    EXPECT_NE(trace.find("\ttype 007252, model S1C"), std::string::npos) << trace;
    EXPECT_TRUE(qotrd.running());
    // The emulator knows the host by its identifier.
    const auto hosts = readWholeFile(peer->dir().file("lmclients.txt"));
    EXPECT_NE(hosts.find("HOSTA"), std::string::npos) << hosts;
}

} // namespace
