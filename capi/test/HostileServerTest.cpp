// The exchange against a server that misbehaves: stray separators in their
// own segments, silence before the first answer, a close mid-exchange. The
// server side is the other end of a socket pair, written by the test.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "LINUXSocket.h"
#include "zuldInternal.h"
#include "zuldcapi.h"

namespace {

using Clock = std::chrono::steady_clock;

// Gives the handle one end of a socket pair and keeps the other as the server. Tests write to it
// before the call under test, or from a second thread when the answer has to come late.
class HostileServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        // A read that blocks although it should not fails after 3 s instead
        // of hanging the test.
        timeval bound{3, 0};
        setsockopt(fds[0], SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        delete handleSocket(h);
        // The handle's socket now owns this end, while the fixture closes the server end itself.
        h->reserved3 = new LINUXSocket(fds[0]);
        server = fds[1];
    }
    void TearDown() override
    {
        if (server >= 0)
            close(server);
        zuldDeleteHandle(&h);
    }
    void say(const std::string& text) { ASSERT_EQ(write(server, text.data(), text.size()), ssize_t(text.size())); }
    void hangUp()
    {
        close(server);
        // Marks the end as closed, so TearDown does not close the same number again.
        server = -1;
    }
    static double secondsSince(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    ZULDHandle h = zuldCreateHandle();
    int server = -1;
};

TEST_F(HostileServer, NewHandleLimitsTheFirstAnswerToSixtySeconds)
{
    EXPECT_EQ(h->answerTimeout, 60);
}

TEST_F(HostileServer, LineFeedInASegmentOfItsOwnIsNothingWaiting)
{
    say("response task[\"t\"] success;");
    // Reads the statement up to its semicolon, so that the line feed sent next is all that is
    // waiting.
    ASSERT_GT(getResponse(h), 0u);
    say("\n");
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(checkAsyncResponse(h), 0) << zuldGetLastErrorString(h);
    // A blocking read would last the 3 s set in SetUp, so 2 s tells the two apart.
    EXPECT_LT(secondsSince(start), 2.0) << "a stray line feed must not start a blocking read";
    say(" \r\n\t");
    EXPECT_EQ(checkAsyncResponse(h), 0) << zuldGetLastErrorString(h);

    // White space around a statement must not hide it: the first poll skips the leading line feed
    // and finds the answer, the second finds only the trailing one.
    say("\nresponse task[\"later\"] success;\n");
    EXPECT_EQ(checkAsyncResponse(h), ZULD_OK);
    EXPECT_EQ(checkAsyncResponse(h), 0) << "the line feed after the statement is no answer either";
}

TEST_F(HostileServer, ClosedConnectionWhilePollingIsAReadFailureWithItsCause)
{
    hangUp();
    // A hang-up also makes the descriptor readable, so polling has to tell it from waiting data
    // and from silence.
    EXPECT_EQ(checkAsyncResponse(h), ZULD_COMMUNICATION_FAILURE);
    EXPECT_STREQ(zuldGetLastErrorString(h), "connection closed by the server");
    EXPECT_EQ(zuldGetLastError(h), ENOTCONN);
}

TEST_F(HostileServer, SilenceBeforeTheFirstAnswerEndsTheWaitAtTheLimit)
{
    h->answerTimeout = 1;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(getFinalResponse(h, "t"), ZULD_COMMUNICATION_FAILURE);
    EXPECT_GE(secondsSince(start), 0.9);
    // The limit of 1 s has to end the wait; the socket's own 3 s bound would exceed this check.
    EXPECT_LT(secondsSince(start), 2.5);
    EXPECT_EQ(zuldGetLastError(h), ETIMEDOUT);
    EXPECT_STREQ(zuldGetLastErrorString(h), "no answer from the server within 1 seconds");
    EXPECT_EQ(handleSocket(h)->getHandle(), LINUXSocket::NO_DESCRIPTOR)
        << "a late answer must not be read as the answer to the next request";
}

TEST_F(HostileServer, StatementCutBeforeItsEndCountsAgainstTheLimit)
{
    h->answerTimeout = 1;
    // No semicolon follows, so bytes have arrived but no answer has, and the limit still applies.
    say("response task[\"t\"] acc");
    EXPECT_EQ(getAcceptedResponse(h, "t"), ZULD_COMMUNICATION_FAILURE);
    EXPECT_EQ(zuldGetLastError(h), ETIMEDOUT);
}

TEST_F(HostileServer, FinalAnswerMayComeLaterThanTheLimit)
{
    h->answerTimeout = 1;
    say("response task[\"t\"] accepted;\n");
    std::thread late([this] {
        // 1.5 s is longer than the answer limit of 1 s but shorter than the 3 s read bound. The
        // wait succeeds because "accepted" has already met the limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        say("response task[\"t\"] success;\n");
    });
    EXPECT_EQ(getFinalResponse(h, "t"), ZULD_OK);
    // The thread uses the fixture's server descriptor, so it must end before TearDown closes that.
    late.join();
}

TEST_F(HostileServer, ClosedConnectionNamesItsCauseNotSuccess)
{
    struct Case {
        const char* sent;
    } cases[] = {
        {""}, {"response task[\"t\"] accepted;\n"}, {"response task[\"t\"] accepted;\nresponse task[\"t\"] suc"}};
    for (const Case& c : cases) {
        // Each case needs a new pair, because hangUp closes the server end for good.
        SetUp();
        say(c.sent);
        hangUp();
        // Stores a success first, so the checks below cannot pass on an error left by the previous
        // case.
        setError(h, 0, std::strerror(0));
        // The three cases close before any answer, between the two answers and in the middle of
        // the final one; "suc" must not be taken for success.
        EXPECT_EQ(getFinalResponse(h, "t"), ZULD_COMMUNICATION_FAILURE) << c.sent;
        EXPECT_STREQ(zuldGetLastErrorString(h), "connection closed by the server") << c.sent;
        EXPECT_EQ(zuldGetLastError(h), ENOTCONN) << c.sent;
    }
}

} // namespace
