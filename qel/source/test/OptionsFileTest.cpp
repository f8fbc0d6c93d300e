/*
 * Checks how the agent's configuration file turns into options, from single lines up to the whole
 * file. The first tables test the helpers that split a line into name and value, split a list of
 * cartridge types and read a log size. The later tests write a kob.cfg into a scratch folder, run
 * readConfiguration on an agent and look at its options, its state and its log. The log must be
 * open before the reading starts, since part of the results can only be seen there. The log and
 * its size limit are shared by the whole process, so the fixture resets them after each test.
 */
#include "OptionsFile.h"

#include "AgentLog.h"
#include "DetailedException.h"
#include "KOB.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One line and what it should split into; key and value are compared only when ok is true.
struct NameValueCase {
    const char* name;
    const char* line;
    bool ok;
    const char* key;
    const char* value;
};

class NameValueTable : public ::testing::TestWithParam<NameValueCase> {};

TEST_P(NameValueTable, Splits)
{
    const NameValueCase& c = GetParam();
    std::string text = c.line;
    // The function takes a writable line and hands back plain char pointers. The literal is
    // therefore copied into a zero-terminated buffer that outlives the comparisons.
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    char* name = nullptr;
    char* value = nullptr;
    // This must be an ASSERT: if the split failed unexpectedly, the pointers could still be null
    // when they are compared below.
    ASSERT_EQ(OptionsFile::getNameValue(line.data(), &name, &value), c.ok);
    if (c.ok) {
        EXPECT_STREQ(name, c.key);
        EXPECT_STREQ(value, c.value);
    }
}

// The name is the first word, and whatever stands between it and the equals sign is skipped. The
// value starts at the first non-blank after the sign and runs to the end of the line with its
// quotes and commas, which are left for splitValueList. An empty value is fine, but a line without
// an equals sign is not.
const NameValueCase nameValueCases[] = {
    {"Plain", "host=mm1", true, "host", "mm1"},
    {"BlanksAround", "  host =  mm1 tail", true, "host", "mm1 tail"},
    {"QuotedValueKept", "cartridgetype = \"LTO 2\", LTO3", true, "cartridgetype", "\"LTO 2\", LTO3"},
    {"EmptyValue", "host=", true, "host", ""},
    {"Comment", "# host=mm1", false, "", ""},
    {"CommentAfterBlanks", "   #host=mm1", false, "", ""},
    {"NameAlone", "host", false, "", ""},
    {"NameAndWordWithoutEquals", "host mm1", false, "", ""},
    {"WordsBeforeEquals", "host skipped words = mm1", true, "host", "mm1"},
    {"EmptyLine", "", false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Lines, NameValueTable, ::testing::ValuesIn(nameValueCases),
                         [](const ::testing::TestParamInfo<NameValueCase>& info) { return info.param.name; });

struct ListCase {
    const char* name;
    const char* value;
    bool ok;
    std::vector<std::string> types;
};

class ListTable : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListTable, Splits)
{
    const ListCase& c = GetParam();
    // The old entry shows that the list is replaced and not added to. This holds on failure too:
    // after an unterminated quote the list is empty, without even the "A" that was read before it.
    std::vector<std::string> list = {"stale"};
    EXPECT_EQ(OptionsFile::splitValueList(c.value, list), c.ok);
    EXPECT_EQ(list, c.types);
}

// Blanks and commas both separate, and several in a row count as one. Quotes keep a blank inside a
// type, as in "LTO 2". Empty entries are dropped, so a lone pair of quotes adds nothing, and an
// empty value gives an empty list without being an error.
const ListCase listCases[] = {
    {"One", "LTO2", true, {"LTO2"}},
    {"QuotedWithBlankCommaAndPlain", "\"LTO 2\", LTO3", true, {"LTO 2", "LTO3"}},
    {"CommasAndBlanks", "A,B , C,,D", true, {"A", "B", "C", "D"}},
    {"TrailingBlank", "A ", true, {"A"}},
    {"Empty", "", true, {}},
    {"EmptyQuotes", "\"\" A", true, {"A"}},
    {"UnterminatedQuote", "A \"B", false, {}},
};

INSTANTIATE_TEST_SUITE_P(Values, ListTable, ::testing::ValuesIn(listCases),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

struct SizeCase {
    const char* name;
    const char* value;
    long bytes;
};

class SizeTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTable, Parses)
{
    EXPECT_EQ(OptionsFile::parseLogFileSize(GetParam().value), GetParam().bytes);
}

// K and M in either case multiply by 1024 and 1024 * 1024, so 2M is 2097152, and a bare number is
// bytes. An unknown unit or no number at all gives 1048576; the 5 of "5X" is not used.
const SizeCase sizeCases[] = {
    {"Megabytes", "2M", 2097152}, {"LowerKilobytes", "10k", 10240}, {"OtherUnit", "5X", 1048576},
    {"Bytes", "500", 500},        {"NotANumber", "big", 1048576},   {"LowerMegabytes", "1m", 1048576},
};

INSTANTIATE_TEST_SUITE_P(Values, SizeTable, ::testing::ValuesIn(sizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// Reads an options file in a scratch folder with the log there too.
class ReadConfiguration : public ::testing::Test {
protected:
    void TearDown() override
    {
        AgentLog::closeLog();
        // The limit is static, so the 1k set by LogFileSizeLimitsTheLog would otherwise cut the
        // logs of later tests.
        AgentLog::setSizeLimit(AgentLog::DEFAULT_SIZE_LIMIT);
    }

    // Writes the file, builds a new agent for it and reads it. Since the agent is new each time, a
    // second call in one test starts from the defaults again and keeps nothing of the first.
    OptionsFile::Result read(const std::string& text)
    {
        dir.write("kob.cfg", text);
        agent = std::make_unique<TestAgent>(network, dir.file("kob.cfg"));
        // The log is opened before the reading so that its first message, "Reading configuration",
        // is caught.
        AgentLog::openLog(true, dir.file("kob"), 0);
        return OptionsFile::readConfiguration(agent->kob);
    }

    std::string log() const { return readFileText(dir.file("kob.log")); }
    KobOptions& options() { return agent->kob.options(); }

    ScratchDir dir;
    // Declared before the agent that refers to it, so that it is destroyed after the agent.
    NoNetwork network;
    std::unique_ptr<TestAgent> agent;
};

// The three options without which reading fails, as MissingTable shows. The other tests put their
// own lines after these.
const char* const required = "client=app\nhost=mm1\nQELServer=qel1\n";

TEST_F(ReadConfiguration, DefaultsWithTheRequiredOptions)
{
    ASSERT_EQ(read(required), OptionsFile::READ_OK);
    KobOptions& o = options();
    EXPECT_EQ(*o.client, "app");
    EXPECT_EQ(*o.host, "mm1");
    EXPECT_EQ(*o.qelServer, "qel1");
    // Instance and password have no default. They stay unset, which the log below shows as "null".
    EXPECT_FALSE(o.instance);
    EXPECT_FALSE(o.password);
    EXPECT_EQ(o.language, "mmp");
    EXPECT_EQ(o.version, "1.0");
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.prefix, "qel");
    EXPECT_EQ(o.labelChars, "6");
    EXPECT_EQ(o.mountMode, "blocking");
    EXPECT_EQ(o.cartridgeTypes, std::vector<std::string>{"LTO2"});
    EXPECT_FALSE(o.autoLabel);
    EXPECT_EQ(o.numRetries, 12);
    EXPECT_EQ(o.retrySleepTime, 20);
    // Reading the configuration also starts the network, once, and notes that on the agent.
    EXPECT_EQ(network.starts, 1);
    EXPECT_TRUE(agent->kob.networkStarted);
    std::string text = log();
    EXPECT_NE(text.find("|Reading configuration\n"), std::string::npos);
    EXPECT_NE(text.find("|client:\"app\" instance:\"null\"\n"), std::string::npos);
    // Hosts are logged with the address the network looks up for them; the test network answers
    // with "numeric-" and the name.
    EXPECT_NE(text.find("|host:\"mm1\" (numeric-mm1) port:0 password:\"null\"\n"), std::string::npos);
    EXPECT_NE(text.find("|language:\"mmp\" version:\"1.0\" prefix:\"qel\"\n"), std::string::npos);
    EXPECT_NE(text.find("|mountMode:\"blocking\" QELServer:\"qel1\" (numeric-qel1)\n"), std::string::npos);
    EXPECT_NE(text.find("|numLabelChar:\"6\" AutoLabel:\"no\" NumRetries:\"12\" RetrySleepTime:\"20\"\n"),
              std::string::npos);
    EXPECT_NE(text.find("|CartridgeType(s):\"LTO2\" \n"), std::string::npos);
}

TEST_F(ReadConfiguration, EveryOptionAnyCase)
{
    // The keys are spelled in mixed case on purpose, since option names are matched without regard
    // to case. The unknown key at the end must not make the reading fail.
    ASSERT_EQ(read(std::string(required) + "INSTANCE = inst\nLanguage=de\nversion=2.1\nPort=6740\nprefix=p\n"
                                           "numlabelchars=8\nmountmode=immediate\nautolabel=YES\n"
                                           "numretries=3\nRetrySleepTime=5\ncartridgetype=\"LTO 2\", LTO3\n"
                                           "numlogfiles=4\nunknownkey=ignored\n"),
              OptionsFile::READ_OK);
    KobOptions& o = options();
    EXPECT_EQ(*o.instance, "inst");
    EXPECT_EQ(o.language, "de");
    EXPECT_EQ(o.version, "2.1");
    EXPECT_EQ(o.port, 6740);
    EXPECT_EQ(o.prefix, "p");
    EXPECT_EQ(o.labelChars, "8");
    EXPECT_EQ(o.mountMode, "immediate");
    EXPECT_TRUE(o.autoLabel);
    EXPECT_EQ(o.numRetries, 3);
    EXPECT_EQ(o.retrySleepTime, 5);
    EXPECT_EQ(o.numLogFiles, 4);
    // The quotes are gone from the stored types; the log puts them back around each one.
    EXPECT_EQ(o.cartridgeTypes, (std::vector<std::string>{"LTO 2", "LTO3"}));
    EXPECT_NE(log().find("|CartridgeType(s):\"LTO 2\" \"LTO3\" \n"), std::string::npos);
}

struct RetryCase {
    const char* name;
    const char* lines;
    int retries;
    int sleep;
};

// WithParamInterface is used because ReadConfiguration is already a gtest Test. TestWithParam
// would bring in a second Test base and make the class ambiguous.
class RetryTable : public ReadConfiguration, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryTable, Bounds)
{
    ASSERT_EQ(read(std::string(required) + GetParam().lines), OptionsFile::READ_OK);
    EXPECT_EQ(options().numRetries, GetParam().retries);
    EXPECT_EQ(options().retrySleepTime, GetParam().sleep);
}

// Values that are too small are raised, not refused: retries to 2 and the sleep time to 1 second.
// Text counts as 0 and is then raised the same way, so "many" gives 2 and "x" gives 1. An option
// that isn't in the file keeps its default of 12 or 20.
const RetryCase retryCases[] = {
    {"ZeroRetriesBecomeTwo", "numretries=0\n", 2, 20},
    {"NegativeSleepBecomesOne", "retrySleepTime=-5\n", 12, 1},
    {"TextIsZero", "numretries=many\nretrysleeptime=x\n", 2, 1},
};

INSTANTIATE_TEST_SUITE_P(Values, RetryTable, ::testing::ValuesIn(retryCases),
                         [](const ::testing::TestParamInfo<RetryCase>& info) { return info.param.name; });

TEST_F(ReadConfiguration, PasswordBeforeAuthmethodIsStored)
{
    // The order of the lines counts. The first password comes before any authmethod and is stored;
    // once the method is pwenc, a later password line doesn't replace it.
    ASSERT_EQ(read(std::string(required) + "password=first\nauthmethod=pwenc\npassword=second\n"),
              OptionsFile::READ_OK);
    EXPECT_EQ(*options().password, "first");
    EXPECT_EQ(*options().authMethod, "pwenc");
}

TEST_F(ReadConfiguration, PasswordAfterAuthmethodPasswordIsStored)
{
    // With the method "password", in any case, a password line that follows is still stored.
    ASSERT_EQ(read(std::string(required) + "authmethod=PASSWORD\npassword=secret\n"), OptionsFile::READ_OK);
    EXPECT_EQ(*options().password, "secret");
}

// No form of a password line, well formed or not, leaves the password in
// the log.
TEST_F(ReadConfiguration, PasswordNeverLogged)
{
    // Three forms of the line: an unterminated quote, which is refused, a good one in capitals,
    // and one without an equals sign. All three values begin with s3cret, so a single search below
    // covers them. The mask line begins with the word password too, but is an option of its own.
    ASSERT_EQ(read(std::string(required) + "password=\"s3cretQuoted\nPASSWORD = s3cretPlain\n"
                                           "password s3cretNoEquals\npasswordmask=0x3C\n"),
              OptionsFile::READ_OK);
    EXPECT_EQ(*options().password, "s3cretPlain");
    std::string text = log();
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    // The refused line is still reported, with stars in place of its value. For other options the
    // value itself is logged, as the next test shows.
    EXPECT_NE(text.find("Invalid value in config file for option password, ********"), std::string::npos);
    EXPECT_NE(text.find("password:\"********\""), std::string::npos);
}

TEST_F(ReadConfiguration, UnterminatedQuoteIgnoresTheLine)
{
    ASSERT_EQ(read(std::string(required) + "mountmode=\"immediate\n"), OptionsFile::READ_OK);
    // Only the bad line is dropped: the default stays and the reading as a whole succeeds.
    EXPECT_EQ(options().mountMode, "blocking");
    EXPECT_NE(log().find("Invalid value in config file for option mountmode, \"immediate"), std::string::npos);
}

TEST_F(ReadConfiguration, PasswordMaskLikeTheEmulator)
{
    ASSERT_EQ(read(std::string(required) + "passwordmask=0x3C\n"), OptionsFile::READ_OK);
    EXPECT_EQ(options().passwordMask, 0x3C);
    // 256 doesn't fit into one byte, so it is not taken. The 0xA5 is no leftover of the first
    // read, which had set 0x3C on an agent that has since been replaced.
    ASSERT_EQ(read(std::string(required) + "passwordmask=256\n"), OptionsFile::READ_OK);
    EXPECT_EQ(options().passwordMask, 0xA5);
}

TEST_F(ReadConfiguration, BadCartridgeListInvalidatesTheConfiguration)
{
    // The reading itself still returns READ_OK; the bad list shows only in the agent's state, so a
    // caller has to look at both.
    ASSERT_EQ(read(std::string(required) + "cartridgetype=\"LTO2\n"), OptionsFile::READ_OK);
    EXPECT_EQ(agent->kob.getState(), KOB::INVALID_CONFIGURATION);
    EXPECT_NE(log().find("Invalid value for option CartridgeType"), std::string::npos);
    // The invalid state sticks: a later start-up step that sets INITIALIZED must not hide it.
    agent->kob.setState(KOB::INITIALIZED);
    EXPECT_EQ(agent->kob.getState(), KOB::INVALID_CONFIGURATION);
}

TEST_F(ReadConfiguration, EmptyCartridgeListInvalidatesTheConfiguration)
{
    // Splitting an empty value succeeds and gives no types, so this case is not covered by the
    // error for a bad quote.
    ASSERT_EQ(read(std::string(required) + "cartridgetype=\n"), OptionsFile::READ_OK);
    EXPECT_EQ(agent->kob.getState(), KOB::INVALID_CONFIGURATION);
}

struct MissingCase {
    const char* name;
    const char* text;
    const char* line;
};

class MissingTable : public ReadConfiguration, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingTable, Fails)
{
    EXPECT_EQ(read(GetParam().text), OptionsFile::READ_FAILED);
    EXPECT_NE(log().find(GetParam().line), std::string::npos);
}

// Each of the first three texts leaves out one required option. With an empty file all of them are
// missing, and client must be among those named.
const MissingCase missingCases[] = {
    {"Client", "host=h\nQELServer=q\n", "Missing option: client"},
    {"Host", "client=c\nQELServer=q\n", "Missing option: host"},
    {"QELServer", "client=c\nhost=h\n", "Missing option: QELServer"},
    {"ClientFirst", "", "Missing option: client"},
};

INSTANTIATE_TEST_SUITE_P(Options, MissingTable, ::testing::ValuesIn(missingCases),
                         [](const ::testing::TestParamInfo<MissingCase>& info) { return info.param.name; });

TEST_F(ReadConfiguration, UnreadableFileFails)
{
    // This test has its own network and agent because read() would create the file. The count of 0
    // starts shows that the file is opened before the network is started.
    NoNetwork none;
    TestAgent missing(none, dir.file("absent.cfg"));
    AgentLog::openLog(true, dir.file("kob"), 0);
    EXPECT_EQ(OptionsFile::readConfiguration(missing.kob), OptionsFile::READ_FAILED);
    EXPECT_NE(log().find("Cannot open config file " + dir.file("absent.cfg") + ": "), std::string::npos);
    EXPECT_EQ(none.starts, 0);
}

TEST_F(ReadConfiguration, LoggingOffSilencesTheLog)
{
    // The opening message is written before the file is parsed and so still appears. The list of
    // options comes after the parsing, when logging is already off.
    ASSERT_EQ(read(std::string(required) + "logging=Off\n"), OptionsFile::READ_OK);
    std::string text = log();
    EXPECT_NE(text.find("Reading configuration"), std::string::npos);
    EXPECT_EQ(text.find("client:"), std::string::npos);
}

TEST_F(ReadConfiguration, LogPathMovesTheLog)
{
    ScratchDir logs;
    ASSERT_EQ(read(std::string(required) + "logpath=" + logs.path() + "\n"), OptionsFile::READ_OK);
    // Only the folder changes; the base name kob from openLog is kept. The option list must be in
    // the new log and not in the old one.
    EXPECT_EQ(AgentLog::fullName(), logs.file("kob.log"));
    EXPECT_NE(readFileText(logs.file("kob.log")).find("client:\"app\""), std::string::npos);
    EXPECT_EQ(log().find("client:"), std::string::npos);
}

TEST_F(ReadConfiguration, LogFileSizeLimitsTheLog)
{
    ASSERT_EQ(read(std::string(required) + "logfilesize=1k\n"), OptionsFile::READ_OK);
    // A hundred lines of more than 40 characters are over 4000 bytes, well past the limit of 1024.
    // The extra 100 in the check leaves room for one line that goes over the limit.
    for (int i = 0; i < 100; ++i) {
        AgentLog::logMessage("filler line %d with some text to pass the limit", i);
    }
    EXPECT_LE(log().size(), 1024u + 100u);
}

class StartFailure : public NoNetwork {
public:
    void start() override { throw WINSockException("no sockets here"); }
};

TEST_F(ReadConfiguration, NetworkStartFailure)
{
    // read() always uses the fixture's network, so its steps are repeated here with one that
    // throws on start. The file holds the required options, so they can't be the cause of the
    // failure, and the exception must come back as NETWORK_FAILED instead of leaving
    // readConfiguration.
    StartFailure failing;
    dir.write("kob.cfg", required);
    TestAgent a(failing, dir.file("kob.cfg"));
    AgentLog::openLog(true, dir.file("kob"), 0);
    EXPECT_EQ(OptionsFile::readConfiguration(a.kob), OptionsFile::NETWORK_FAILED);
    EXPECT_NE(log().find("Error during startup. Can not continue. Exception:no sockets here"), std::string::npos);
}

} // namespace
