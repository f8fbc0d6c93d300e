/*
 * Checks the agent log by writing lines through it and reading the file back from a scratch
 * folder. The log is opened by each test with a base name, to which ".log" is added. Its open file
 * and size limit belong to AgentLog as a whole, so the fixture closes the log and restores the
 * default limit after each test; otherwise one test's settings would reach the next.
 */
#include "AgentLog.h"

#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

class AgentLogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        AgentLog::closeLog();
        AgentLog::setSizeLimit(AgentLog::DEFAULT_SIZE_LIMIT);
    }
    ScratchDir dir;
};

TEST_F(AgentLogTest, LineFormat)
{
    AgentLog::openLog(true, dir.file("agent"), 0);
    EXPECT_EQ(AgentLog::fullName(), dir.file("agent") + ".log");
    AgentLog::logMessage("Received: -%s-", "MOUNT L1 V1");
    std::string text = readFileText(dir.file("agent.log"));
    char pid[16];
    std::snprintf(pid, sizeof pid, "%06d", currentProcessId());
    // The whole file must be this one line. The process id is padded to six digits, so 1234 gives
    // "001234|".
    std::regex line(std::string("^") + pid +
                    "\\|\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\|Received: -MOUNT L1 V1-\n$");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST_F(AgentLogTest, AppendsToAnExistingLog)
{
    dir.write("agent.log", "earlier\n");
    AgentLog::openLog(true, dir.file("agent"), 0);
    AgentLog::logMessage("later");
    std::string text = readFileText(dir.file("agent.log"));
    EXPECT_EQ(text.rfind("earlier\n", 0), 0u);
    EXPECT_NE(text.find("|later\n"), std::string::npos);
}

TEST_F(AgentLogTest, DisabledWritesNothing)
{
    AgentLog::openLog(false, dir.file("agent"), 0);
    AgentLog::logMessage("nothing");
    EXPECT_EQ(readFileText(dir.file("agent.log")), "");
    EXPECT_EQ(AgentLog::fullName(), "");
}

TEST_F(AgentLogTest, EmptiedPastTheSizeLimit)
{
    AgentLog::openLog(true, dir.file("agent"), 200);
    for (int i = 0; i < 20; ++i) {
        // Each line takes at least 35 bytes, so twenty need about 700 and must pass the limit of
        // 200 more than once.
        AgentLog::logMessage("line %02d", i);
    }
    std::string text = readFileText(dir.file("agent.log"));
    EXPECT_LE(text.size(), 200u);
    EXPECT_NE(text.find("line 19"), std::string::npos);
    EXPECT_EQ(text.find("line 00"), std::string::npos);
}

TEST_F(AgentLogTest, NoLimitKeepsEverything)
{
    AgentLog::openLog(true, dir.file("agent"), 0);
    // Zero means no limit here, not an empty file.
    AgentLog::setSizeLimit(0);
    for (int i = 0; i < 50; ++i) {
        AgentLog::logMessage("line %02d", i);
    }
    std::string text = readFileText(dir.file("agent.log"));
    EXPECT_NE(text.find("line 00"), std::string::npos);
    EXPECT_NE(text.find("line 49"), std::string::npos);
}

TEST_F(AgentLogTest, UnopenableFileIsSilent)
{
    // The parent folders do not exist, so the open fails; later messages are dropped and the name
    // stays empty.
    AgentLog::openLog(true, dir.file("no/such/dir/agent"), 0);
    AgentLog::logMessage("lost");
    EXPECT_EQ(AgentLog::fullName(), "");
}

} // namespace
