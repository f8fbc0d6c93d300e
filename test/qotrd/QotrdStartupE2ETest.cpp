// The real qotrd: start-up under a root prefix, the pid-file lock, refused
// definitions, both listeners, the client socket's rights, SIGTERM, and the
// ring files in their binary layout.
#include "QotrdDaemon.h"

#include "FileWait.h"

#include "LmTestHost.h"
#include "RingFile.h"
#include "Subreaper.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Tells a start that succeeded from one that was refused: startLoaded waits for this line, and the
// tests of refused starts check that it is absent.
constexpr const char* LOADED = "ORV Automated Tape Library Daemon Loaded.";

// A port that is not positive is only recorded as a failure and still returned, because a gtest
// ASSERT cannot be used in a function that returns a value.
int freePort()
{
    const int port = LmTestHost::freePort("127.0.0.1");
    EXPECT_GT(port, 0);
    return port;
}

// The library is placed on the loopback address, so that a connection made by connectTcp comes
// from the address the daemon knows as lib1.
std::string tcpDefinition(int port)
{
    return "lib1 127.0.0.1:" + std::to_string(port) + " LIB1ID\n";
}

// Returns a connected descriptor that the caller must close, or -1 when nothing accepts on the
// port. OnlyTheFirstTcpLibrarysPortIsListenedOn takes that -1 as proof that no listener is there.
int connectTcp(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The daemon closed the connection: the peer sees end of file, or a reset
// when bytes it sent were left unread (bounded by a receive time-out).
bool closedByPeer(int fd)
{
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte;
    const ssize_t got = recv(fd, &byte, 1, 0);
    // A time-out shows up as EAGAIN or EWOULDBLOCK and means the connection is still open; another
    // error, such as a reset, counts as closed. A byte of data (got == 1) counts as not closed.
    const bool closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    // The descriptor is closed whatever the result, so callers must not use or close it again.
    close(fd);
    return closed;
}

class QotrdE2E : public ::testing::Test {
protected:
    // Starts the daemon with the definitions; its pid once it is loaded.
    pid_t startLoaded(const std::string& definitions, const std::vector<std::string>& args = {},
                      const std::vector<std::string>& env = {})
    {
        // The definitions must be in place before the launch, because the daemon reads them while
        // it starts.
        daemon.define(definitions);
        EXPECT_EQ(daemon.launch(args, env), 0);
        // A launch status of 0 does not prove that the daemon is up: refused definitions give 0 as
        // well and show only in the daemon's own exit status. Hence the further waits for the pid
        // and for the loaded line.
        const pid_t pid = daemon.waitForPid();
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(daemon.waitForTrace(LOADED)) << daemon.traceText();
        return pid;
    }

    QotrdDaemon daemon;
};

TEST_F(QotrdE2E, StartsDetachedWritesItsPidAndListens)
{
    const int port = freePort();
    const pid_t pid = startLoaded(tcpDefinition(port));
    std::ifstream pidFile(daemon.path("/etc/orvatl.pid"));
    std::string content((std::istreambuf_iterator<char>(pidFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, std::to_string(pid) + " \n");
    // Detached: a session of its own, and no longer the starter's child.
    EXPECT_EQ(getsid(pid), pid);
    EXPECT_EQ(getpgid(pid), pid);

    const std::string trace = daemon.traceText();
    for (const char* line :
         {"ORV Automated Tape Library Daemon Starting...", "Log file size 5000, number of log files 1, debug trace 0",
          "Successfully read configuration file.", "POLL structure fd_count 2", "Initializing client socket",
          "AF_UNIX listen call ok, fd ", "Initializing with library lib1"}) {
        EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
    }

    // A message from the library's address that announces more than the
    // receive buffer holds is refused unread.
    const int library = connectTcp(port);
    ASSERT_GE(library, 0);
    // The first two bytes are the length, high byte first: 0xFFFF is the 65535 in the trace line
    // below. Only one more byte follows, so a daemon that waited for the announced message would
    // let the 10 s in closedByPeer run out.
    const unsigned char tooLong[] = {0xFF, 0xFF, 0xFE};
    ASSERT_EQ(write(library, tooLong, sizeof tooLong), static_cast<ssize_t>(sizeof tooLong));
    EXPECT_TRUE(closedByPeer(library));
    EXPECT_TRUE(daemon.waitForTrace("ERROR message length 65535 from library lib1 refused", "lib1"))
        << daemon.traceText("lib1");
    // The test sends nothing here and keeps its own side open, so the close has to come from the
    // daemon by itself within the 10 s of closedByPeer.
    const int client = daemon.connectClient();
    ASSERT_GE(client, 0);
    EXPECT_TRUE(closedByPeer(client));
    EXPECT_TRUE(daemon.running());
}

TEST_F(QotrdE2E, StandardDescriptorsAreTheNullDevice)
{
    const pid_t pid = startLoaded(tcpDefinition(freePort()));
    for (int fd = 0; fd <= 2; ++fd) {
        char target[256] = {};
        const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
        // readlink writes no terminating zero. The zeroed array and the one byte held back keep
        // target a valid string for the comparison.
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0) << fd;
        EXPECT_STREQ(target, "/dev/null") << fd;
    }
}

TEST_F(QotrdE2E, SecondCopyExitsZeroAndLeavesTheFirstRunning)
{
    const pid_t first = startLoaded(tcpDefinition(freePort()));
    EXPECT_EQ(daemon.launch(), 0);
    bool allEnded = false;
    // The first daemon's pid is handed over as the one not to wait for, since it must go on
    // running. What else was started has to end within 10 s, and its exit status is collected for
    // the loop below.
    const auto ended = Subreaper::reapChildren({first}, 10s, &allEnded);
    EXPECT_TRUE(allEnded);
    // With nothing collected, the loop below would pass without checking a single status.
    ASSERT_FALSE(ended.empty());
    for (const auto& [pid, status] : ended) {
        EXPECT_EQ(status, 0) << pid;
    }
    EXPECT_TRUE(daemon.waitForTrace("ORV Automated Tape Library Daemon already loaded..."));
    EXPECT_TRUE(daemon.running());
    std::ifstream pidFile(daemon.path("/etc/orvatl.pid"));
    // Zero is no daemon's pid, so a file that is missing or empty fails the comparison below.
    pid_t written = 0;
    pidFile >> written;
    EXPECT_EQ(written, first);
}

TEST_F(QotrdE2E, PidFileIsRewrittenWhole)
{
    // Without truncation the tail of the old text would survive: pid 4242 writes the six bytes
    // "4242 \n" over these twelve and leaves "4999 \n" behind them. The comparison of the whole
    // content below would show it.
    const std::string stale = "4194304999 \n"; // longer than any pid
    std::ofstream(daemon.path("/etc/orvatl.pid")) << stale;
    daemon.define(tcpDefinition(freePort()));
    ASSERT_EQ(daemon.launch(), 0);
    // The old content is passed along so that it is not mistaken for the new daemon's pid.
    const pid_t pid = daemon.waitForPid(stale);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(daemon.waitForTrace(LOADED));
    std::ifstream pidFile(daemon.path("/etc/orvatl.pid"));
    std::string content((std::istreambuf_iterator<char>(pidFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, std::to_string(pid) + " \n");
}

TEST_F(QotrdE2E, SigtermDoesNotStopTheDaemon)
{
    const pid_t pid = startLoaded(tcpDefinition(freePort()));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // The loop goes on after the signal: it still serves a client (here one
    // that closes before its header is complete).
    const int client = daemon.connectClient();
    ASSERT_GE(client, 0);
    // Only the sending side is shut: the daemon reads end of file in place of a header, while the
    // test can still see the daemon close its end.
    shutdown(client, SHUT_WR);
    EXPECT_TRUE(closedByPeer(client));
    EXPECT_TRUE(daemon.waitForTrace("ERROR reading from new client connection"));
    EXPECT_TRUE(daemon.running());
    // A wait of 0 ms just looks whether an exit status is already there.
    EXPECT_FALSE(daemon.waitForExit(0ms).has_value());
}

TEST_F(QotrdE2E, ClientSocketIsOpenToRootAndItsGroupOnly)
{
    const group* chosen = getgrnam("daemon");
    if (chosen == nullptr) {
        GTEST_SKIP() << "no group daemon here";
    }
    // The id is copied out at once, because getgrnam returns static storage that a later group
    // lookup may overwrite.
    const gid_t gid = chosen->gr_gid;
    startLoaded(tcpDefinition(freePort()), {}, {"ZULD_SOCKET_GROUP=daemon"});
    struct stat status;
    // lstat does not follow links, so a symbolic link at this path would fail the socket check
    // instead of passing for its target.
    ASSERT_EQ(lstat(daemon.path("/etc/.6261sock").c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // The mask removes the file type but keeps the set-id and sticky bits, so a stray one of those
    // fails the test too.
    EXPECT_EQ(status.st_mode & 07777, 0660u);
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_EQ(status.st_gid, gid);
}

TEST_F(QotrdE2E, ClientSocketGroupDefaultsToRootsGroup)
{
    startLoaded(tcpDefinition(freePort()));
    struct stat status;
    ASSERT_EQ(lstat(daemon.path("/etc/.6261sock").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0660u);
    // Root's primary group comes from the user database and need not be 0; 0 is used only when
    // there is no entry for root.
    const passwd* root = getpwuid(0);
    EXPECT_EQ(status.st_gid, root != nullptr ? root->pw_gid : 0u);
}

TEST_F(QotrdE2E, RingFilesInTheirLayout)
{
    // Four records per file and two files, in place of the 5000 and 1 that a start without options
    // traces. Rings this small make the limits below easy to reach.
    startLoaded(tcpDefinition(freePort()), {"-l", "4", "-n", "2"});
    std::vector<std::string> all;
    for (int file = 1; file <= 2; ++file) {
        const auto ring = RingFile::read(daemon.path("/var/log/qotrd" + std::to_string(file) + "_atl.log"));
        ASSERT_TRUE(ring.has_value()) << file;
        EXPECT_STREQ(ring->header.name, "qotrd");
        EXPECT_EQ(ring->header.capacity, 4u);
        EXPECT_EQ(ring->header.recordSize, 140u);
        // The count stays below the capacity: at most 3 for 4 slots. The next index is a slot
        // number counted from 0, so it may be 3 but not 4.
        EXPECT_LE(ring->header.count, 3u);
        EXPECT_LT(ring->header.nextIndex, 4u);
        // The file may not reach beyond the point where a fifth slot would begin, and what follows
        // the header must be a whole number of records. A partly written record would leave a
        // remainder.
        EXPECT_LE(ring->size, LOG_RECORD_OFFSET(4));
        EXPECT_EQ((ring->size - LOG_FILE_HEADER_SIZE) % LOG_RECORD_SIZE, 0);
        for (std::uint32_t slot = 0; slot < ring->header.count; ++slot) {
            const LogRecord& record = ring->slots.at(slot);
            // The last byte must be zero for the text to be usable as a C string, which is how it
            // is collected below.
            EXPECT_EQ(record.text[LOG_TEXT_SIZE - 1], '\0');
            EXPECT_NE(record.seconds, 0u);
            EXPECT_LT(record.microseconds, 1000000u);
            all.emplace_back(record.text);
        }
    }
    // A name of 1 to 14 characters, its padding, one space, a number right-aligned in five
    // columns, a colon and a space. A four-letter name can thus be followed by eleven spaces and "
    // 123: ". The dot does not match a newline, so one is accepted only at the very end. The
    // pattern does not tie the padding to the length of the name.
    const std::regex layout(R"(^[a-z_]{1,14} {0,13} {1}[ 0-9]{4}[0-9]: .*\n?$)");
    for (const auto& line : all) {
        EXPECT_TRUE(std::regex_match(line, layout)) << line;
    }
    EXPECT_NE(daemon.traceText().find(LOADED), std::string::npos);
}

TEST_F(QotrdE2E, NoTcpLibraryMeansNoLibraryListener)
{
    // /dev/null exists, so the definition passes the check that ends the start for
    // /dev/no-such-tty in the MissingTty row.
    startLoaded("ser1 /dev/null SERID\n");
    EXPECT_TRUE(daemon.waitForTrace("POLL structure fd_count 2"));
    // The count of 2 is also what a start with one TCP library traces, so it cannot show that the
    // listener is missing; the absent AF_INET can. The daemon is already loaded, so a listener
    // would have been traced by now.
    EXPECT_EQ(daemon.traceText().find("AF_INET"), std::string::npos);
}

TEST_F(QotrdE2E, OnlyTheFirstTcpLibrarysPortIsListenedOn)
{
    const int first = freePort();
    int second = freePort();
    // With equal ports the connection to the second would reach the first library's listener and
    // the test would fail for no reason.
    while (second == first) {
        second = freePort();
    }
    // lib2 needs an address of its own: two libraries on one address end the start, as the row
    // TwoLibrariesOnOneAddress shows.
    startLoaded(tcpDefinition(first) + "lib2 127.0.0.2:" + std::to_string(second) + " LIB2ID\n");
    const int library = connectTcp(first);
    ASSERT_GE(library, 0);
    close(library);
    EXPECT_LT(connectTcp(second), 0);
    // The count is the same as with a single TCP library, so the second one adds no descriptor.
    EXPECT_TRUE(daemon.waitForTrace("POLL structure fd_count 2"));
}

TEST_F(QotrdE2E, UnknownOptionIsTracedAndTheStartGoesOn)
{
    // The valid -i comes after the unknown -x, which shows that the options behind an unknown one
    // are still read.
    startLoaded(tcpDefinition(freePort()), {"-x", "-i"});
    const std::string trace = daemon.traceText();
    EXPECT_NE(trace.find("unrecognized option: -x"), std::string::npos) << trace;
    EXPECT_NE(trace.find("ORV Automated Tape Library Daemon Starting with -i option..."), std::string::npos);
}

// Under init (here the first process of a pid namespace) the daemon does not
// fork: it keeps the pid it was started with, 2 in the namespace.
TEST(QotrdUnderInitE2E, StartedByProcessOneDoesNotFork)
{
    if (access("/usr/bin/unshare", X_OK) != 0 || geteuid() != 0) {
        GTEST_SKIP() << "needs root and unshare";
    }
    QotrdDaemon daemon;
    daemon.define(tcpDefinition(freePort()));
    ChildProcess::Options options;
    // The daemon is started here without launch(), so the root prefix has to be set by hand.
    options.env = {"ZULD_ROOT=" + daemon.path("")};
    // unshare forks the shell as process 1 of the namespace, and the shell starts qotrd as process
    // 2. The trailing exit matters: a shell given a single command may replace itself with it, and
    // qotrd would then be process 1 instead of its child.
    ChildProcess init(
        {"/usr/bin/unshare", "--pid", "--fork", "--kill-child", "/bin/sh", "-c", std::string(QOTRD_PATH) + "; exit $?"},
        options);
    // Waiting for the newline keeps a half-written pid file from being compared.
    const auto content = waitForFileContent(
        daemon.path("/etc/orvatl.pid"), [](const std::string& text) { return text.back() == '\n'; }, 10s);
    ASSERT_TRUE(content.has_value());
    // A fork would have put a higher number here, as 2 would belong to the process that forked.
    EXPECT_EQ(*content, "2 \n");
    EXPECT_TRUE(daemon.waitForTrace(LOADED)) << daemon.traceText();
    // The shell waits for qotrd and unshare waits for the shell, so this process lives on only
    // while the daemon stays in the foreground.
    EXPECT_TRUE(init.running());
    // The namespace ends with its first process.
    init.signal(SIGKILL);
    EXPECT_TRUE(init.wait(5s).has_value());
}

struct RefusedCase {
    const char* name;
    std::string definitions; // empty: no definitions file
    int status;
    std::string trace;
};

class QotrdRefusedE2E : public ::testing::TestWithParam<RefusedCase> {
protected:
    QotrdDaemon daemon;
};

TEST_P(QotrdRefusedE2E, EndsWithTheErrorAsStatus)
{
    if (!GetParam().definitions.empty()) {
        daemon.define(GetParam().definitions);
    }
    // The definitions are read after the daemon has detached: the launch still gives 0 and a pid
    // is written, and the error appears only as the daemon's own exit status.
    ASSERT_EQ(daemon.launch(), 0);
    ASSERT_GT(daemon.waitForPid(), 0);
    EXPECT_EQ(daemon.waitForExit(10s), GetParam().status);
    const std::string trace = daemon.traceText();
    EXPECT_NE(trace.find(GetParam().trace), std::string::npos) << trace;
    EXPECT_NE(trace.find("ERROR parsing initialization file."), std::string::npos) << trace;
    EXPECT_EQ(trace.find(LOADED), std::string::npos);
}

// Each row breaks one rule. Duplicate uses two addresses, so only the names clash, and LIB1
// against lib1 shows that case is ignored. In NoDefinitions the second line lacks its third field
// and does not count as a definition. The statuses are errno values: ENOENT where a file or device
// is missing, EINVAL where the text itself is refused.
INSTANTIATE_TEST_SUITE_P(Definitions, QotrdRefusedE2E,
                         ::testing::Values(RefusedCase{"NoFile", "", ENOENT, "Log file size 5000"},
                                           RefusedCase{"Duplicate", "lib1 127.0.0.1 A\nLIB1 127.0.0.2 B\n", EINVAL,
                                                       "ERROR, Duplicate library name LIB1 found in "},
                                           RefusedCase{"NoDefinitions", "# none\nlib1 127.0.0.1\n", EINVAL,
                                                       "ERROR No valid Library definitions found in config file"},
                                           RefusedCase{"UnknownAlternate", "lib1 127.0.0.1 A bad.addr\n", EINVAL,
                                                       "Unknown IP address bad.addr for library lib1"},
                                           RefusedCase{"MissingTty", "ser1 /dev/no-such-tty SERID\n", ENOENT,
                                                       "ERROR stat on tty, library ser1"},
                                           RefusedCase{"TwoLibrariesOnOneAddress",
                                                       "lib1 127.0.0.1 A\nlib2 127.0.0.1 B\n", EINVAL,
                                                       "ERROR, Libraries lib1 and lib2 share the address 127.0.0.1"},
                                           RefusedCase{"NameOutsideTheLogFolder", "../../etc/x 127.0.0.1 A\n", EINVAL,
                                                       "ERROR, Bad library name ../../etc/x in "}),
                         [](const auto& info) { return std::string(info.param.name); });

// The wait for a library's answer can be shortened for tests, never
// lengthened; a bad value ends the start before the daemon detaches.
struct ResponseWaitCase {
    const char* name;
    std::string value;
    int timeout; // the limit the init request waits under; 0: refused
};

class QotrdResponseWaitE2E : public ::testing::TestWithParam<ResponseWaitCase> {
protected:
    QotrdDaemon daemon;
};

TEST_P(QotrdResponseWaitE2E, ShortensTheLimitOrRefusesTheStart)
{
    const ResponseWaitCase& row = GetParam();
    daemon.define(tcpDefinition(freePort()));
    ChildProcess::Options options;
    options.env = {"ZULD_ROOT=" + daemon.path(""), "QOTRD_RESPONSE_WAIT=" + row.value};
    options.stderrPath = daemon.path("/starter.err");
    // Started directly, so that the starter's own exit status and its stderr can be checked.
    ChildProcess starter({QOTRD_PATH}, options);
    const auto status = starter.wait(10s);
    if (row.timeout == 0) {
        // Unlike a refused definition, this error is the starter's own status, since nothing has
        // detached yet.
        EXPECT_EQ(status, EINVAL);
        const std::string expected =
            "qotrd: bad QOTRD_RESPONSE_WAIT value \"" + row.value + "\": whole seconds 1 to 240 expected\n";
        EXPECT_EQ(readWholeFile(daemon.path("/starter.err")), expected);
        EXPECT_NE(daemon.traceText().find("ERROR bad QOTRD_RESPONSE_WAIT value \"" + row.value + "\""),
                  std::string::npos)
            << daemon.traceText();
        EXPECT_EQ(daemon.traceText().find(LOADED), std::string::npos);
        // The start ended before a pid file was created.
        EXPECT_NE(access(daemon.path("/etc/orvatl.pid").c_str(), F_OK), 0);
        return;
    }
    EXPECT_EQ(status, 0);
    ASSERT_GT(daemon.waitForPid(), 0);
    // The newline closes the number, so that a limit of 3 is not found in a longer one such as 30.
    EXPECT_TRUE(daemon.waitForTrace(", timeout " + std::to_string(row.timeout) + "\n", "lib1"))
        << daemon.traceText("lib1");
    const bool shortened = daemon.traceText().find("Library response time limit " + std::to_string(row.timeout) +
                                                   " s (QOTRD_RESPONSE_WAIT)") != std::string::npos;
    // The limit is announced only when it was shortened: the row with 3 must have the line, and
    // the row with 240 must not.
    EXPECT_EQ(shortened, row.timeout != 240) << daemon.traceText();
}

// The accepted range is 1 to 240, and the rows 0 and 241 lie just outside its two ends.
INSTANTIATE_TEST_SUITE_P(Values, QotrdResponseWaitE2E,
                         ::testing::Values(ResponseWaitCase{"EmptyKeepsTheDefault", "", 240},
                                           ResponseWaitCase{"FewSeconds", "3", 3}, ResponseWaitCase{"Zero", "0", 0},
                                           ResponseWaitCase{"LongerThanTheDefault", "241", 0},
                                           ResponseWaitCase{"NotANumber", "soon", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QotrdSocketGroupE2E, UnknownGroupEndsTheStart)
{
    QotrdDaemon daemon;
    daemon.define(tcpDefinition(freePort()));
    // The group is looked up only after detaching, so the launch gives 0 and a pid appears before
    // the daemon ends with EINVAL. A bad QOTRD_RESPONSE_WAIT, in contrast, already fails in the
    // starter.
    ASSERT_EQ(daemon.launch({}, {"ZULD_SOCKET_GROUP=no-such-group-here"}), 0);
    ASSERT_GT(daemon.waitForPid(), 0);
    EXPECT_EQ(daemon.waitForExit(10s), EINVAL);
    EXPECT_NE(daemon.traceText().find("ERROR unknown group no-such-group-here for the client socket"),
              std::string::npos)
        << daemon.traceText();
}

} // namespace
