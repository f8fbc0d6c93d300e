// The library monitor check with a stand-in monitor program in a folder of
// the test: a running monitor, a start when none runs, a pid file left by a
// monitor that ended, and one whose process id another program has taken.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileWait.h"
#include "MmServer.h"
#include "StatusInternal.h"
#include "TempDir.h"
#include "zuldcapi.h"

namespace {

using namespace std::chrono_literals;

const std::string kStandIn = [] {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/zuldLibMonitorStandIn.sh";
}();

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// The parent process id of a process, from its stat line.
pid_t parentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
}

// Waits (bounded) until a process that need not be our child has ended.
bool waitForEnd(pid_t pid)
{
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    const bool ended = poll(&p, 1, 10000) == 1;
    close(fd);
    return ended;
}

class LibMonitorE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZULD_LIBMON_PIDFILE", pidFile.c_str(), 1);
        setenv("ZULD_LIBMON_PROGRAM", kStandIn.c_str(), 1);
    }

    // Every stand-in a case started is stopped, whatever the case did.
    void TearDown() override
    {
        for (const Start& s : starts()) {
            kill(s.pid, SIGTERM);
            waitForEnd(s.pid);
        }
        unsetenv("ZULD_LIBMON_PIDFILE");
        unsetenv("ZULD_LIBMON_PROGRAM");
    }

    struct Start {
        pid_t pid;
        std::string arguments;
    };
    // The stand-ins started so far, with the arguments each was given.
    std::vector<Start> starts() const
    {
        std::vector<Start> all;
        std::ifstream in(pidFile + ".args");
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t blank = line.find(' ');
            all.push_back({std::stoi(line.substr(0, blank)), line.substr(blank + 1)});
        }
        return all;
    }

    // The pid the started stand-in wrote, once it has.
    pid_t startedMonitor() const
    {
        const auto text = waitForFile(pidFile, 10s);
        return text ? std::stoi(*text) : -1;
    }

    TempDir dir;
    const std::string pidFile = dir.file("zuldLibMonitor.pid");
};

TEST_F(LibMonitorE2E, NotRunningAndNotToBeStarted)
{
    EXPECT_EQ(zuldCheckLibMonitor(0), 85);
    EXPECT_EQ(zuldCheckLibMonitor(3), 2);
    EXPECT_EQ(zuldCheckLibMonitor(-1), 2);
    EXPECT_TRUE(starts().empty());
}

TEST_F(LibMonitorE2E, StartedInEitherModeAndThenFoundRunning)
{
    struct Case {
        int mode;
        const char* arguments;
    } cases[] = {{1, "-d"}, {2, "-d -n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        unlink(pidFile.c_str());
        const std::size_t before = starts().size();
        EXPECT_EQ(zuldCheckLibMonitor(c.mode), 84);
        const pid_t monitor = startedMonitor();
        ASSERT_GT(monitor, 0);
        const std::vector<Start> now = starts();
        ASSERT_EQ(now.size(), before + 1);
        EXPECT_EQ(now.back().pid, monitor);
        EXPECT_EQ(now.back().arguments, c.arguments);

        // The monitor is not the caller's child, and the start left no child
        // behind to reap.
        EXPECT_NE(parentOf(monitor), getpid());
        int status = 0;
        EXPECT_LE(waitpid(-1, &status, WNOHANG), 0);

        // Found running: nothing is started in any mode.
        for (int mode : {0, 1, 2}) {
            bool wasRunning = false;
            EXPECT_EQ(checkLibMonitor(mode, &wasRunning), 84) << mode;
            EXPECT_TRUE(wasRunning) << mode;
        }
        EXPECT_EQ(starts().size(), before + 1);
        EXPECT_TRUE(exists(pidFile));
    }
}

TEST_F(LibMonitorE2E, APidFileLeftBehindIsRemoved)
{
    EXPECT_EQ(zuldCheckLibMonitor(1), 84);
    const pid_t monitor = startedMonitor();
    ASSERT_GT(monitor, 0);
    kill(monitor, SIGTERM);
    ASSERT_TRUE(waitForEnd(monitor));
    ASSERT_TRUE(exists(pidFile));

    EXPECT_EQ(zuldCheckLibMonitor(0), 85);
    EXPECT_FALSE(exists(pidFile));

    // A process id no process can have, and text that names none.
    for (const char* text : {"999999999", "none", "-12", ""}) {
        writeFile(pidFile, text);
        EXPECT_EQ(zuldCheckLibMonitor(0), 85) << text;
        EXPECT_FALSE(exists(pidFile)) << text;
    }
}

// The monitor ended and its process id went to another program: that is no
// running monitor, so the file goes and a new monitor is started.
TEST_F(LibMonitorE2E, APidFileNamingAnotherProgram)
{
    writeFile(pidFile, std::to_string(getpid()) + "\n");
    EXPECT_EQ(zuldCheckLibMonitor(0), 85);
    EXPECT_FALSE(exists(pidFile));

    writeFile(pidFile, std::to_string(getpid()) + "\n");
    EXPECT_EQ(zuldCheckLibMonitor(1), 84);
    const pid_t monitor = startedMonitor();
    EXPECT_GT(monitor, 0);
    EXPECT_NE(monitor, getpid());
}

// The caller learns only that a start was attempted; the child that could
// not run the program is not left to the caller either.
TEST_F(LibMonitorE2E, AProgramThatCannotRun)
{
    setenv("ZULD_LIBMON_PROGRAM", dir.file("no-such-monitor").c_str(), 1);
    EXPECT_EQ(zuldCheckLibMonitor(1), 84);
    int status = 0;
    EXPECT_LE(waitpid(-1, &status, WNOHANG), 0);
    EXPECT_FALSE(exists(pidFile));
}

TEST_F(LibMonitorE2E, TheAttentionSummaryFlagsOnlyAMonitorThatDidNotRun)
{
    MmServer server;
    ZULDHandle h = zuldCreateHandle();
    ASSERT_EQ(zuldConnect(h, server.host().c_str(), server.port(), "app", "ai", "pw"), 1);
    zuldLibrary lib;
    int libAttention = 0, cartAttention = 0, monitorAttention = 0;
    // The stand-in server without catalogue refuses the audit: the summary's
    // result, not what is looked at here.
    zuldGetVorneStatus(h, "LIB1", &libAttention, &cartAttention, &monitorAttention, &lib, nullptr);
    EXPECT_EQ(monitorAttention, 1);
    ASSERT_GT(startedMonitor(), 0);
    zuldGetVorneStatus(h, "LIB1", &libAttention, &cartAttention, &monitorAttention, &lib, nullptr);
    EXPECT_EQ(monitorAttention, 0);
    EXPECT_EQ(starts().size(), 1u);
    zuldDeleteHandle(&h);
}

} // namespace
