// The Windows build of the agent's core over WinSock, run under Wine by
// the native kob_wine_tests against a server stand-in they started: the
// server's address and the log's base name come from the environment.
#include "AgentLog.h"
#include "KOB.h"
#include "ServerExchange.h"
#include "TestPlatform.h"
#include "WinNetwork.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// An unset variable reads as empty text, because building a std::string from a null pointer is
// undefined.
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

class Probe : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, but TearDown still runs, so it repeats
        // this check before it touches the socket and the network.
        if (env("KOB_MM_PORT").empty()) {
            GTEST_SKIP() << "run by kob_wine_tests, which sets KOB_MM_HOST, KOB_MM_PORT and KOB_LOG_BASE";
        }
        AgentLog::openLog(true, env("KOB_LOG_BASE"), 0);
        network.start();
        KobOptions& o = agent.kob.options();
        o.client = "app";
        o.instance = "ai";
        o.password = "pw";
        o.host = env("KOB_MM_HOST");
        o.port = std::atoi(env("KOB_MM_PORT").c_str());
        // The options are filled in by hand rather than read from a configuration file, so the
        // state is set by hand as well.
        agent.kob.setState(KOB::INITIALIZED);
    }
    void TearDown() override
    {
        if (!env("KOB_MM_PORT").empty()) {
            agent.kob.dropSocket();
            network.stop();
        }
        AgentLog::closeLog();
    }

    // The declaration order matters: the network takes the clock and the agent takes both, so they
    // are built in this order and destroyed in reverse.
    FakeClock clock;
    WinNetwork network{clock};
    TestAgent agent{network, clock};
};

TEST_F(Probe, HelloAndOneRequest)
{
    ServerExchange& x = agent.kob.exchange();
    ASSERT_EQ(x.processZULDCommand("show task[\"T1\"] report[Volume.\"VolumeName\"];"), ZULD_OK);
    EXPECT_EQ(x.responseType(), ZULDParser::SUCCESS);
    EXPECT_STREQ(x.responseString(0), "V1");
    EXPECT_STREQ(x.responseString(1), "LIB1");
    EXPECT_TRUE(agent.sleeper.sleeps.empty());
}

TEST_F(Probe, RefusedConnection)
{
    agent.kob.options().numRetries = 2;
    EXPECT_EQ(agent.kob.exchange().processZULDCommand("show task[\"T1\"] report[Volume.\"VolumeName\"];"),
              ZULD_ERR_CONNECT);
    // Two retries mean two waits of 20 seconds. The sleeper records them, so they can be compared.
    EXPECT_EQ(agent.sleeper.sleeps, (std::vector<int>{20, 20}));
}

TEST_F(Probe, StalledServerTimesOut)
{
    ServerExchange& x = agent.kob.exchange();
    x.setTimeLimit(1);
    // The clock is moved by hand, so these 59 seconds cost no real time.
    clock.advanceSeconds(59);
    EXPECT_EQ(x.processZULDCommand("show task[\"T1\"] report[Volume.\"VolumeName\"];"), ZULD_ERR_TIMEOUT);
}

} // namespace
