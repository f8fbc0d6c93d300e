// The agent's exchange with the real media-manager server stand-in over
// POSIX sockets: hellos, answers, reconnects, retries and time limits.
#include "ServerExchange.h"

#include "AgentLog.h"
#include "KOB.h"
#include "MmServer.h"
#include "PosixAgentFixture.h"
#include "PosixNetwork.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The request most of these tests send. The server's record is compared with it byte for byte, so
// the closing semicolon belongs to it.
const char* const showText =
    "show task[\"T1\"] report[Volume.\"VolumeName\"] match[streq(Volume.\"VolumeName\" \"V1\")];";
// The hello expected after aim(): client, instance and password as set there, language and version
// left at their defaults.
const char* const defaultHello = "hello client[\"app\"] instance[\"ai\"] language[\"mmp\"] version[\"1.0\"] "
                                 "password[\"pw\"] clientversion[\"1.3.2.10\"];";

// Base of the tests that talk to a running MmServer. The network and the clock are members of the
// base class and so exist before agent, which is built on references to them.
class ExchangeE2E : public PosixAgentFixture {
protected:
    // An agent set up for server, past INITIALIZE.
    void aim(const MmServer& s, int retries = 12)
    {
        // A reference to the agent's own options, so a test may change single values after aim()
        // and before the next command.
        KobOptions& o = agent.kob.options();
        o.client = "app";
        o.instance = "ai";
        o.password = "pw";
        o.host = s.host();
        o.port = s.port();
        o.numRetries = retries;
        // From this state on, the agent puts a hello of its own before the first request on a
        // connection; a test that wants none sets the state back to NEW.
        agent.kob.setState(KOB::INITIALIZED);
    }
    ServerExchange& exchange() { return agent.kob.exchange(); }

    // Shares the fixture's clock with the sockets, so advancing it, or a recorded sleep, brings
    // the deadline nearer for both the agent and the network.
    TestAgent agent{network, clock};
};

struct HelloCase {
    const char* name;
    const char* language;
    const char* version;
    const char* password; // null: none set
    const char* hello;
};

// ExchangeE2E is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class HelloBytes : public ExchangeE2E, public ::testing::WithParamInterface<HelloCase> {};

TEST_P(HelloBytes, OnTheWire)
{
    const HelloCase& c = GetParam();
    MmServer server;
    aim(server);
    KobOptions& o = agent.kob.options();
    o.language = c.language;
    o.version = c.version;
    if (c.password == nullptr) {
        // An unset password still gives a password clause in the hello, with an empty string in
        // it.
        o.password.reset();
    } else {
        o.password = c.password;
    }
    ASSERT_EQ(exchange().processZULDCommand(showText), ZULD_OK);
    // Hello and request must arrive back to back: each ends in its own semicolon and nothing else
    // separates them.
    EXPECT_EQ(server.raw(1), std::string(c.hello) + showText);
    EXPECT_EQ(exchange().responseType(), ZULDParser::SUCCESS);
    // The hello never reaches the log: it carries the password.
    EXPECT_EQ(log().find("hello client"), std::string::npos);
    EXPECT_NE(log().find("Got welcome."), std::string::npos);
}

const HelloCase helloCases[] = {
    {"Defaults", "mmp", "1.0", "pw", defaultHello},
    {"NoPassword", "mmp", "1.0", nullptr,
     "hello client[\"app\"] instance[\"ai\"] language[\"mmp\"] version[\"1.0\"] password[\"\"] "
     "clientversion[\"1.3.2.10\"];"},
    {"LanguageAndVersion", "de", "2.5", "x",
     "hello client[\"app\"] instance[\"ai\"] language[\"de\"] version[\"2.5\"] password[\"x\"] "
     "clientversion[\"1.3.2.10\"];"},
};

INSTANTIATE_TEST_SUITE_P(Options, HelloBytes, ::testing::ValuesIn(helloCases),
                         [](const ::testing::TestParamInfo<HelloCase>& info) { return info.param.name; });

TEST_F(ExchangeE2E, NewAgentSendsNoHelloOfItsOwn)
{
    MmServer server;
    aim(server);
    agent.kob.setState(KOB::NEW);
    // Here the hello goes out as an ordinary command, so its answer has to be fetched by a
    // separate getZULDResponse(), which counts a welcome as ZULD_OK.
    ASSERT_GT(exchange().sendZULDCommand(defaultHello, false), 0);
    ASSERT_EQ(exchange().getZULDResponse(), ZULD_OK);
    EXPECT_EQ(exchange().responseType(), ZULDParser::WELCOME);
    EXPECT_EQ(server.raw(1), defaultHello);
}

TEST_F(ExchangeE2E, SuccessStringsAndMessageText)
{
    MmServer::Options options;
    // The strings of both text clauses run into one list: V1 and LIB1 take indexes 0 and 1, x
    // takes 2, and index 3 is past the end and gives null.
    options.script = "on ^show\n  accept\n  success text[\"V1\" \"LIB1\"] text[\"x\"]\nend\n";
    MmServer server(options);
    aim(server);
    ASSERT_EQ(exchange().processZULDCommand(showText), ZULD_OK);
    EXPECT_STREQ(exchange().responseString(0), "V1");
    EXPECT_STREQ(exchange().responseString(1), "LIB1");
    EXPECT_STREQ(exchange().responseString(2), "x");
    EXPECT_EQ(exchange().responseString(3), nullptr);
    std::string text = log();
    EXPECT_NE(text.find("|processZULDCommand:send command " + std::string(showText) + "\n"), std::string::npos);
    EXPECT_NE(text.find("|sendZULDCommand(" + std::string(showText) + ")\n"), std::string::npos);
    // The search for the success text starts at this place, so only text logged with or after the
    // response can satisfy it.
    std::size_t got = text.find("|Got response: ");
    ASSERT_NE(got, std::string::npos);
    EXPECT_NE(text.find("success text[\"V1\" \"LIB1\"]", got), std::string::npos);
}

TEST_F(ExchangeE2E, SplitWritesParseAlike)
{
    MmServer::Options options;
    options.script = "on ^show\n  accept\n  success text[\"V1\" \"LIB1\"]\nend\n";
    // The same kind of answer with the server's writes split up: the strings must not depend on
    // how the bytes are cut.
    options.extraArgs = {"--split-writes"};
    MmServer server(options);
    aim(server);
    ASSERT_EQ(exchange().processZULDCommand(showText), ZULD_OK);
    EXPECT_STREQ(exchange().responseString(1), "LIB1");
}

struct HelloAnswerCase {
    const char* name;
    const char* script;
    std::vector<std::string> serverArgs;
    int result;
    const char* logLine;
    // Text that must not be in the log. It keeps the two outcomes apart: a refusal must not be
    // logged as a missing answer, nor the other way round.
    const char* absentLine;
};

// Anything but a welcome refuses the login; no answer at all is a failed
// exchange, not a refusal. Either way the connection goes.
class HelloAnswers : public ExchangeE2E, public ::testing::WithParamInterface<HelloAnswerCase> {};

TEST_P(HelloAnswers, DecideTheResult)
{
    const HelloAnswerCase& c = GetParam();
    MmServer::Options options;
    options.script = c.script;
    options.extraArgs = c.serverArgs;
    MmServer server(options);
    aim(server);
    EXPECT_EQ(exchange().sendZULDCommand(showText, true), c.result);
    EXPECT_EQ(agent.kob.getSocket(), nullptr);
    // The request must be held back until the welcome, so after any other outcome the server has
    // seen the hello alone.
    EXPECT_EQ(server.statements(), std::vector<std::string>{defaultHello});
    std::string text = log();
    EXPECT_NE(text.find(c.logLine), std::string::npos);
    EXPECT_EQ(text.find(c.absentLine), std::string::npos);
}

// An answer that makes no sense counts as a refusal and gives ZULD_ERR_AUTH, just as an unwelcome
// does; a connection closed without an answer gives ZULD_ERR_SOCKET.
const HelloAnswerCase helloAnswerCases[] = {
    {"Unwelcome", "", {"--unwelcome"}, ZULD_ERR_AUTH, "sendZULDCommand():authentication error.", "no answer"},
    {"Junk",
     "on ^hello\n  silent\n  send 42 junk;\nend\n",
     {},
     ZULD_ERR_AUTH,
     "sendZULDCommand():authentication error.",
     "no answer"},
    {"ClosedWithoutAnswer",
     "on ^hello\n  silent\n  close\nend\n",
     {},
     ZULD_ERR_SOCKET,
     "sendZULDCommand():no answer to the hello.",
     "authentication error"},
};

INSTANTIATE_TEST_SUITE_P(Hello, HelloAnswers, ::testing::ValuesIn(helloAnswerCases),
                         [](const ::testing::TestParamInfo<HelloAnswerCase>& info) { return info.param.name; });

TEST_F(ExchangeE2E, CredentialsDecide)
{
    MmServer::Options options;
    options.credentials = "app ai right\n";
    MmServer server(options);
    aim(server);
    // The password "pw" from aim() is refused and the connection dropped. The next command
    // therefore says hello anew, and that hello is built from the corrected option.
    EXPECT_EQ(exchange().processZULDCommand(showText), ZULD_ERR_AUTH);
    agent.kob.options().password = "right";
    EXPECT_EQ(exchange().processZULDCommand(showText), ZULD_OK);
}

TEST_F(ExchangeE2E, JunkAnswersAreRetriedAndCounted)
{
    MmServer::Options options;
    options.script = "on ^show\n  silent\n  send 123 junk;\nend\n";
    MmServer server(options);
    aim(server, 3);
    EXPECT_EQ(exchange().processZULDCommand(showText), ZULD_ERR_RESPONSE);
    // Gives the server up to five seconds to have noted the hello and three requests before its
    // record is compared.
    ASSERT_TRUE(server.waitForStatements(4, 5s));
    std::vector<std::string> seen = server.statements();
    // One hello serves all three requests: an answer with a syntax error does not cost the
    // connection.
    EXPECT_EQ(seen, (std::vector<std::string>{defaultHello, showText, showText, showText}));
    // Three attempts have two pauses between them, so there is no sleep after the last one.
    EXPECT_EQ(agent.sleeper.sleeps, (std::vector<int>{20, 20}));
    std::string text = log();
    EXPECT_NE(text.find("processZULDCommand:Syntax error (ZULD_ERR_RESPONSE)"), std::string::npos);
    EXPECT_NE(text.find("processZULDCommand:sleeping 20 seconds and retry (2/3)."), std::string::npos);
    EXPECT_NE(text.find("getZULDResponse:Syntax error"), std::string::npos);
}

TEST_F(ExchangeE2E, FinalErrorIsNotRetried)
{
    MmServer::Options options;
    options.script = "on ^show\n  accept\n  error [\"ORV\" \"VRZ1003E volume in use\"]\nend\n";
    MmServer server(options);
    aim(server);
    EXPECT_EQ(exchange().processZULDCommand(showText), ZULD_ERR_RESPONSE);
    EXPECT_EQ(exchange().responseType(), ZULDParser::ERROR);
    // The first string of the error clause, ORV, is not kept; index 0 is the message text behind
    // it.
    EXPECT_STREQ(exchange().responseString(0), "VRZ1003E volume in use");
    // The hello and a single request: this well-formed error is final, unlike the junk answer
    // above, which is asked for again.
    EXPECT_EQ(server.statements().size(), 2u);
    EXPECT_TRUE(agent.sleeper.sleeps.empty());
}

TEST_F(ExchangeE2E, UnacceptableEndsTheWait)
{
    MmServer::Options options;
    options.script = "on ^show\n  unacceptable\nend\n";
    MmServer server(options);
    aim(server);
    // The result is the same ZULD_ERR_RESPONSE as for an error answer; responseType() tells the
    // two apart.
    EXPECT_EQ(exchange().processZULDCommand(showText), ZULD_ERR_RESPONSE);
    EXPECT_EQ(exchange().responseType(), ZULDParser::UNACCEPTABLE);
    EXPECT_NE(log().find("Error waiting for accepted response"), std::string::npos);
}

TEST_F(ExchangeE2E, RefusedConnectionRetriesEachWithASleep)
{
    int port;
    {
        // This server lives only to the end of the block. It supplies a port that was free a
        // moment ago, and its end leaves nobody listening there.
        MmServer gone;
        port = gone.port();
    }
    KobOptions& o = agent.kob.options();
    o.client = "app";
    o.host = "127.0.0.1";
    o.port = port;
    agent.kob.setState(KOB::INITIALIZED);
    EXPECT_EQ(exchange().processZULDCommand(showText), ZULD_ERR_CONNECT);
    // numRetries is not set here, so the default of 12 counts. Each retry has its sleep, the last
    // one included, as the "12/12" in the log shows.
    EXPECT_EQ(agent.sleeper.sleeps, std::vector<int>(12, 20));
    std::string text = log();
    EXPECT_NE(text.find("|Socket not connected\n"), std::string::npos);
    EXPECT_NE(text.find("sleeping 20 seconds because mm is unreachable (12/12)"), std::string::npos);
    EXPECT_NE(text.find("processZULDCommand:"), std::string::npos);
}

TEST_F(ExchangeE2E, UnknownHostIsALookupFailure)
{
    KobOptions& o = agent.kob.options();
    // The top-level domain "invalid" is reserved and has no hosts, so the lookup fails whatever
    // network the test runs on.
    o.host = "no-such-host.invalid";
    o.port = 6740;
    o.numRetries = 2;
    EXPECT_EQ(exchange().connectToServer(), ZULD_ERR_SOCKET);
    EXPECT_NE(log().find("SocketAddressLookupException:"), std::string::npos);
    // A failed lookup is retried with a sleep just as a refused connection is: two retries, two
    // sleeps.
    EXPECT_EQ(agent.sleeper.sleeps.size(), 2u);
}

// The server goes away between two requests and comes back on the same
// port while the agent sleeps: the agent reconnects, says hello again and
// sends the request again.
TEST_F(ExchangeE2E, ServerGoneAndBack)
{
    auto first = std::make_unique<MmServer>();
    aim(*first);
    // Taken while the first server still exists, because the second must listen at the very
    // address the agent's options point to.
    std::string listen = first->host() + ":" + std::to_string(first->port());
    ASSERT_EQ(exchange().processZULDCommand(showText), ZULD_OK);
    first.reset();

    std::unique_ptr<MmServer> second;
    // The hook runs inside the agent's retry sleep, so the server returns while the command is
    // still under way. Testing second keeps later sleeps from starting another server on the same
    // port.
    agent.sleeper.onSleep = [&](std::size_t) {
        if (!second) {
            MmServer::Options options;
            options.listen = listen;
            second = std::make_unique<MmServer>(options);
        }
    };
    const char* again = "show task[\"T2\"] report[Volume.\"VolumeName\"] match[streq(Volume.\"VolumeName\" \"V2\")];";
    EXPECT_EQ(exchange().processZULDCommand(again), ZULD_OK);
    // A null pointer here would mean that no sleep took place; the check must stop the test before
    // second is used.
    ASSERT_TRUE(second);
    EXPECT_EQ(second->statements(), (std::vector<std::string>{defaultHello, again}));
    EXPECT_FALSE(agent.sleeper.sleeps.empty());
    // The bound is the 12 retries that aim() sets by default.
    EXPECT_LE(agent.sleeper.sleeps.size(), 12u);
}

// A reset in the middle of a command: the server drops the connection on
// the first request; the request goes out again on a new connection.
TEST_F(ExchangeE2E, DroppedConnectionIsReconnectedAndResent)
{
    MmServer::Options options;
    // With "once" the rule is spent on the first request, so the repeated one gets the server's
    // normal answer.
    options.script = "on ^show\n  once\n  silent\n  close\nend\n";
    MmServer server(options);
    aim(server);
    EXPECT_EQ(exchange().processZULDCommand(showText), ZULD_OK);
    std::vector<std::string> lines = server.logLines();
    // At least a hello and a request on the dropped connection, and the same pair again on the one
    // that replaces it.
    ASSERT_GE(lines.size(), 4u);
    // A log line is the number of the connection, a blank and the statement, so "1 " marks the
    // first connection. The last line must hold the request under a different number.
    EXPECT_EQ(lines.front(), "1 " + std::string(defaultHello));
    EXPECT_EQ(lines.back().substr(lines.back().find(' ') + 1), showText);
    EXPECT_NE(lines.back().substr(0, 2), "1 ");
    EXPECT_NE(log().find("sendZULDCommand():exception:"), std::string::npos);
}

struct StallCase {
    const char* name;
    // Seconds the clock moves on after the one-minute limit is set.
    int advance;
    const char* logLine;
    // Where the exchange notices it.
    const char* stepLine;
};

class StalledServer : public ExchangeE2E, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StalledServer, TimeLimitEndsTheWait)
{
    MmServer::Options options;
    options.extraArgs = {"--stall-after", "2"};
    MmServer server(options);
    aim(server);
    // The limit is in minutes and counts from the clock's present reading, so it must be set
    // before the clock moves: 59 seconds later about one second is left, 61 seconds later the
    // deadline is one second past.
    exchange().setTimeLimit(1);
    clock.advanceSeconds(GetParam().advance);
    EXPECT_EQ(exchange().processZULDCommand(showText), ZULD_ERR_TIMEOUT);
    std::string text = log();
    EXPECT_NE(text.find(GetParam().logLine), std::string::npos);
    EXPECT_NE(text.find(GetParam().stepLine), std::string::npos);
    // Running out of time ends the command at once; a retry would show up here as a sleep.
    EXPECT_TRUE(agent.sleeper.sleeps.empty());
}

// A wait that runs into the deadline logs "Timed out", while one that would begin after it logs
// "Command expired". The step line shows how far the command came: to the answer of the request,
// or no further than the hello.
const StallCase stallCases[] = {
    {"WaitReachesTheDeadline", 59, "getZULDCommand():Timeout exception:Timed out", "processZULDCommand:timeout"},
    // Already the welcome is not waited for.
    {"DeadlineAlreadyPassed", 61, "getZULDCommand():Timeout exception:Command expired",
     "sendZULDCommand():no answer to the hello."},
};

INSTANTIATE_TEST_SUITE_P(Deadlines, StalledServer, ::testing::ValuesIn(stallCases),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return info.param.name; });

TEST_F(ExchangeE2E, EventMessageText)
{
    MmServer server;
    aim(server);
    // This is the fixture's clock under another name. It stands still between the calls, which is
    // why both messages carry the same task id.
    agent.clock.millis = 1735808703007;
    exchange().setTimeLimit(0);
    // The backslashes in the second argument are not allowed in a value, so this message is
    // refused before it is sent. The server therefore sees three statements: the hello and the two
    // messages that follow.
    EXPECT_EQ(exchange().zuldMessage("VRZ4107E", SEVERITY_ERROR, std::nullopt, {"PCL001", "\\\\.\\tape0"}),
              ZULD_ERR_ERROR);
    EXPECT_EQ(exchange().zuldMessage("VRZ4107E", SEVERITY_ERROR, std::nullopt, {"PCL001", "tape0"}), ZULD_OK);
    EXPECT_EQ(exchange().zuldMessage("VRZ4110E", SEVERITY_ERROR, std::string("no cartridge"), {}), ZULD_OK);
    EXPECT_EQ(agent.kob.expiry, 0);
    std::vector<std::string> seen = server.statements();
    ASSERT_EQ(seen.size(), 3u);
    // App and AI are filled in from the options and take the first two places, so the caller's
    // arguments are numbered from arg2: PCL001 is arg2 and tape0 is arg3.
    EXPECT_EQ(seen[1],
              "message task[\"202501020905037\"] who[\"MM\"] severity[\"error\"] message[id[\"ORV\" \"Zuld\" "
              "\"VRZ4107E\"] arguments[\"App\" \"app\" \"AI\" \"ai\" \"arg2\" \"PCL001\" \"arg3\" \"tape0\"]];");
    // Without arguments the list ends after AI, and the optional text goes into a loctext clause
    // of its own.
    EXPECT_EQ(seen[2], "message task[\"202501020905037\"] who[\"MM\"] severity[\"error\"] message[id[\"ORV\" \"Zuld\" "
                       "\"VRZ4110E\"] arguments[\"App\" \"app\" \"AI\" \"ai\"] loctext[\"EN\" \"no cartridge\"]];");
}

} // namespace
