// The commands' retry loops, time-outs and the exit-time cleanup, run in
// process against the real server stand-in, with the clock and the sleeps
// under the test's control.
#include "Agent.h"

#include "AgentLog.h"
#include "KOB.h"
#include "MmServer.h"
#include "MountCommand.h"
#include "PosixAgentFixture.h"
#include "PosixNetwork.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

std::string normalised(const std::string& statement)
{
    static const std::regex taskId("task\\[\"[0-9]+\"\\]");
    return std::regex_replace(statement, taskId, "task[\"T\"]");
}

// Each test calls start() first, since server is null until then and both the agent's address
// settings and statements() depend on it.
class CommandsE2E : public PosixAgentFixture {
protected:
    // retries counts the attempts after the first, so the default of 2 allows three in all. The
    // state is set directly, which lets a test run any command without an earlier one having
    // prepared the agent.
    void start(const std::string& script, int retries = 2)
    {
        MmServer::Options options;
        options.script = script;
        server = std::make_unique<MmServer>(options);
        KobOptions& o = agent.kob.options();
        o.client = "app";
        o.instance = "ai";
        o.host = server->host();
        o.port = server->port();
        o.qelServer = "127.0.0.1";
        o.numRetries = retries;
        agent.kob.setState(KOB::INITIALIZED);
    }
    // True when the command stopped the agent.
    bool execute(QELCommand&& command)
    {
        // Stop is how a command ends the agent. Catching it here keeps the test process running;
        // any other exception passes through and fails the test.
        try {
            command.execute(agent.kob);
        } catch (const Agent::Stop&) {
            return true;
        }
        return false;
    }
    // Statements with the given verb, task ids normalised.
    std::vector<std::string> statements(const std::string& verb) const
    {
        std::vector<std::string> out;
        for (const std::string& s : server->statements()) {
            // The verb must begin the statement and be followed by a blank, so "mount" does not
            // also collect "unmount" statements.
            if (s.rfind(verb + " ", 0) == 0) {
                out.push_back(normalised(s));
            }
        }
        return out;
    }

    TestAgent agent{network, clock};
    std::unique_ptr<MmServer> server;
};

// The volume name used in later statements is the first six characters of the cartridge label:
// "ABC123L1" gives "ABC123". The drive name in mountOk comes back with its slashes turned round,
// as "\\.\tape0".
const std::string found = "on CartridgePCL\n  accept\n  success text[\"ABC123L1\" \"LTO2\"]\nend\n";
const std::string mountOk = "on ^mount\n  accept\n  success text[\"//./tape0\"]\nend\n";

TEST_F(CommandsE2E, LostAllocationRaceBacksOffAndSearchesAgain)
{
    // The error rule applies once, so only the first allocation is refused. The agent must search
    // again rather than retry the same cartridge, which is why two show and two allocate
    // statements are expected.
    start("on ^allocate\n  once\n  accept\n  error [\"ORV\" \"VRZ1205E cartridge taken\"]\nend\n" + found + mountOk);
    EXPECT_FALSE(execute(MountCommand("MOUNT L1 SCRTCH READWRITE T")));
    EXPECT_EQ(agent.console.output, "MOUNT L1 ABC123 COMPLETE ON \\\\.\\tape0, RESULT=SUCCESS\n");
    // The fixed random source draws 7: a back-off of 8 seconds.
    EXPECT_EQ(agent.sleeper.sleeps, std::vector<int>{8});
    EXPECT_EQ(statements("show").size(), 2u);
    EXPECT_EQ(statements("allocate").size(), 2u);
    // After a successful mount the volume is held as mounted and no longer as allocated, so the
    // cleanup has an unmount to do but no deallocation.
    EXPECT_EQ(*agent.kob.getMountedVolume(), "ABC123");
    EXPECT_FALSE(agent.kob.getAllocatedVolume());
    EXPECT_NE(log().find("|Got alloc error response VRZ1205E cartridge taken.\n"), std::string::npos);
}

TEST_F(CommandsE2E, NoCartridgeRetriesThenGivesUp)
{
    // With no script rule, no search yields a cartridge. Two retries make three searches with a 20
    // second sleep between them. The reply keeps the word SCRTCH, as no volume was ever chosen.
    start("");
    EXPECT_TRUE(execute(MountCommand("MOUNT L1 SCRTCH READWRITE T")));
    EXPECT_EQ(agent.console.output, "MOUNT L1 SCRTCH COMPLETE ON /dev/null, RESULT=VOLUME_UNAVAILABLE\n");
    EXPECT_EQ(agent.sleeper.sleeps, (std::vector<int>{20, 20}));
    EXPECT_EQ(statements("show").size(), 3u);
    EXPECT_EQ(statements("message"),
              (std::vector<std::string>{"message task[\"T\"] who[\"MM\"] severity[\"error\"] message[id[\"ORV\" "
                                        "\"Zuld\" \"VRZ4110E\"] arguments[\"App\" \"app\" \"AI\" \"ai\"]];"}));
}

TEST_F(CommandsE2E, FailedScratchMountGivesTheVolumeBackAndAsksForOnlineLibrariesFirst)
{
    // Only the first mount fails. The allocated volume must be given back before the next search,
    // or it would stay reserved while another is chosen.
    start("on ^mount\n  once\n  accept\n  error [\"ORV\" \"VRZ1999E drive failed\"]\nend\n" + found + mountOk);
    EXPECT_FALSE(execute(MountCommand("MOUNT L1 SCRTCH READWRITE T")));
    EXPECT_EQ(agent.console.output, "MOUNT L1 ABC123 COMPLETE ON \\\\.\\tape0, RESULT=SUCCESS\n");
    std::vector<std::string> shows = statements("show");
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[0].find("numhilo(Library.\"LibraryOnline\")"), std::string::npos);
    // The second search puts online libraries ahead of the ordering it already had; the first has
    // no such term.
    EXPECT_NE(shows[1].find("order[numhilo(Library.\"LibraryOnline\")numlohi("), std::string::npos);
    EXPECT_EQ(statements("deallocate"), std::vector<std::string>{"deallocate task[\"T\"] volname[\"ABC123\"];"});
    EXPECT_EQ(agent.sleeper.sleeps, std::vector<int>{20});
}

TEST_F(CommandsE2E, MountRetriesExhausted)
{
    // A named volume is looked up once and its mount tried three times, so the retry loop covers
    // the mount but not the lookup.
    start("on Cartridge.\"LibraryName\"\n  accept\n  success text[\"V1\" \"LIB1\"]\nend\n"
          "on ^mount\n  accept\n  error [\"ORV\" \"VRZ1016E source empty\"]\nend\n");
    EXPECT_TRUE(execute(MountCommand("MOUNT L1 V1 READWRITE T")));
    EXPECT_EQ(agent.console.output, "MOUNT L1 V1 COMPLETE ON /dev/null, RESULT=VOLUME_UNAVAILABLE\n");
    EXPECT_EQ(statements("mount").size(), 3u);
    EXPECT_EQ(statements("show").size(), 1u);
    EXPECT_EQ(agent.sleeper.sleeps, (std::vector<int>{20, 20}));
    std::vector<std::string> messages = statements("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"VRZ4112E\"] arguments[\"App\" \"app\" \"AI\" \"ai\" \"arg2\" \"V1\"]"),
              std::string::npos);
}

TEST_F(CommandsE2E, MountCancelled)
{
    // Cancellation has a result of its own and is not reported as an unavailable volume.
    start("on Cartridge.\"LibraryName\"\n  accept\n  success text[\"V1\" \"LIB1\"]\nend\n"
          "on ^mount\n  accept\n  cancelled\nend\n");
    EXPECT_TRUE(execute(MountCommand("MOUNT L1 V1 READWRITE T")));
    EXPECT_EQ(agent.console.output, "MOUNT L1 V1 COMPLETE ON /dev/null, RESULT=CANCELLED\n");
}

// A scratch mount that times out answers at once, gives the volume back
// under a deadline of its own, and leaves the mount for the cleanup.
TEST_F(CommandsE2E, TimedOutScratchMountThenCleanup)
{
    start(found + "on ^mount\n  silent\nend\n");
    // The deadline is one second ahead on the test's clock, and the mount is never answered, so
    // the command can end only by timing out.
    agent.kob.expiry = clock.nowSeconds() + 1;
    EXPECT_TRUE(execute(MountCommand("MOUNT L1 SCRTCH READWRITE T")));
    EXPECT_EQ(agent.console.output, "MOUNT L1 SCRTCH COMPLETE ON /dev/null, RESULT=TIMED_OUT\n");
    // The old deadline has passed, so giving the volume back needs a new one: 15 minutes, or 900
    // seconds, from now.
    EXPECT_EQ(agent.kob.expiry, clock.nowSeconds() + 15 * 60);
    EXPECT_EQ(statements("deallocate"), std::vector<std::string>{"deallocate task[\"T\"] volname[\"ABC123\"];"});
    ASSERT_TRUE(agent.kob.getTimedOutMountTask());
    // Copied before the cleanup runs, so the expected texts below do not depend on what the
    // cleanup does to the stored id.
    std::string mountTask = *agent.kob.getTimedOutMountTask();
    EXPECT_EQ(mountTask, agent.kob.mountTaskId);
    EXPECT_FALSE(agent.kob.getAllocatedVolume());
    std::vector<std::string> messages = statements("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("severity[\"warning\"] message[id[\"ORV\" \"Zuld\" \"VRZ4108W\"]"), std::string::npos);

    Agent::cleanup(agent.kob);
    std::vector<std::string> unmounts;
    for (const std::string& s : server->statements()) {
        if (s.rfind("unmount ", 0) == 0) {
            // Cutting at the first closing bracket removes the unmount's own task id, which
            // varies, and keeps the match clause. That clause must name the timed-out mount's
            // task, since no volume name identifies it here.
            unmounts.push_back(s.substr(s.find("]")));
        }
    }
    EXPECT_EQ(unmounts, std::vector<std::string>{"]  type[CLIENTTASK] match [streq(Task.\"ClientTaskID\" \"" +
                                                 mountTask + "\")];"});
    EXPECT_NE(statements("message").back().find("\"VRZ4106I\"] arguments[\"App\" \"app\" \"AI\" \"ai\" \"arg2\" \"" +
                                                mountTask + "\"]"),
              std::string::npos);
    EXPECT_NE(log().find("|KOB cleanup done\n"), std::string::npos);
}

// The cleanup gives an allocated volume back within its time limit even when
// the server never answers.
TEST_F(CommandsE2E, CleanupDeallocateIsBounded)
{
    start("on ^deallocate\n  silent\nend\n");
    agent.kob.setAllocatedVolume("ABC123");
    // Every reading moves the clock far ahead, so the time limit runs out after a few readings
    // without any real waiting.
    clock.stepPerRead = 400 * 1000;
    Agent::cleanup(agent.kob);
    // Nothing waits for the server here: its log may lag.
    ASSERT_TRUE(server->waitForStatements(3, std::chrono::seconds(5)));
    EXPECT_EQ(statements("deallocate"), std::vector<std::string>{"deallocate task[\"T\"] volname[\"ABC123\"];"});
    // The expired deallocation is logged and does not stop the cleanup, which still reaches its
    // final line.
    EXPECT_NE(log().find("Command expired"), std::string::npos);
    EXPECT_NE(log().find("|KOB cleanup done\n"), std::string::npos);
}

TEST_F(CommandsE2E, CleanupUnmountsTheMountedVolume)
{
    start("");
    // Both volumes are set by hand to show that the cleanup handles each independently: one is
    // unmounted, the other deallocated, and each has its own message, in a fixed order.
    agent.kob.setMountedVolume("V1");
    agent.kob.setAllocatedVolume("ABC123");
    Agent::cleanup(agent.kob);
    EXPECT_EQ(statements("unmount"), std::vector<std::string>{"unmount task[\"T\"] volname[\"V1\"];"});
    EXPECT_EQ(statements("deallocate"), std::vector<std::string>{"deallocate task[\"T\"] volname[\"ABC123\"];"});
    std::vector<std::string> messages = statements("message");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("\"VRZ4102I\""), std::string::npos);
    EXPECT_NE(messages[1].find("\"VRZ4103I\""), std::string::npos);
}

TEST_F(CommandsE2E, DismountRetriesThenReports)
{
    // Every unmount fails, so the first attempt and two retries give three statements, but only
    // one message is sent, after the last failure.
    start("on ^unmount\n  accept\n  error [\"ORV\" \"VRZ1999E drive busy\"]\nend\n");
    agent.kob.setMountedVolume("V1");
    EXPECT_TRUE(execute(DismountCommand("DISMOUNT L1 V1")));
    EXPECT_EQ(agent.console.output, "DISMOUNT L1 V1 COMPLETE, RESULT=LIBRARY_ERROR\n");
    EXPECT_EQ(statements("unmount").size(), 3u);
    EXPECT_EQ(agent.sleeper.sleeps, (std::vector<int>{20, 20}));
    ASSERT_EQ(statements("message").size(), 1u);
    EXPECT_NE(statements("message")[0].find("\"VRZ4113E\""), std::string::npos);
    // The volume is forgotten even though the dismount failed, which leaves the cleanup no mounted
    // volume to unmount again.
    EXPECT_FALSE(agent.kob.getMountedVolume());
}

TEST_F(CommandsE2E, ReleaseRetriesTheSameRequest)
{
    start("on ^deallocate\n  accept\n  error [\"ORV\" \"VRZ1301E cartridge in use\"]\nend\n");
    EXPECT_TRUE(execute(ReleaseCommand("RELEASE L1 V1")));
    EXPECT_EQ(agent.console.output, "RELEASE L1 V1 COMPLETE, RESULT=VOLUME_UNAVAILABLE\n");
    std::vector<std::string> sent;
    // Read directly from the server because statements() would mask the task ids. The first and
    // third requests must be identical, including the id, so a retry repeats the request instead
    // of building a new one.
    for (const std::string& s : server->statements()) {
        if (s.rfind("deallocate ", 0) == 0) {
            sent.push_back(s);
        }
    }
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], sent[2]);
    ASSERT_EQ(statements("message").size(), 1u);
    EXPECT_NE(statements("message")[0].find("severity[\"alert\"] message[id[\"ORV\" \"Zuld\" \"VRZ4101E\"] "
                                            "arguments[\"App\" \"app\" \"AI\" \"ai\" \"arg2\" \"V1\" \"arg3\" "
                                            "\"VRZ1301E cartridge in use\"]"),
              std::string::npos);
    // The log counts retries, not attempts: "Retry 2 of 2" announces the third request.
    EXPECT_NE(log().find("|sleeping 20 seconds because cartridge is in use. Retry 2 of 2.\n"), std::string::npos);
}

TEST_F(CommandsE2E, UnsafeVolumeWordIsNeverSent)
{
    start("");
    // The quote and bracket in this word would close the value and add text to the statement. The
    // command therefore fails before its lookup is sent, while the reply still repeats the word
    // exactly as given.
    EXPECT_TRUE(execute(EjectCommand("EJECT L1 V\"1];x")));
    EXPECT_EQ(agent.console.output, "EJECT L1 V\"1];x COMPLETE, RESULT=VOLUME_UNAVAILABLE\n");
    EXPECT_TRUE(statements("show").empty());
}

} // namespace
