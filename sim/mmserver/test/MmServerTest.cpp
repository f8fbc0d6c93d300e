/*
 * Starts a real server process through MmServer and talks to it with TestClient connections,
 * comparing the statements that come back. Each call of statement() takes the next one, so a row
 * of expectations also checks their order. A connection has to begin with a hello, which greeted
 * does for the tests that are about something else. Options carry scripts, credentials and fault
 * switches, and some tests also read the server's log, raw files, error output or exit status.
 */
#include "MmServer.h"
#include "TestClient.h"

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <system_error>

using namespace std::chrono_literals;

namespace {

std::string helloFor(const std::string& client, const std::string& instance, const std::string& password)
{
    // The blank before the semicolon belongs to the statement and shows up again in the log, while
    // the line end after it does not.
    return "hello client[\"" + client + "\"] instance[\"" + instance + "\"] password[\"" + password +
           "\"] language[\"mmp\"] ;\n";
}

// Also welcomed by a server started with default options, which most tests below depend on.
const std::string hello = helloFor("app", "ai", "pw");
const std::string welcome = "welcome language[\"mmp\"] servername[\"mmserver\"];";
const std::string unwelcome = "unwelcome \"client, instance or password not known\";";

std::string accepted(const std::string& task)
{
    return "response task[\"" + task + "\"] accepted;";
}

// The blank before the data is written only when there is data, so success("T1") ends in
// "success;".
std::string success(const std::string& task, const std::string& data = "")
{
    return "response task[\"" + task + "\"] success" + (data.empty() ? "" : " " + data) + ";";
}

// All other options keep their defaults, here and in withArgs; a test that needs both a script and
// arguments adds to the result.
MmServer::Options withScript(const std::string& script)
{
    MmServer::Options o;
    o.script = script;
    return o;
}

MmServer::Options withArgs(std::vector<std::string> args)
{
    MmServer::Options o;
    o.extraArgs = std::move(args);
    return o;
}

// A client that has said hello and got its welcome.
std::unique_ptr<TestClient> greeted(const MmServer& server)
{
    // The welcome is checked with EXPECT because ASSERT cannot be used in a function that returns
    // a value. A failed greeting is therefore reported and the client still handed back.
    auto client = std::make_unique<TestClient>(server.host(), server.port());
    client->send(hello);
    EXPECT_EQ(client->statement(), welcome);
    return client;
}

} // namespace

TEST(MmServer, GreetsByTheCredentials)
{
    struct Case {
        const char* name;
        std::string hello;
        std::string answer;
    };
    const Case cases[] = {
        {"listed", hello, welcome},
        {"listed with an empty password", helloFor("agent", "box", ""), welcome},
        {"wrong password", helloFor("app", "ai", "PW"), unwelcome},
        {"unknown instance", helloFor("app", "other", "pw"), unwelcome},
        {"no instance clause", "hello client[\"app\"] password[\"pw\"];", unwelcome},
        {"with a client version",
         "hello client[\"app\"] instance[\"ai\"] password[\"pw\"] language[\"mmp\"] clientversion [\"1.3\"];\n",
         welcome},
    };
    MmServer::Options options;
    // The agent line has two fields, so its password is empty.
    options.credentials = "app ai pw\nagent box\n";
    MmServer server(options);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case, because the greeting is settled by the first statement
        // of a connection.
        TestClient client(server.host(), server.port());
        client.send(c.hello);
        EXPECT_EQ(client.statement(), c.answer);
    }
}

TEST(MmServer, DefaultAnswersAcceptAndSucceedInOrder)
{
    MmServer server;
    auto client = greeted(server);
    // Several requests in one write are framed and answered one by one.
    client->send("show task[\"T1\"] report[Drive.\"DriveName\"];\nmount task[\"T2\"] volname[\"V;1\"];\n"
                 "ping;\n");
    // The semicolon in "V;1" is inside quotes and must not end the mount statement; if it did, the
    // answers for T2 would not come as expected.
    EXPECT_EQ(client->statement(), accepted("T1"));
    EXPECT_EQ(client->statement(), success("T1"));
    EXPECT_EQ(client->statement(), accepted("T2"));
    EXPECT_EQ(client->statement(), success("T2"));
    // The ping names no task, so its answer names none either, and no accepted comes before it.
    EXPECT_EQ(client->statement(), "response unacceptable;");
}

TEST(MmServer, ScriptedFinalsOfEveryKind)
{
    // Both show rules have the same pattern. The first is marked once and is used up by S1, so S2
    // falls through to the second; swapping them would change both answers.
    MmServer server(withScript("on ^show\n  once\n  error loctext[\"VRZ1401E no such volume\"]\nend\n"
                               "on ^show\n  success text[\"A\" \"B\"] text[\"C\"]\nend\n"
                               "on ^cancel\n  cancelled\nend\n"
                               "on ^erase\n  unacceptable\nend\n"
                               "on ^move\n  unacceptable-notask\nend\n"));
    auto client = greeted(server);
    struct Case {
        std::string request;
        std::vector<std::string> answers;
    };
    // The rules with success, error and cancelled contain no accept line, yet accepted is sent
    // first. The two kinds of unacceptable come alone, with or without the task in them.
    const Case cases[] = {
        {"show task[\"S1\"];", {accepted("S1"), "response task[\"S1\"] error loctext[\"VRZ1401E no such volume\"];"}},
        {"show task[\"S2\"];", {accepted("S2"), success("S2", "text[\"A\" \"B\"] text[\"C\"]")}},
        {"cancel task[\"C1\"];", {accepted("C1"), "response task[\"C1\"] cancelled;"}},
        {"erase task[\"E1\"];", {"response task[\"E1\"] unacceptable;"}},
        {"move task[\"M1\"];", {"response unacceptable;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        client->send(c.request + "\n");
        for (const auto& a : c.answers)
            EXPECT_EQ(client->statement(), a);
    }
}

TEST(MmServer, DelayedFinalDoesNotHoldUpOthers)
{
    // The delay is in milliseconds. Three seconds leave room for S1 to be answered first on a slow
    // machine, and a much shorter delay would make the order a matter of luck.
    MmServer server(withScript("on ^mount\n  accept\n  delay 3000\n  success text[\"DRV1\"]\nend\n"));
    auto slow = greeted(server);
    slow->send("mount task[\"M1\"] volname[\"V1\"];\n");
    EXPECT_EQ(slow->statement(), accepted("M1"));

    // Same connection: a later task finishes before the delayed one.
    slow->send("show task[\"S1\"];\n");
    EXPECT_EQ(slow->statement(), accepted("S1"));
    EXPECT_EQ(slow->statement(), success("S1"));

    // Another connection is served meanwhile.
    auto other = greeted(server);
    other->send("show task[\"S2\"];\n");
    EXPECT_EQ(other->statement(), accepted("S2"));
    EXPECT_EQ(other->statement(), success("S2"));

    // Read last on purpose: the final of M1 must still arrive on its own connection after the
    // others were served.
    EXPECT_EQ(slow->statement(), success("M1", "text[\"DRV1\"]"));
}

TEST(MmServer, SendPutsFinalsOfOtherTasksInBetween)
{
    // $TASK stands for the task of the request, so '$TASK-X' becomes 'M7-X' with its single quotes
    // kept. One send line may hold two statements, and they arrive as two.
    MmServer server(withScript("on ^mount\n"
                               "  accept\n"
                               "  send response task[\"EARLIER\"] success text[\"late\"];\n"
                               "  send response task['$TASK-X'] accepted;response task[\"$TASK-Y\"] cancelled;\n"
                               "  success\n"
                               "end\n"));
    auto client = greeted(server);
    client->send("mount task[\"M7\"];\n");
    EXPECT_EQ(client->statement(), accepted("M7"));
    EXPECT_EQ(client->statement(), success("EARLIER", "text[\"late\"]"));
    EXPECT_EQ(client->statement(), "response task['M7-X'] accepted;");
    EXPECT_EQ(client->statement(), "response task[\"M7-Y\"] cancelled;");
    // The request's own final comes after what was sent in between, as the script has it.
    EXPECT_EQ(client->statement(), success("M7"));
}

TEST(MmServer, ScriptedHelloAndClose)
{
    // The hello rule is marked once, so it refuses only the first hello that arrives.
    MmServer server(withScript("on ^hello\n  once\n  unacceptable\nend\n"
                               "on ^unmount\n  accept\n  close\nend\n"));
    // This connection must come before greeted below, or that one would get the refusal.
    TestClient refused(server.host(), server.port());
    refused.send(hello);
    EXPECT_EQ(refused.statement(), unwelcome);

    auto client = greeted(server);
    client->send("unmount task[\"U1\"];\n");
    EXPECT_EQ(client->statement(), accepted("U1"));
    // The script closes after accept, so the client gets no final for U1.
    EXPECT_TRUE(client->closedByServer());
}

TEST(MmServer, FirstStatementMustBeAHello)
{
    MmServer server;
    TestClient client(server.host(), server.port());
    client.send("show task[\"T\"];\n");
    EXPECT_TRUE(client.closedByServer());
    // The statement is logged although it was turned away.
    EXPECT_EQ(server.statements(), std::vector<std::string>{"show task[\"T\"];"});
}

TEST(MmServer, FaultOptions)
{
    {
        SCOPED_TRACE("--unwelcome");
        MmServer server(withArgs({"--unwelcome"}));
        TestClient client(server.host(), server.port());
        client.send(hello);
        EXPECT_EQ(client.statement(), unwelcome);
    }
    {
        SCOPED_TRACE("--refuse");
        MmServer server(withArgs({"--refuse"}));
        TestClient client(server.host(), server.port());
        // No hello is sent: the server closes the connection by itself, and its log stays empty.
        EXPECT_TRUE(client.closedByServer());
        EXPECT_TRUE(server.statements().empty());
    }
    {
        SCOPED_TRACE("--close-after 3");
        MmServer server(withArgs({"--close-after", "3"}));
        TestClient client(server.host(), server.port());
        // The hello counts as statement one and T1 as two, so T2 is the third and closes the
        // connection without an answer.
        client.send(hello + "show task[\"T1\"];\nshow task[\"T2\"];\nshow task[\"T3\"];\n");
        EXPECT_EQ(client.statement(), welcome);
        EXPECT_EQ(client.statement(), accepted("T1"));
        EXPECT_EQ(client.statement(), success("T1"));
        EXPECT_TRUE(client.closedByServer());
        // The third statement is still logged, but T3 behind it is not, although it came in the
        // same write.
        EXPECT_EQ(server.statements().size(), 3u);
    }
    {
        SCOPED_TRACE("--stall-after 3");
        // The value is joined with an equals sign here and given as a separate argument above, so
        // both spellings are covered.
        MmServer server(withArgs({"--stall-after=3"}));
        auto stalled = greeted(server);
        stalled->send("show task[\"T1\"];\nshow task[\"T2\"];\nshow task[\"T3\"];\n");
        EXPECT_EQ(stalled->statement(), accepted("T1"));
        EXPECT_EQ(stalled->statement(), success("T1"));
        // Statements are counted for each connection: this one has sent only two when T4 is
        // answered, so it does not stall.
        auto other = greeted(server);
        other->send("show task[\"T4\"];\n");
        EXPECT_EQ(other->statement(), accepted("T4"));
        // Checked after the other client was served, so the silence belongs to this connection and
        // not to a server that has stopped.
        EXPECT_TRUE(stalled->silentFor(200ms));
        // The stalled statement is logged, the one behind it is not taken in.
        const std::string loggedHello = hello.substr(0, hello.size() - 1);
        // Statements of both connections stand in one list in the order they were taken in. T3 is
        // missing because it waits behind the stalled T2.
        EXPECT_EQ(server.statements(),
                  (std::vector<std::string>{loggedHello, "show task[\"T1\"];", "show task[\"T2\"];", loggedHello,
                                            "show task[\"T4\"];"}));
    }
}

TEST(MmServer, SplitWritesArriveWhole)
{
    const std::string data(300, 'x');
    MmServer::Options options = withScript("on ^show\n  success text[\"" + data + "\"]\nend\n");
    // Set on top of the script options, so the long answer and the split writes act together.
    options.extraArgs = {"--split-writes"};
    MmServer server(options);
    auto client = greeted(server);
    client->send("show task[\"T\"];\n");
    EXPECT_EQ(client->statement(), accepted("T"));
    // The client must put the pieces together again, and the data has to come back without a gap.
    EXPECT_EQ(client->statement(), success("T", "text[\"" + data + "\"]"));
    // 300 bytes at one chunk of at most 3 bytes per millisecond cannot all
    // be in one read.
    EXPECT_GT(client->reads(), 2);
}

TEST(MmServer, LogAndRawFilesShowWhatCame)
{
    MmServer server;
    TestClient first(server.host(), server.port());
    // Holds what the log has to treat specially: leading blanks, two backslashes, a tab, a
    // carriage return and a line end before the semicolon.
    const std::string request = "  show task[\"T\"] match[regex(\"a\\\\b\tc\r\" X.\"Y\")]\n;\n";
    first.send(hello);
    EXPECT_EQ(first.statement(), welcome);
    first.send(request);
    EXPECT_EQ(first.statement(), accepted("T"));
    EXPECT_EQ(first.statement(), success("T"));
    auto second = greeted(server);

    // Raw files are kept by connection, numbered from 1, and hold the bytes exactly as sent, with
    // the leading blanks and the last line end.
    EXPECT_EQ(server.raw(1), hello + request);
    EXPECT_EQ(server.raw(2), hello);
    const std::string loggedHello = "hello client[\"app\"] instance[\"ai\"] password[\"pw\"] language[\"mmp\"] ;";
    // The log keeps each statement on one line behind its connection number. Leading blanks are
    // dropped, the tab, carriage return and inner line end become \t, \r and \n, and each
    // backslash is doubled, so two become four.
    EXPECT_EQ(server.logLines(),
              (std::vector<std::string>{"1 " + loggedHello,
                                        "1 show task[\"T\"] match[regex(\"a\\\\\\\\b\\tc\\r\" X.\"Y\")]\\n;",
                                        "2 " + loggedHello}));
}

TEST(MmServer, OverlongStatementClosesItsConnection)
{
    MmServer server;
    auto client = greeted(server);
    try {
        // The string and the statement are never closed. The 16777216 bytes of x come on top of
        // the 11 of the opening, so the bound is passed while the server still waits for the end.
        client->send("show task[\"" + std::string(16u * 1024u * 1024u, 'x'));
    } catch (const std::system_error&) {
        // The server may close before the last bytes are sent.
    }
    EXPECT_TRUE(client->closedByServer());
    // The server itself must survive and greet a new client; only the connection at fault is
    // closed.
    auto other = greeted(server);
    EXPECT_NE(server.errorOutput().find("statement longer than 16777216 bytes"), std::string::npos);
}

TEST(MmServer, ManyConnectionsAtOnce)
{
    MmServer server;
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 40; ++i) {
        clients.push_back(std::make_unique<TestClient>(server.host(), server.port()));
        // Hello and request go out together without waiting for the welcome, and all 40
        // connections are open before the first answer is read.
        clients.back()->send(hello + "show task[\"T" + std::to_string(i) + "\"];\n");
    }
    for (int i = 0; i < 40; ++i) {
        std::string task = "T" + std::to_string(i);
        // Each client must get its own three statements; the task number would show an answer that
        // went to the wrong connection.
        EXPECT_EQ(clients[i]->statement(), welcome);
        EXPECT_EQ(clients[i]->statement(), accepted(task));
        EXPECT_EQ(clients[i]->statement(), success(task));
    }
}

TEST(MmServer, StopsCleanlyOnSignals)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        MmServer server;
        // A client is connected when the signal comes, so the server has to close an open
        // connection on its way out.
        auto client = greeted(server);
        server.process().signal(sig);
        // An exit status of 0 means that the server handled the signal and ended by itself within
        // ten seconds.
        EXPECT_EQ(server.process().wait(10s), 0);
        EXPECT_TRUE(client->closedByServer());
    }
}

TEST(MmServer, BadStartsExitWithAReason)
{
    struct Case {
        const char* name;
        MmServer::Options options;
        std::string reason;
    };
    MmServer::Options badScript = withScript("on ^show\n  accept\n  sucess\nend\n");
    MmServer::Options badCredentials;
    badCredentials.credentials = "app\n";
    // Zero lies just below the lowest number the option takes.
    MmServer::Options badOption = withArgs({"--close-after", "0"});
    MmServer::Options badAddress;
    // An address without a port.
    badAddress.listen = "127.0.0.1";
    const Case cases[] = {
        {"script", badScript, "/script:3: unknown keyword \"sucess\""},
        {"credentials", badCredentials, "/credentials:1: expected \"client instance password\""},
        {"option", badOption, "--close-after needs a number from 1 to 999999999, not \"0\""},
        {"address", badAddress, "bad listen address \"127.0.0.1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The constructor is expected to throw when the program does not start, with the
            // program's reason in the text. If it returns, the next line records a failure and the
            // loop goes on to the remaining cases.
            MmServer server(c.options);
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(MmServer, HelpDescribesOptionsAndScripts)
{
    TempDir dir;
    ChildProcess::Options options;
    // The output goes to a file that is read only after the process has ended, so the text is
    // complete.
    options.stdoutPath = dir.file("out");
    ChildProcess help({MMSERVER_PATH, "--help"}, options);
    ASSERT_EQ(help.wait(10s), 0);
    std::string text = readWholeFile(dir.file("out"));
    // A sample of options and script words that the help must mention; what it says about them is
    // not checked.
    for (const char* word :
         {"--listen", "--port-file", "--credentials", "--script", "--log", "--raw-dir", "--refuse", "--unwelcome",
          "--close-after", "--stall-after", "--split-writes", "once", "unacceptable-notask", "$TASK"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
}
