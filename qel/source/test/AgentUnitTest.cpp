/*
 * Tests the parts of the agent that can be checked without a server: choosing a command for a
 * line, reading and answering on the console, building volume names and request texts, and copying
 * exceptions. The table-driven suites run one test per array row, while the others build commands
 * directly or use a TestAgent whose console is held in memory. The console tests also open a real
 * log file, because some outcomes are visible only there.
 */
#include "Agent.h"

#include "AgentLog.h"
#include "DetailedException.h"
#include "MountCommand.h"
#include "RequestFormat.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// The name becomes part of the test's name, so it must be unique within the table and made of
// letters and digits.
struct LookupCase {
    const char* name;
    const char* line;
    const char* command; // type name fragment, null: none
};

class CommandLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(CommandLookup, Finds)
{
    std::unique_ptr<QELCommand> c = Agent::findCommand(GetParam().line);
    if (GetParam().command == nullptr) {
        EXPECT_FALSE(c);
        return;
    }
    ASSERT_TRUE(c);
    // Applied to a reference, typeid gives the type of the actual object rather than of the base
    // class. The spelling of its name depends on the compiler, hence the search for a fragment.
    const QELCommand& command = *c;
    EXPECT_NE(std::string(typeid(command).name()).find(GetParam().command), std::string::npos)
        << typeid(command).name();
}

// The first word must match as a whole, so "MOU" finds nothing, and a leading blank also prevents
// a match. Lookup does not check the arguments: "BEGIN whatever" still finds its command.
const LookupCase lookupCases[] = {
    {"Mount", "MOUNT L1 V1 READWRITE T", "MountCommand"},
    {"LowerCaseMount", "mount L1 V1 READWRITE T", "MountCommand"},
    {"EndBatch", "ENDBATCH", "EndBatchCommand"},
    {"EndX", "ENDX", "EndBatchCommand"},
    {"Begin", "BEGIN whatever", "BeginBatchCommand"},
    {"Dismount", "DISMOUNT L1 V1", "DismountCommand"},
    {"Eject", "EJECT L1 V1", "EjectCommand"},
    {"Initialize", "INITIALIZE L1", "InitializeCommand"},
    {"Query", "QUERY L1 V1", "QueryCommand"},
    {"Release", "RELEASE L1 V1", "ReleaseCommand"},
    {"LeadingBlank", " MOUNT L1 V1 READWRITE T", nullptr},
    {"Unknown", "FORMAT L1", nullptr},
    {"Prefix", "MOU", nullptr},
    {"Empty", "", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Lines, CommandLookup, ::testing::ValuesIn(lookupCases),
                         [](const ::testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

class ReadCommand : public ::testing::Test {
protected:
    void SetUp() override { AgentLog::openLog(true, dir.file("kob"), 0); }
    void TearDown() override { AgentLog::closeLog(); }

    ScratchDir dir;
    NoNetwork network;
    // Declared after network, which must exist before the agent is built on it.
    TestAgent agent{network};
};

TEST_F(ReadCommand, LineEnds)
{
    // One input covers the line endings in sequence. A carriage return ends the command and the
    // rest up to the newline is discarded, so "junk" is never returned. The limit lies between
    // 1022 characters, accepted, and 1023, refused.
    agent.console.input =
        "MOUNT A\r\nQUERY X\rjunk\n\n" + std::string(1022, 'a') + "\n" + std::string(1023, 'b') + "\nlast";
    std::string line;
    EXPECT_EQ(Agent::getQELCommand(agent.kob, line), Agent::LINE);
    EXPECT_EQ(line, "MOUNT A");
    EXPECT_EQ(Agent::getQELCommand(agent.kob, line), Agent::LINE);
    EXPECT_EQ(line, "QUERY X");
    EXPECT_EQ(Agent::getQELCommand(agent.kob, line), Agent::EMPTY);
    EXPECT_EQ(Agent::getQELCommand(agent.kob, line), Agent::LINE);
    EXPECT_EQ(line.size(), 1022u);
    EXPECT_EQ(Agent::getQELCommand(agent.kob, line), Agent::TOO_LONG);
    // The overlong line was consumed up to its newline, so reading resumes cleanly at "last",
    // which counts as a line although nothing terminates it.
    EXPECT_EQ(Agent::getQELCommand(agent.kob, line), Agent::LINE);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(Agent::getQELCommand(agent.kob, line), Agent::END_OF_INPUT);
    std::string text = readFileText(dir.file("kob.log"));
    EXPECT_NE(text.find("|Received: -MOUNT A-\n"), std::string::npos);
    EXPECT_NE(text.find("|QEL closed stdin\n"), std::string::npos);
}

TEST_F(ReadCommand, ReplyWriteFailure)
{
    agent.console.failWrites = true;
    // A failed write returns -1 and is logged, but does not prevent the next reply. The output
    // checked below holds a single copy, from the second call.
    EXPECT_EQ(Agent::sendQELResponse(agent.kob, "BEGIN BATCH COMPLETE, RESULT=SUCCESS"), -1);
    agent.console.failWrites = false;
    EXPECT_EQ(Agent::sendQELResponse(agent.kob, "BEGIN BATCH COMPLETE, RESULT=SUCCESS"), 0);
    EXPECT_EQ(agent.console.output, "BEGIN BATCH COMPLETE, RESULT=SUCCESS\n");
    EXPECT_NE(readFileText(dir.file("kob.log")).find("|Error sending response: "), std::string::npos);
}

struct NameCase {
    const char* name;
    std::string pcl;
    const char* labelChars;
    std::string volume;
};

class VolumeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(VolumeNames, FromThePcl)
{
    EXPECT_EQ(MountCommand::buildVolumeName(GetParam().pcl, GetParam().labelChars), GetParam().volume);
}

// The setting is a length with bounds: below 6 counts as 6, while a negative value or one above 64
// selects the whole name. The result never exceeds 63 characters in these cases, so 64 applied to
// 70 characters gives 63. A name shorter than the setting is used unchanged.
const NameCase nameCases[] = {
    {"Eight", "ABC12345L1", "8", "ABC12345"},
    {"BelowSixIsSix", "ABC12345L1", "3", "ABC123"},
    {"AboveSixtyFourIsWhole", "ABC12345L1", "100", "ABC12345L1"},
    {"NegativeIsWhole", "ABC12345L1", "-1", "ABC12345L1"},
    {"Default", "ABC12345L1", "6", "ABC123"},
    {"ShortPcl", "ABC123", "8", "ABC123"},
    {"AtMostSixtyThree", std::string(70, 'P'), "64", std::string(63, 'P')},
};

INSTANTIATE_TEST_SUITE_P(Settings, VolumeNames, ::testing::ValuesIn(nameCases),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(MountCommandWords, ScratchInAnyCase)
{
    EXPECT_TRUE(MountCommand("MOUNT L1 scrtch READWRITE T").isScratch());
    EXPECT_FALSE(MountCommand("MOUNT L1 VOL001 READWRITE T").isScratch());
}

// Unlike the scratch word, READONLY is case-sensitive: in small letters it adds no accessmode, and
// the request is still built without one.
TEST(MountCommandWords, ReadOnlyOnlyInCapitals)
{
    NoNetwork network;
    TestAgent a(network);
    a.kob.options().qelServer = "qel1";
    EXPECT_NE(MountCommand("MOUNT L1 V1 READONLY T").mountRequest(a.kob)->find(" accessmode[\"readonly\"] volname"),
              std::string::npos);
    EXPECT_EQ(MountCommand("MOUNT L1 V1 readonly T").mountRequest(a.kob)->find("accessmode"), std::string::npos);
    EXPECT_EQ(*MountCommand("MOUNT L1 V1 READWRITE T").mountRequest(a.kob),
              "mount task[\"" + a.kob.mountTaskId +
                  "\"] volname[\"V1\"] where[\"numeric-qel1\"] when[\"blocking\"] "
                  "report[MountLogical.\"MountLogicalHandle\"];");
    // A quote inside the volume word would end the quoted value early, so no request is produced.
    EXPECT_FALSE(MountCommand("MOUNT L1 V\"1 READWRITE T").mountRequest(a.kob));
}

TEST(RequestFormat, QuotedAndRawValues)
{
    // %s refuses characters that could alter the statement, such as the semicolon below, whereas
    // %r inserts its text unchanged and suits ready-made fragments. Bad data gives an empty
    // result, but too few values for the placeholders is a programming error and throws.
    EXPECT_EQ(*formatRequest("a[\"%s\"]%r;", {"v", " b[x]"}), "a[\"v\"] b[x];");
    EXPECT_FALSE(formatRequest("a[\"%s\"];", {"v;"}));
    EXPECT_EQ(*formatRequest("raw %r", {"\"q\""}), "raw \"q\"");
    EXPECT_THROW(formatRequest("%s %s", {"one"}), std::logic_error);
}

} // namespace

namespace {

TEST(DetailedExceptions, CarryTheirMessageAndNumber)
{
    SocketException reset("connection reset", 10054);
    SocketException copy = reset;
    EXPECT_STREQ(copy.getMessage(), "connection reset");
    EXPECT_EQ(copy.getErrorNumber(), 10054);
    TimeoutException expired("Command expired");
    // The message passes between different exception types, and both getMessage() and what() must
    // then return it.
    expired.copyMessage(reset);
    EXPECT_STREQ(expired.getMessage(), "connection reset");
    EXPECT_STREQ(expired.what(), "connection reset");
}

} // namespace
