// The exchange against the real media-manager server stand-in made to
// misbehave: silent after the connect or after the request, closing
// mid-exchange.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "MmServer.h"
#include "Request.h"
#include "zuldInternal.h"
#include "zuldcapi.h"

namespace {

using Clock = std::chrono::steady_clock;

// Checks that a server that goes silent or hangs up ends the call with a named error. with() turns
// server arguments and a script into options, and connect() and show() both work on h. The hello
// counts as the first statement and the show as the second, so the number after a stall or close
// option picks the step that fails.
class HostileServerE2E : public ::testing::Test {
protected:
    void TearDown() override { zuldDeleteHandle(&h); }
    static MmServer::Options with(std::vector<std::string> args, const std::string& script = "")
    {
        MmServer::Options options;
        options.extraArgs = std::move(args);
        options.script = script;
        return options;
    }
    int connect(const MmServer& server)
    {
        return zuldConnect(h, server.host().c_str(), server.port(), "app", "ai", "pw");
    }
    int show()
    {
        Request r("show");
        r.finish();
        return r.sendAndWait(h);
    }
    ZULDHandle h = zuldCreateHandle();
};

TEST_F(HostileServerE2E, HelloUnansweredIsAFailedConnectAtTheLimit)
{
    MmServer server(with({"--stall-after", "1"}));
    // The limit is set before the connect because it bounds the wait for the hello's answer too.
    // The bound of 3 seconds below leaves slack for a slow machine.
    h->answerTimeout = 1;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(connect(server), ZULD_COMMUNICATION_FAILURE);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(zuldGetLastError(h), ETIMEDOUT);
    EXPECT_STREQ(zuldGetLastErrorString(h), "no answer from the server within 1 seconds");
}

TEST_F(HostileServerE2E, RequestUnansweredFailsAtTheLimit)
{
    // With 2 the hello is still answered, so the timeout can come from the show alone.
    MmServer server(with({"--stall-after", "2"}));
    h->answerTimeout = 1;
    ASSERT_EQ(connect(server), ZULD_OK);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(show(), ZULD_COMMUNICATION_FAILURE);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(zuldGetLastError(h), ETIMEDOUT);
}

TEST_F(HostileServerE2E, ServerClosingMidExchangeIsNamed)
{
    struct Case {
        const char* name;
        MmServer::Options options;
    } cases[] = {
        {"closed on the request", with({"--close-after", "2"})},
        {"closed after accepted", with({}, "on ^show\n  accept\n  close\nend\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MmServer server(c.options);
        // The previous case left its handle on a closed connection; a new one starts without that
        // state or its last error.
        zuldDeleteHandle(&h);
        h = zuldCreateHandle();
        ASSERT_EQ(connect(server), ZULD_OK);
        EXPECT_EQ(show(), ZULD_COMMUNICATION_FAILURE);
        EXPECT_STREQ(zuldGetLastErrorString(h), "connection closed by the server");
    }
}

} // namespace
