// The command exchange of the client API against the real media-manager
// server stand-in: hello, answers, retries, interleaved finals and the trace.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "FileWait.h"
#include "MmServer.h"
#include "Request.h"
#include "TaskIdKeeper.h"
#include "TempDir.h"
#include "Trace.h"
#include "zuldInternal.h"
#include "zuldcapi.h"

namespace {

// Runs the client API over real connections to an MmServer and checks both the returned status and
// what was sent, filed or traced. Server options and a small script decide how a request is
// answered. The fixture gives each test a new handle in h. A test connects h first, then show()
// builds a request, sends it and blocks until its end, leaving the task id in lastTask so that the
// test can find that request in the raw bytes or the trace. Tests that need other connection data
// create a handle of their own.
class ExchangeE2E : public ::testing::Test {
protected:
    // The sleep hook is set without a handle, so it would stay in force for later tests if it were
    // not taken out here.
    void TearDown() override
    {
        zuldDeleteHandle(&h);
        setApiSleepHook(nullptr);
    }
    int connect(const MmServer& server, const char* password = "pw")
    {
        return zuldConnect(h, server.host().c_str(), server.port(), "app", "ai", password);
    }
    // A show request built and waited for as every request function does.
    int show(const char* clauses = "")
    {
        Request r("show");
        r.append(clauses).finish();
        // The id is kept before sending, so a test can still look for it when sendAndWait fails.
        lastTask = r.taskId();
        return r.sendAndWait(h);
    }
    ZULDHandle h = zuldCreateHandle();
    std::string lastTask;
};

TEST_F(ExchangeE2E, HelloBytesAndWelcome)
{
    // The pairs of inputs and hello texts fix two details: a null password goes out as
    // password[""], and an empty version leaves out the clientversion clause but keeps the blank
    // before the semicolon.
    struct Case {
        const char* password;
        const char* version;
        const char* hello;
    } cases[] = {
        {"pw", "", "hello client[\"app\"] instance[\"ai\"] password[\"pw\"] language[\"mmp\"] ;\n"},
        {nullptr, "", "hello client[\"app\"] instance[\"ai\"] password[\"\"] language[\"mmp\"] ;\n"},
        {"pw", "7.1",
         "hello client[\"app\"] instance[\"ai\"] password[\"pw\"] language[\"mmp\"] "
         "clientversion [\"7.1\"];\n"},
    };
    for (const Case& c : cases) {
        MmServer server;
        ZULDHandle handle = zuldCreateHandle();
        // The version has no parameter in zuldConnect, so it is written into the handle and must
        // be there before the connect builds the hello.
        std::strcpy(handle->clientversion, c.version);
        EXPECT_EQ(zuldConnect(handle, server.host().c_str(), server.port(), "app", "ai", c.password), ZULD_OK);
        zuldDeleteHandle(&handle);
        // Connections are counted from 1. As the handle is already deleted, equality also shows
        // that closing it sent nothing after the hello.
        EXPECT_EQ(server.raw(1), c.hello);
    }
}

TEST_F(ExchangeE2E, CredentialsDecideWelcomeOrUnwelcome)
{
    MmServer::Options options;
    options.credentials = "app ai right\n";
    MmServer server(options);
    // Client and instance match the credentials line here, so the password alone causes the
    // refusal. The accepted login uses a second handle and the same server.
    EXPECT_EQ(connect(server, "wrong"), ZULD_NOT_WELCOME);
    ZULDHandle second = zuldCreateHandle();
    EXPECT_EQ(zuldConnect(second, server.host().c_str(), server.port(), "app", "ai", "right"), ZULD_OK);
    zuldDeleteHandle(&second);
}

TEST_F(ExchangeE2E, ConnectToNoServerFailsWithTheSystemError)
{
    TempDir dir;
    // This relies on nothing listening on port 1 of the local machine, which makes the system
    // refuse the connection.
    EXPECT_EQ(zuldConnect(h, "127.0.0.1", 1, "app", "ai", "pw"), ZULD_COMMUNICATION_FAILURE);
    EXPECT_EQ(zuldGetLastError(h), ECONNREFUSED);
    EXPECT_STREQ(zuldGetLastErrorString(h), std::strerror(ECONNREFUSED));
}

TEST_F(ExchangeE2E, RequestBytesAndSuccess)
{
    MmServer server;
    ASSERT_EQ(connect(server), ZULD_OK);
    EXPECT_EQ(show(" volume[streq(Volume.\"Name\",\"V1\")]"), ZULD_OK);
    EXPECT_EQ(zuldGetLastError(h), 0);
    const std::string expected = "show task[\"" + lastTask + "\"] volume[streq(Volume.\"Name\",\"V1\")];\n";
    // The line feed that ends the hello is found together with show, and + 1 drops it from the
    // result. If no show was sent, npos + 1 wraps to 0, and the whole text is compared and fails.
    EXPECT_EQ(server.raw(1).substr(server.raw(1).find("\nshow") + 1), expected);
}

TEST_F(ExchangeE2E, FinalAnswersMapToStatuses)
{
    // The message id inside loctext picks the status, for example VRZ3004E gives 50, and an error
    // without an id falls back to ZULD_SERVER_ERROR. A cancelled request is not a server error, so
    // its last error stays 0.
    struct Case {
        const char* final;
        int status;
        int lastError;
    } cases[] = {
        {"success text[\"a\"]", ZULD_OK, 0},
        {"cancelled", ZULD_CANCELLED, 0},
        {"error loctext[\"VRZ1401E volume not found\"]", ZULD_NOT_FOUND, ZULD_LAST_ERROR_SERVER},
        {"error loctext[\"VRZ3004E drive failed\"]", 50, ZULD_LAST_ERROR_SERVER},
        {"error loctext[\"no id here\"]", ZULD_SERVER_ERROR, ZULD_LAST_ERROR_SERVER},
    };
    for (const Case& c : cases) {
        MmServer::Options options;
        options.script = std::string("on ^show\n  accept\n  ") + c.final + "\nend\n";
        MmServer server(options);
        ZULDHandle handle = zuldCreateHandle();
        ASSERT_EQ(zuldConnect(handle, server.host().c_str(), server.port(), "app", "ai", "pw"), ZULD_OK);
        // show() works on the member h, so the handle of this case takes its place for the call.
        std::swap(h, handle);
        EXPECT_EQ(show(), c.status) << c.final;
        EXPECT_EQ(zuldGetLastError(h), c.lastError) << c.final;
        // Swapping back before the delete leaves the fixture's own handle intact for TearDown and
        // the next case.
        std::swap(h, handle);
        zuldDeleteHandle(&handle);
    }
}

TEST_F(ExchangeE2E, AnswerOfAnotherTaskIsFiledAndTheWaitGoesOn)
{
    // The task is filed with status 3 through one temporary keeper and read through another below,
    // so the entries outlive a single keeper object.
    TaskIdKeeper().addTaskId("earlier-task", TaskIdKeeper::kMount, "V1", "D1", 3);
    MmServer::Options options;
    options.script = "on ^show\n"
                     "  accept\n"
                     "  send response task[\"earlier-task\"] success text[\"done\"];\n"
                     "  success text[\"mine\"]\n"
                     "end\n";
    MmServer server(options);
    ASSERT_EQ(connect(server), ZULD_OK);
    // The success of earlier-task arrives first and must not end this wait. It moves that entry
    // from 3 to 5, and the wait goes on to the answer for the request's own id.
    EXPECT_EQ(show(), ZULD_OK);
    std::string response, volume, drive;
    EXPECT_EQ(TaskIdKeeper().getTaskIdStatus("earlier-task", nullptr, response, volume, drive), 5);
    EXPECT_NE(response.find("text[\"done\"]"), std::string::npos) << response;
}

TEST_F(ExchangeE2E, RefusedRequestIsNotWaitedForForever)
{
    MmServer::Options options;
    options.script = "on ^show\n  unacceptable-notask\nend\n";
    MmServer server(options);
    ASSERT_EQ(connect(server), ZULD_OK);
    // No success, error or cancelled follows the refusal, so a wait that looked just for those
    // would not return.
    EXPECT_EQ(show(), ZULD_COMMUNICATION_FAILURE);
}

TEST_F(ExchangeE2E, QuotedValueThatCouldBreakTheRequestIsNeverSent)
{
    MmServer server;
    ASSERT_EQ(connect(server), ZULD_OK);
    // A quote would end the value early, a backslash could change how the next character is read,
    // and a semicolon could be taken for the end of the statement.
    for (const char* bad : {"V\"1", "V\\1", "V;1"}) {
        Request r("show");
        r.clause("volname", bad).finish();
        // clause() and finish() report nothing here; the bad value comes to light as the result of
        // sendAndWait.
        EXPECT_EQ(r.sendAndWait(h), ZULD_INVALID_PARAMETER) << bad;
    }
    EXPECT_EQ(server.statements().size(), 1u) << "only the hello reached the server";
}

TEST_F(ExchangeE2E, ServerGoneFailsAfterEverySendAttempt)
{
    // A static can be used by the lambda without a capture. It keeps its value when the test is
    // repeated in one process, hence the reset.
    static unsigned sleeps;
    sleeps = 0;
    setApiSleepHook([](unsigned) { ++sleeps; });
    {
        // The server lives just for this block, so the address remembered by the handle has no
        // listener when show() tries to reconnect.
        MmServer server;
        ASSERT_EQ(connect(server), ZULD_OK);
    }
    h->numRetries = 5;
    zuldDisconnect(h);
    EXPECT_EQ(show(), ZULD_COMMUNICATION_FAILURE);
    // Pauses lie between attempts, so 5 attempts make 4 of them.
    EXPECT_EQ(sleeps, 4u);
    EXPECT_NE(zuldGetLastError(h), 0);
    EXPECT_STREQ(zuldGetLastErrorString(h), std::strerror(zuldGetLastError(h)));
}

TEST_F(ExchangeE2E, DisconnectedHandleReconnectsAndSendsTheRequestAgain)
{
    static unsigned sleeps;
    sleeps = 0;
    setApiSleepHook([](unsigned) { ++sleeps; });
    MmServer server;
    ASSERT_EQ(connect(server), ZULD_OK);
    zuldDisconnect(h);
    EXPECT_EQ(show(), ZULD_OK);
    // The first attempt finds the handle disconnected, one pause follows, and the second attempt
    // reconnects and succeeds.
    EXPECT_EQ(sleeps, 1u);
    const std::string second = server.raw(2);
    // The new hello repeats the values of the first connect, so the handle has to keep them. rfind
    // with position 0 tests for a prefix.
    EXPECT_EQ(second.rfind("hello client[\"app\"] instance[\"ai\"] password[\"pw\"]", 0), 0u) << second;
    EXPECT_NE(second.find("\nshow task[\"" + lastTask + "\"];\n"), std::string::npos) << second;
}

TEST_F(ExchangeE2E, ReadFailureIsReportedAtOnce)
{
    MmServer::Options options;
    // The hello is the first statement and the show the second, so the connect still works and the
    // connection ends on the request.
    options.extraArgs = {"--close-after", "2"};
    MmServer server(options);
    ASSERT_EQ(connect(server), ZULD_OK);
    EXPECT_EQ(show(), ZULD_COMMUNICATION_FAILURE);
}

TEST_F(ExchangeE2E, SplitWritesStillMakeWholeStatements)
{
    MmServer::Options options;
    options.extraArgs = {"--split-writes"};
    // The semicolon in "a;b" stands inside quotes and must not end the statement, even when the
    // text arrives in pieces.
    options.script = "on ^show\n  accept\n  success text[\"a;b\" \"c\"]\nend\n";
    MmServer server(options);
    ASSERT_EQ(connect(server), ZULD_OK);
    EXPECT_EQ(show(), ZULD_OK);
}

TEST_F(ExchangeE2E, AsyncAnswersAreReadOnePerCall)
{
    MmServer::Options options;
    // Both foreign answers follow the request's own success, so show() returns before reading them
    // and leaves them for checkAsyncResponse.
    options.script = "on ^show\n"
                     "  accept\n"
                     "  success\n"
                     "  send response task[\"later-1\"] success;\n"
                     "  send response task[\"later-2\"] cancelled;\n"
                     "end\n";
    MmServer server(options);
    TaskIdKeeper keeper;
    // Both ids are filed before the answers can arrive, so that there are entries for the answers
    // to update.
    keeper.addTaskId("later-1", TaskIdKeeper::kMount, "", "", 3);
    keeper.addTaskId("later-2", TaskIdKeeper::kUnmount, "", "", 3);
    ASSERT_EQ(connect(server), ZULD_OK);
    ASSERT_EQ(show(), ZULD_OK);
    EXPECT_EQ(checkAsyncResponse(h), ZULD_OK);
    EXPECT_EQ(checkAsyncResponse(h), ZULD_OK);
    EXPECT_EQ(checkAsyncResponse(h), 0) << "nothing more is waiting";
    std::string response, volume, drive;
    EXPECT_EQ(keeper.getTaskIdStatus("later-1", nullptr, response, volume, drive), 5);
    EXPECT_EQ(keeper.getTaskIdStatus("later-2", nullptr, response, volume, drive), 7);
}

TEST_F(ExchangeE2E, TraceRecordsTheExchangeButNeverThePassword)
{
    TempDir dir;
    const std::string path = dir.file("zuld.log");
    // Tracing starts before the connect, because the hello with the password is the statement
    // under test.
    zuldStartTrace(path.c_str());
    MmServer server;
    ASSERT_EQ(connect(server, "s3cret-pw"), ZULD_OK);
    ASSERT_EQ(show(), ZULD_OK);
    zuldStopTrace();
    const std::string trace = readWholeFile(path);
    Trace::getInstance()->start("");
    // The real password goes to the server, but the traced copy of the hello must show
    // password[""] in its place.
    EXPECT_EQ(trace.find("s3cret-pw"), std::string::npos);
    EXPECT_NE(trace.find("[C-API] sending (app): hello client[\"app\"] instance[\"ai\"] password[\"\"]"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("[C-API] sending (app): show task[\"" + lastTask + "\"];"), std::string::npos);
    EXPECT_NE(trace.find("[C-API:getFinalResponse] response \"" + lastTask + "\" received while waiting for \"" +
                         lastTask + "\""),
              std::string::npos);
    EXPECT_NE(trace.find("|"), std::string::npos);
}

} // namespace
