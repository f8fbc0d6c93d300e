/*
 * Drives ChildProcess with small shell commands and standard tools and checks what comes back:
 * exit codes, output files, start errors and signals. Redirected output is read only after wait
 * has returned 0, because the files are complete only once the program has ended. Each wait has a
 * bound, so a program that hangs fails its test instead of blocking the run.
 */
#include "ChildProcess.h"
#include "TempDir.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <system_error>

using namespace std::chrono_literals;

TEST(ChildProcess, ReportsExitStatusAndSignal)
{
    struct Case {
        const char* script;
        int status;
    };
    // A signal is reported as 128 plus its number, as a shell does: SIGTERM is 15 and gives 143,
    // SIGKILL is 9 and gives 137.
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -TERM $$", 128 + SIGTERM},
        {"kill -KILL $$", 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ChildProcess child({"/bin/sh", "-c", c.script});
        EXPECT_EQ(child.wait(10s), c.status);
        EXPECT_FALSE(child.running());
    }
}

TEST(ChildProcess, PassesEnvironmentRedirectionsAndWorkDir)
{
    TempDir dir;
    std::ofstream(dir.file("in")) << "from stdin\n";
    ChildProcess::Options options;
    options.env = {"ZULD_TEST_VALUE=one two", "HOME=/nowhere"};
    options.stdinPath = dir.file("in");
    options.stdoutPath = dir.file("out");
    options.stderrPath = dir.file("err");
    options.workDir = dir.path();
    ChildProcess child({"/bin/sh", "-c", "cat; echo \"$ZULD_TEST_VALUE|$HOME|$(pwd)\"; echo oops >&2"}, options);
    ASSERT_EQ(child.wait(10s), 0);
    EXPECT_EQ(readWholeFile(dir.file("out")), "from stdin\none two|/nowhere|" + dir.path() + "\n");
    EXPECT_EQ(readWholeFile(dir.file("err")), "oops\n");
}

TEST(ChildProcess, ArgumentsReachTheProgramUnchanged)
{
    TempDir dir;
    ChildProcess::Options options;
    options.stdoutPath = dir.file("out");
    // printf applies its format once per argument, so the empty last one shows up as a bar of its
    // own, and $HOME stays literal because no shell sees it.
    ChildProcess child({"printf", "%s|", "a b", "$HOME", "'q'", ""}, options);
    ASSERT_EQ(child.wait(10s), 0);
    EXPECT_EQ(readWholeFile(dir.file("out")), "a b|$HOME|'q'||");
}

TEST(ChildProcess, StartFailureThrowsWithTheCause)
{
    TempDir dir;
    try {
        ChildProcess child({dir.file("no-such-program")});
        FAIL() << "started a missing program";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
        EXPECT_NE(std::string(e.what()).find("no-such-program"), std::string::npos);
    }
    ChildProcess::Options options;
    options.stdinPath = dir.file("missing-input");
    // /bin/true itself can start, so the throw comes from the input file that cannot be opened.
    EXPECT_THROW(ChildProcess({"/bin/true"}, options), std::system_error);
}

TEST(ChildProcess, WaitTimesOutAndSignalStops)
{
    ChildProcess child({"sleep", "30"});
    EXPECT_EQ(child.wait(50ms), std::nullopt);
    EXPECT_TRUE(child.running());
    child.signal(SIGINT);
    EXPECT_EQ(child.wait(10s), 128 + SIGINT);
}

TEST(ChildProcess, DestructorKillsAProgramThatIgnoresSigterm)
{
    TempDir dir;
    pid_t pid;
    {
        // An ignored signal stays ignored across exec, so sleep ignores it too.
        ChildProcess child({"/bin/sh", "-c", "trap '' TERM; echo > ready; exec sleep 60"},
                           {{}, "", "", "", "", dir.path()});
        pid = child.pid();
        // The script writes ready after setting the trap, so from here on SIGTERM is known to be
        // ignored.
        ASSERT_TRUE(waitForFile(dir.file("ready"), 10s));
        ASSERT_TRUE(child.running());
    }
    // Signal 0 only probes. ESRCH means the process is gone and reaped; a zombie would still be
    // found.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}
