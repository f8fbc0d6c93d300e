// Mounts and demounts through the real zuld6261 binary against the real
// media-manager server stand-in: the frame goes in, the server gets its
// requests, the host gets the initial response at once and the completion
// message as soon as the server has finished the task.
#include "EmulatorRoad.h"
#include "LmFrame.h"
#include "LmTestHost.h"
#include "NetnsTopology.h"
#include "OrderAnswers.h"
#include "ServerStatements.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Frame = LmTestHost::Frame;

constexpr std::uint8_t CHANNEL_ADAPTER = 0x5A;

// A 0x31 frame carrying one order block.
Frame orderFrame(std::uint8_t code, std::uint8_t flags, const std::string& volser, std::uint16_t target,
                 std::uint32_t messageId)
{
    return LmTestHost::orderRequest(LmTestHost::orderBlock(code, flags, volser, target), 1, 1, messageId, 0,
                                    CHANNEL_ADAPTER);
}

using ServerStatements::hello;

const std::string DRIVE_SHOW = ServerStatements::driveReport(1);

std::string volumeShow(const std::string& name)
{
    return ServerStatements::volumeReport(1, 1, ServerStatements::volumeNamed(name));
}

// The part of a show request after its task clause, which carries a task id
// of the API's own making.
std::string afterTask(const std::string& statement)
{
    const std::size_t end = statement.find("\"] ");
    return end == std::string::npos ? statement : statement.substr(end + 3);
}

std::string driveRule(bool loaded)
{
    return std::string("on report\\[Drive\\.\n  success text[\"DRV1\" \"IBM\" \"03592E08\" \"SN1\" \"LIB1\" \"DG1\" ") +
           "\"ABC123\" \"" + (loaded ? "loaded" : "empty") +
           "\" \"false\" \"false\" \"3\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\"]\nend\n";
}

std::string volumeRule(const std::string& name, const std::string& group)
{
    return "on streq\\(Volume\\.\"VolumeName\" \"" + name + "\"\\)\n  success text[\"" + name + "\" \"P" + name +
           "\" \"" + group + "\" \"APP\" \"\" \"\" \"0\" \"\" \"\" \"\" \"\" \"\"]\nend\n";
}

// One emulator with its server and one host, on loopback or between
// network namespaces.
EmulatorRoad::Options roadOptions(const std::string& script, const std::string& settings, bool namespaces)
{
    EmulatorRoad::Options options;
    options.emulatorPath = ZULD6261_PATH;
    options.server.script = script;
    options.settings = settings;
    options.namespaces = namespaces;
    options.namespaceTag = "zord";
    return options;
}

const std::string MOUNT_DONE = "on ^mount\n  accept\n  delay 200\n  success text[\"H1\"]\nend\n";

// The mount road: lookups and the mount with the request's task id (its
// message id in hexadecimal, bit 31 set) and the host's address, the
// initial response, then the mount-complete message once the server has finished.
void mountRoad(EmulatorRoad& road)
{
    const Frame frame = orderFrame(0x01, 0x80, "V00001", 0, 0x81000005u);
    ASSERT_TRUE(road.send(frame)) << "zuld6261 takes no frame: " << road.trace();
    std::vector<Frame> got = road.host().collect(1, 10s);
    ASSERT_EQ(got.size(), 1u) << road.trace();
    EXPECT_EQ(got[0], OrderAnswers::initialResponse(frame, 1, 0x00, 0, "V00001")) << LmTestHost::hex(got[0]);

    const std::vector<std::string> statements = road.server().statements();
    ASSERT_EQ(statements.size(), 5u) << road.trace();
    EXPECT_EQ(statements[0], hello("6261LM", "6261LM-1"));
    EXPECT_EQ(statements[1], hello("6261ADM", "6261ADM-1"));
    EXPECT_EQ(afterTask(statements[2]), DRIVE_SHOW);
    EXPECT_EQ(afterTask(statements[3]), volumeShow("V00001"));
    EXPECT_EQ(statements[4],
              "mount task[\"0x81000005\"] volname[\"V00001\"] report[MountLogical.\"MountLogicalHandle\"] "
              "drive[\"DRV1\"] when[\"blocking\"] where[\"" +
                  road.hostAddress() + "\"];");

    got = road.host().collect(1, 30s);
    ASSERT_EQ(got.size(), 1u) << road.trace();
    EXPECT_EQ(got[0], OrderAnswers::completion(0x20, frame, 2, 0x00, 0x0100, "V00001")) << LmTestHost::hex(got[0]);
    EXPECT_EQ(road.server().statements().size(), 5u);
    EXPECT_TRUE(road.daemon().running()) << road.errorOutput();
}

TEST(OrdersE2E, MountRoadOnLoopback)
{
    EmulatorRoad road(roadOptions(driveRule(false) + volumeRule("V00001", "0x100") + MOUNT_DONE, "", false));
    mountRoad(road);
}

TEST(OrdersE2E, MountRoadBetweenNamespaces)
{
    if (!NetnsTopology::haveRoot()) {
        GTEST_SKIP() << "network namespaces need root";
    }
    EmulatorRoad road(roadOptions(driveRule(false) + volumeRule("V00001", "0x100") + MOUNT_DONE, "", true));
    mountRoad(road);
}

// The demount road: the unmount by serial, the move into the target
// category, the initial response with no serial, then the demount-complete
// message with the volume as the lookup found it.
TEST(OrdersE2E, DemountRoadOnLoopback)
{
    EmulatorRoad road(
        roadOptions(driveRule(true) + volumeRule("V00001", "0x100") +
                        "on report\\[CartridgeGroup\\.\n  success text[\"0x200\" \"1000\" \"false\"]\nend\n"
                        "on ^unmount\n  accept\n  delay 200\n  success\nend\n",
                    "", false));
    const Frame frame = orderFrame(0x02, 0x80, "V00001", 0x200, 0x01000006u);
    ASSERT_TRUE(road.send(frame)) << "zuld6261 takes no frame: " << road.trace();
    std::vector<Frame> got = road.host().collect(1, 10s);
    ASSERT_EQ(got.size(), 1u) << road.trace();
    EXPECT_EQ(got[0], OrderAnswers::initialResponse(frame, 1, 0x00, 0, "")) << LmTestHost::hex(got[0]);

    const std::vector<std::string> statements = road.server().statements();
    ASSERT_EQ(statements.size(), 7u) << road.trace();
    EXPECT_EQ(afterTask(statements[2]), DRIVE_SHOW);
    EXPECT_EQ(afterTask(statements[3]), volumeShow("V00001"));
    EXPECT_EQ(statements[4].rfind("unmount task[\"0x1000006\"] volname[\"V00001\"] report[", 0), 0u) << statements[4];
    EXPECT_EQ(afterTask(statements[5]),
              "report[CartridgeGroup.\"CartridgeGroupName\" CartridgeGroup.\"CartridgeGroupPriority\" "
              "CartridgeGroup.\"IsScratchPool\"] number[1..1] match[streq(CartridgeGroup.\"CartridgeGroupName\" "
              "\"0x200\")] order[strlohi(CartridgeGroup.\"CartridgeGroupName\")];");
    EXPECT_EQ(afterTask(statements[6]),
              "match[regex(\"^V00001\" cartridge.\"cartridgepcl\")] set[cartridge.\"cartridgegroupname\" \"0x200\"];");

    got = road.host().collect(1, 30s);
    ASSERT_EQ(got.size(), 1u) << road.trace();
    EXPECT_EQ(got[0], OrderAnswers::completion(0x21, frame, 2, 0x00, 0x0100, "V00001")) << LmTestHost::hex(got[0]);
    EXPECT_TRUE(road.daemon().running()) << road.errorOutput();
}

// Errors, a blocked mount the server cancels and a refused mount: each
// completion carries the code of its server answer. Each poll of the idle
// walk reads one waiting answer, so the answers come in list order and all
// completions go out in the first walk.
TEST(OrdersE2E, ServerAnswersMapToCompletionCodes)
{
    struct Case {
        std::uint8_t order;
        std::string volser;
        std::string end;
        std::uint32_t messageId;
        std::uint8_t era;
        std::optional<std::uint8_t> code;
    };
    const Case cases[] = {
        {0x01, "VERR01", "delay 50\n  error loctext[\"no message id\"]", 0x01000011u, 0x00, 0x21},
        {0x01, "VGON01", "delay 50\n  error loctext[\"VRZ1015E drive not available\"]", 0x01000012u, 0x00, 0x64},
        {0x01, "VREF01", "", 0x01000013u, 0x40, std::nullopt},
        {0x01, "VBLK01", "delay 300\n  cancelled", 0x01000014u, 0x00, 0x23},
        {0x02, "V00001", "delay 600\n  error loctext[\"VRZ1401E volume not found\"]", 0x01000015u, 0x00, 0x43},
    };
    std::string script = driveRule(true) + volumeRule("V00001", "0x100");
    for (const Case& c : cases) {
        if (c.order == 0x01) {
            script += volumeRule(c.volser, "0x100") + "on volname\\[\"" + c.volser + "\"\\]\n  " +
                      (c.code ? "accept\n  " + c.end : std::string("unacceptable")) + "\nend\n";
        } else {
            script += "on ^unmount\n  accept\n  " + c.end + "\nend\n";
        }
    }
    EmulatorRoad road(roadOptions(script, "blockmounts = false\n", false));

    std::uint32_t id = 0;
    std::map<std::uint32_t, std::uint8_t> expected;
    for (const Case& c : cases) {
        const Frame frame = orderFrame(c.order, 0x80, c.volser, 0, c.messageId);
        ASSERT_TRUE(road.send(frame)) << "zuld6261 takes no frame: " << road.trace();
        std::vector<Frame> got = road.host().collect(1, 10s);
        ASSERT_EQ(got.size(), 1u) << c.volser << road.trace();
        EXPECT_EQ(got[0], OrderAnswers::initialResponse(frame, ++id, c.era, 0, c.order == 0x01 ? c.volser : ""))
            << c.volser;
        if (c.code) {
            expected[c.messageId] = *c.code;
        }
    }

    // All of them are due in the first idle walk; a surplus message would
    // be sent in the same walk, right behind them.
    std::vector<Frame> got = road.host().collect(expected.size(), 40s);
    for (Frame& extra : road.host().collect(1, 500ms)) {
        got.push_back(std::move(extra));
    }
    std::map<std::uint32_t, std::uint8_t> codes;
    for (const Frame& f : got) {
        ASSERT_EQ(f.size(), 62u) << LmTestHost::hex(f);
        codes[(std::uint32_t(f[40]) << 24) | (std::uint32_t(f[41]) << 16) | (std::uint32_t(f[42]) << 8) | f[43]] =
            f[46];
    }
    EXPECT_EQ(codes, expected) << road.trace();
    EXPECT_TRUE(road.daemon().running()) << road.errorOutput();
}

} // namespace
