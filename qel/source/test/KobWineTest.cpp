// The Windows build of the agent's core, run under Wine against the real
// media-manager server stand-in on loopback. The stand-in is a Linux
// program, so it is started here and the cross-built probe
// (kob_wine_probe.exe of the Windows build folder) runs one scenario per
// test against it; the server's log and the agent's log file are read back
// on this side.
#include "AgentRun.h"
#include "ChildProcess.h"
#include "FileWait.h"
#include "MmServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Each test starts a server, hands its address to probe() and then checks what both sides
// recorded. The folder is new for each test, so log() can't pick up lines from another scenario.
class KobWine : public ::testing::Test {
protected:
    void SetUp() override
    {
        struct stat st;
        // A fatal failure in SetUp keeps the test body from running, so a missing build gives this
        // one message and not a failed start of Wine.
        ASSERT_EQ(stat(KOB_WINE_PROBE, &st), 0)
            << KOB_WINE_PROBE << " is missing: build the Windows tree first (cmake -B build-win --toolchain "
            << "cmake/mingw-w64.cmake; cmake --build build-win), or point KOB_WIN_BUILD_DIR at it";
    }

    // Runs one probe scenario against host:port; its exit status.
    int probe(const std::string& scenario, const std::string& host, int port)
    {
        ChildProcess::Options options;
        // The log's base name goes over as a Windows path because the probe opens it under Wine.
        // The same file is read on this side as kob.log in dir.
        options.env = {"KOB_MM_HOST=" + host, "KOB_MM_PORT=" + std::to_string(port),
                       "KOB_LOG_BASE=" + windowsPath(dir.file("kob"))};
        options.stdoutPath = dir.file("probe.out");
        options.stderrPath = dir.file("probe.err");
        ChildProcess wine({WINE_RUN, KOB_WINE_PREFIX, KOB_WINE_PROBE, "--gtest_filter=Probe." + scenario}, options);
        // The wait is bounded so that a hanging probe can't block the whole run. Without a status
        // the result is -1, which the callers' comparison with 0 turns into a failure.
        std::optional<int> status = wine.wait(120s);
        EXPECT_TRUE(status) << "the probe did not end";
        std::string out = readWholeFile(dir.file("probe.out"));
        // The exit status alone proves too little: gtest also ends with 0 when the filter matches
        // nothing or the test skips itself. Only a scenario that really ran and passed prints "1
        // test" here.
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out << readWholeFile(dir.file("probe.err"));
        return status.value_or(-1);
    }

    // The log as text with plain newlines. The carriage returns of Windows line ends are dropped
    // so that the tests can search for text ending in "\n".
    std::string log() const
    {
        std::string text = readWholeFile(dir.file("kob.log"));
        std::string lines;
        for (char c : text) {
            if (c != '\r') {
                lines += c;
            }
        }
        return lines;
    }

    TempDir dir;
};

TEST_F(KobWine, HelloAndOneRequest)
{
    MmServer::Options options;
    // V1 and LIB1 are the two values the probe expects back as response strings 0 and 1.
    options.script = "on ^show\n  accept\n  success text[\"V1\" \"LIB1\"]\nend\n";
    MmServer server(options);
    EXPECT_EQ(probe("HelloAndOneRequest", server.host(), server.port()), 0);
    // The whole conversation is compared, so an extra or repeated statement fails too. The app, ai
    // and pw in the hello are the options the probe's SetUp filled in.
    EXPECT_EQ(server.statements(),
              (std::vector<std::string>{"hello client[\"app\"] instance[\"ai\"] language[\"mmp\"] version[\"1.0\"] "
                                        "password[\"pw\"] clientversion[\"1.3.2.10\"];",
                                        "show task[\"T1\"] report[Volume.\"VolumeName\"];"}));
}

TEST_F(KobWine, LogFileLines)
{
    MmServer::Options options;
    options.script = "on ^show\n  accept\n  success text[\"V1\" \"LIB1\"]\nend\n";
    MmServer server(options);
    ASSERT_EQ(probe("HelloAndOneRequest", server.host(), server.port()), 0);
    std::string text = log();
    // Six digits, a date with time and the message, parted by bars, as in "000123|2025-01-01
    // 10:00:00|Creating socket".
    std::regex line("\\d{6}\\|\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\|[^\n]*");
    std::size_t count = 0;
    // Only lines that end in a newline are checked; the loop stops at the last newline.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_TRUE(std::regex_match(text.substr(start, end - start), line)) << text.substr(start, end - start);
        ++count;
    }
    EXPECT_GT(count, 5u);
    const std::string connected =
        "|Socket succesfully connected to 127.0.0.1 on port " + std::to_string(server.port()) + "\n";
    for (const std::string& expected : std::vector<std::string>{
             "|Initializing WinSocket DLL\n", "|Creating socket\n", connected, "|Sending hello.\n", "|Got welcome.\n",
             "|Waiting for ZULD accepted response\n", "|Cleaning up WinSocket DLL\n"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // The hello carries the password as password["pw"]. The closing quote is part of the search so
    // that a chance "pw" in another message doesn't count.
    EXPECT_EQ(text.find("pw\""), std::string::npos);
}

TEST_F(KobWine, RefusedConnection)
{
    int port;
    {
        // The server lives only to the end of this block. Its port was in use a moment ago and has
        // no listener afterwards, so connecting to it is refused.
        MmServer gone;
        port = gone.port();
    }
    EXPECT_EQ(probe("RefusedConnection", "127.0.0.1", port), 0);
    std::string text = log();
    EXPECT_NE(text.find("WINSocket::connect:Can not connect on socket: "), std::string::npos) << text;
    EXPECT_NE(text.find("|Socket not connected\n"), std::string::npos);
    // The 2/2 is the last of the two retries the probe sets in its own RefusedConnection scenario.
    EXPECT_NE(text.find("|sleeping 20 seconds because mm is unreachable (2/2)\n"), std::string::npos);
}

TEST_F(KobWine, StalledServerTimesOut)
{
    MmServer::Options options;
    options.extraArgs = {"--stall-after", "2"};
    MmServer server(options);
    EXPECT_EQ(probe("StalledServerTimesOut", server.host(), server.port()), 0);
    // The probe checks only the returned code; the log shows that it came from a timeout exception
    // while the command was handled.
    EXPECT_NE(log().find("|getZULDCommand():Timeout exception:Timed out\n"), std::string::npos) << log();
}

} // namespace
