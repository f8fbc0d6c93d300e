// qotrd against the scripted library manager, each in a network namespace
// of its own at the LM port: what zuld6261 never sends (loop-back frames,
// duplicate ids, wrong lengths, late answers, a manager that keeps asking
// for another init request), and what the daemon sent back, as the
// manager logged it.
#include "QotrdDaemon.h"

#include "LmScriptPeer.h"
#include "ScriptFrames.h"

#include "NetnsTopology.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using ScriptFrames::FIXED;
using ScriptFrames::frame;
using ScriptFrames::hexOf;
using ScriptFrames::initResponse;
using ScriptFrames::newHostResponse;

const std::string LOOP_BACK = std::string(FIXED) + "4CFF 00000007";

struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> daemonTrace; // lines the library's trace holds
    std::vector<std::string> managerLog;  // lines the manager logged
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

std::vector<Case> cases()
{
    return {
        {"LoopBackIsEchoedWithoutDisturbingTheInitInFlight",
         "expect 80\nsend " + LOOP_BACK + "\nexpect 4C\n" + initResponse("00000001") + "expect 82\n",
         {"Sending loop back message to LM", "(0x81) library initial HID(00000100)",
          "Sending (0x82) read attachment configuration for page 0"},
         // The loop-back comes back unchanged; the page request that
         // follows the init response carries the next id after 0x100.
         {"RECV type=4C origin=00 destination=00 drive=FF id=00000007 numBytes=18 bytes=0012" + hexOf(LOOP_BACK),
          "RECV type=82 origin=01", "id=00000101"}},
        {"DuplicateIdIsDropped",
         "expect 80\n" + initResponse("00000001") + "expect 82\n" + frame("54FF", "00000001"),
         {"LID(00000001) duplicate record received"},
         {"DONE send FE0000"}},
        {"LateAnswerIsTaken",
         "expect 80\nsleep 3000\n" + initResponse("00000002") + "expect 82\n",
         {"(0x81) library initial HID(00000100)"},
         {"RECV type=82"}},
        {"CountBelowTheHeaderIsRefusedUnread",
         "expect 80\nraw 0005FE00000000\n",
         {"ERROR message length 5 from library lib1 refused"},
         {"SENT 0005FE00000000"}},
        {"FrameShorterThanItsCountIsDropped",
         "expect 80\nraw 0100" + hexOf(FIXED) + "81FF00000001\n",
         {"EOF detected", "ERROR reading message from socket"},
         {"SENT 0100FE"}},
        {"NewHostAnswersAreFollowedThreeTimesOnly",
         "expect 80\n" + newHostResponse("00000011") + "expect 80\n" + newHostResponse("00000012") + "expect 80\n" +
             newHostResponse("00000013") + "expect 80\n" + newHostResponse("00000014"),
         {"ERROR library lib1 keeps asking for another init request"},
         {"DONE expect 80"}},
    };
}

class QotrdScriptedE2E : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (!NetnsTopology::haveRoot()) {
            GTEST_SKIP() << "network namespaces need root";
        }
        topology.emplace("qlms", 2);
    }

    TempDir dir;
    std::optional<NetnsTopology> topology;
    QotrdDaemon qotrd;
};

TEST_P(QotrdScriptedE2E, DaemonAndManagerSeeWhatTheRowSays)
{
    const Case& row = GetParam();
    const LmScriptPeer manager(row.script, dir.path(), topology->name(0), topology->address(1));
    // The daemon's first init request finds the manager listening.
    ASSERT_TRUE(manager.listening(10s)) << manager.errors();

    qotrd.define("lib1 " + topology->address(0) + " HOSTA\n");
    ASSERT_EQ(qotrd.launch({}, {}, topology->name(1)), 0);
    ASSERT_GT(qotrd.waitForPid(), 0);
    const std::string log = manager.logOnceScripted(60s);
    EXPECT_NE(log.find("SCRIPT END"), std::string::npos) << log;
    for (const std::string& line : row.managerLog) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    for (const std::string& line : row.daemonTrace) {
        EXPECT_TRUE(qotrd.waitForTrace(line, "lib1", 10s)) << line << "\n" << qotrd.traceText("lib1");
    }
    EXPECT_TRUE(qotrd.running());
}

INSTANTIATE_TEST_SUITE_P(Rows, QotrdScriptedE2E, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
