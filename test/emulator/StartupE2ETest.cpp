// Start-up of the real zuld6261 binary: settings from its configuration file
// and command line, password mode, detaching, listening, and the exit of a
// start that cannot reach the media-manager server.
#include "ChildProcess.h"
#include "FileWait.h"
#include "LmTestHost.h"
#include "MmServer.h"
#include "ServerStatements.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The stream closes on return, so the whole text is on disk before a daemon is started on it. An
// existing file is replaced, and binary mode keeps the line feeds as given.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// freePort reports an exhausted search as -1. The check is an EXPECT because an ASSERT cannot be
// used in a function that returns a value; the test is marked failed but the number still reaches
// the caller.
int freeLoopbackPort()
{
    const int port = LmTestHost::freePort("127.0.0.1");
    EXPECT_GT(port, 0);
    return port;
}

// Makes one attempt and closes again without sending a byte, so a listening daemon sees a
// connection that brings nothing. The result is stored before close, which leaves the probe
// without an open descriptor in either case.
bool connectsTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return connected;
}

// The daemon opens its listener right after both hellos; nothing announces
// it, so this looks again for a bounded time.
bool waitUntilListening(ChildProcess& daemon, int port)
{
    // The deadline is computed once, so slow attempts cannot stretch the 10 s. With a pause of 20
    // ms between tries this gives at most about 500 probes.
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
        if (connectsTo(port)) {
            return true;
        }
        // A daemon that has already exited will not start to listen, so the wait ends here and the
        // caller's assertion fails without sitting out the full bound.
        if (!daemon.running()) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

using ServerStatements::hello;

// GoogleTest builds a new fixture object for each test, so each one has its own folder and its own
// port. The daemon is a local of the test body and is therefore destroyed before the folder that
// holds its files.
class StartupE2E : public ::testing::Test {
protected:
    // Runs the binary with both output streams sent to files in the test's folder, where the tests
    // compare them later. The default exitWait of "0" lets a failing start end without delay; a
    // test that checks the announced wait passes another number.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& args, const std::string& exitWait = "0")
    {
        std::vector<std::string> argv = {ZULD6261_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess::Options options;
        options.env = {"ZULD6261_EXIT_WAIT=" + exitWait};
        options.stdoutPath = dir.file("stdout.txt");
        options.stderrPath = dir.file("stderr.txt");
        options.workDir = dir.path();
        return std::make_unique<ChildProcess>(argv, options);
    }

    TempDir dir;
    const int lmPort = freeLoopbackPort();
};

// Each client has two candidate passwords, one in the configuration file and one in the security
// file, and the two authentication methods differ. The hellos that reach the server therefore show
// which source was used and whether the mask was applied.
TEST_F(StartupE2E, EveryKeyOfTheFileIsTakenAndPasswordsStaySecret)
{
    MmServer::Options serverOptions;
    // "abc" XOR 0x01 is 60 63 62.
    serverOptions.credentials = "LMC LMI YGNi\nADC ADI AdmSecret2\n";
    // The first credential is the masked password in Base64: the bytes 60 63 62 regroup into the
    // six-bit values 24, 6, 13 and 34, which are the letters Y, G, N and i.
    MmServer server(serverOptions);
    // Both clients have an entry here, with passwords that differ from those in the configuration
    // file. A daemon that read the wrong source would send a hello that does not match.
    writeFile(dir.file("security.conf"), "LMC:LMI:abc:\nADC:ADI:SecPw3:\n");
    writeFile(dir.file("zuld6261.cfg"), "# every key\n"
                                        "host = " +
                                            server.host() +
                                            "\n"
                                            "port = " +
                                            std::to_string(server.port()) +
                                            "\n"
                                            "port6261 = " +
                                            std::to_string(lmPort) +
                                            "\n"
                                            "listenaddress = 127.0.0.1\n"
                                            "client = LMC\n"
                                            "instance = LMI\n"
                                            "authmethod = pwenc\n"
                                            "password = CfgSecret1\n"
                                            "admclient = ADC\n"
                                            "adminstance = ADI\n"
                                            "admauthmethod = none\n"
                                            "admpassword = AdmSecret2\n"
                                            "securityfile = " +
                                            dir.file("security.conf") +
                                            "\n"
                                            "passwordmask = 0x01\n"
                                            "hostfile = " +
                                            dir.file("lmclients.txt") +
                                            "\n"
                                            "logfile = " +
                                            dir.file("trace.log") +
                                            "\n"
                                            "lsn = 7\n"
                                            "syncmount = true\n"
                                            "blockmounts = false\n"
                                            "readonlycartridge = true\n"
                                            "volserexmode = true\n"
                                            "drivetype = 7250\n"
                                            "drivemodel = E07\n"
                                            "mounthost = \"10.9.8.7\"\n");

    auto daemon = start({"-cf", dir.file("zuld6261.cfg")});
    // Waiting for the listener also makes sure both hellos have been sent, since they come before
    // it. The trace is printed on failure to show how far the start came.
    ASSERT_TRUE(waitUntilListening(*daemon, lmPort)) << readWholeFile(dir.file("trace.log"));

    // The count is asserted before the elements are used, as indexing a shorter list would be
    // undefined. It also rules out a third statement during start-up.
    const std::vector<std::string> statements = server.statements();
    ASSERT_EQ(statements.size(), 2u);
    // LMC must use "abc" from the security file, masked and encoded, and not CfgSecret1. ADC,
    // whose method is none, must send AdmSecret2 from the configuration file as it stands, and not
    // SecPw3.
    EXPECT_EQ(statements[0], hello("LMC", "LMI", "YGNi"));
    EXPECT_EQ(statements[1], hello("ADC", "ADI", "AdmSecret2"));

    // A connection that brings no frame is dropped; the daemon listens on.
    EXPECT_TRUE(connectsTo(lmPort));
    EXPECT_TRUE(daemon->running());

    const std::string trace = readWholeFile(dir.file("trace.log"));
    // Finding the hello first proves that the trace was written and covers the login, so the
    // search for secrets below does not succeed merely because the file is empty.
    EXPECT_NE(trace.find("hello client[\"LMC\"]"), std::string::npos) << trace;
    for (const std::string& output :
         {trace, readWholeFile(dir.file("stdout.txt")), readWholeFile(dir.file("stderr.txt"))}) {
        // The encoded form YGNi is listed beside the plain passwords, since it is what goes over
        // the connection and would be just as revealing in a trace.
        for (const char* secret : {"YGNi", "abc", "SecPw3", "CfgSecret1", "AdmSecret2"}) {
            EXPECT_EQ(output.find(secret), std::string::npos) << secret << " in " << output;
        }
    }
    // An empty error stream also means that no key of the file drew a warning there.
    EXPECT_EQ(readWholeFile(dir.file("stderr.txt")), "");

    // Nothing the daemon holds open beyond the standard three would reach a
    // program it started.
    const std::string fdDir = "/proc/" + std::to_string(daemon->pid()) + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    ASSERT_NE(fds, nullptr);
    int checked = 0;
    for (struct dirent* e; (e = readdir(fds)) != nullptr;) {
        // The test for a leading dot comes first because std::stoi throws on "." and "..".
        // Descriptors 0 to 2 are left out, as they are meant to be inherited.
        if (e->d_name[0] == '.' || std::stoi(e->d_name) <= 2) {
            continue;
        }
        const std::string info = readWholeFile("/proc/" + std::to_string(daemon->pid()) + "/fdinfo/" + e->d_name);
        if (info.empty()) {
            // A connection the daemon closed while the folder was read.
            continue;
        }
        const std::size_t at = info.find("flags:");
        ASSERT_NE(at, std::string::npos) << info;
        // The kernel prints the flags in octal, hence base 8. The offset 6 is the length of
        // "flags:", and stoul skips the tab that follows. On x86, for example, 02000002 is O_RDWR
        // together with O_CLOEXEC.
        const unsigned long flags = std::stoul(info.substr(at + 6), nullptr, 8);
        EXPECT_NE(flags & O_CLOEXEC, 0u) << "descriptor " << e->d_name;
        ++checked;
    }
    closedir(fds);
    // The listener and the two server connections at least.
    EXPECT_GE(checked, 3);
}

// Port 1 on the loopback address stands for a server that refuses the connection. The test expects
// status 2, one message in the trace and one on the error stream, and no listener afterwards.
TEST_F(StartupE2E, NoServerEndsWithAFailureStatusAfterTheWait)
{
    writeFile(dir.file("zuld6261.cfg"),
              "host = 127.0.0.1\nport = 1\nlistenaddress = 127.0.0.1\nport6261 = " + std::to_string(lmPort) +
                  "\nhostfile = " + dir.file("lmclients.txt") + "\n");
    // The wait of "1" differs from the fixture's default, so the "exiting in 1 s" expected below
    // can only come from the environment variable.
    auto daemon = start({"-cf", dir.file("zuld6261.cfg"), "-lf", dir.file("trace.log")}, "1");
    // The bound of 20 s is far above the one second of waiting; a daemon that hangs yields an
    // empty optional and fails the assertion instead of blocking the run.
    const std::optional<int> status = daemon->wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    EXPECT_NE(readWholeFile(dir.file("trace.log")).find("Error: cannot connect to Zuld server"), std::string::npos);
    EXPECT_EQ(readWholeFile(dir.file("stderr.txt")), "zuld6261: cannot connect to Zuld server 127.0.0.1 port 1; "
                                                     "exiting in 1 s (trace file " +
                                                         dir.file("trace.log") + ")\n");
    EXPECT_FALSE(connectsTo(lmPort));
}

// The trace path is a link to an existing empty file. The daemon must leave that file untouched
// and report the link, and still go on to the connection attempt, whose failure gives status 2.
TEST_F(StartupE2E, TraceIsNotWrittenThroughASymlink)
{
    writeFile(dir.file("victim"), "");
    ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("trace.log").c_str()), 0);
    // The named configuration file does not exist, so host, port and both file paths have to come
    // from the command line.
    auto daemon = start({"-h", "127.0.0.1", "-P", "1", "-lf", dir.file("trace.log"), "-hf", dir.file("lmclients.txt"),
                         "-cf", dir.file("absent.cfg"), "-verbose"});
    const std::optional<int> status = daemon->wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    EXPECT_EQ(readWholeFile(dir.file("victim")), "");
    // The unknown option is named once, though the command line is read twice.
    EXPECT_EQ(readWholeFile(dir.file("stderr.txt")),
              "warning: unknown option -verbose is ignored\n"
              "Error 2: cannot open config file " +
                  dir.file("absent.cfg") +
                  ": No such file or directory\n"
                  "zuld6261: cannot write trace file " +
                  dir.file("trace.log") +
                  ": it is a symbolic link\n"
                  "zuld6261: cannot connect to Zuld server 127.0.0.1 port 1; exiting in 0 s (trace file " +
                  dir.file("trace.log") + ")\n");
}

// Here the server is reachable, so the start gets past the hellos and fails only when it opens its
// own listener.
TEST_F(StartupE2E, TakenLmPortEndsWithAFailureStatus)
{
    MmServer server;
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(lmPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(taken, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);
    // A socket in the listening state makes a second bind to the same address and port fail on
    // Linux even if that one sets SO_REUSEADDR, so the collision does not depend on the daemon's
    // socket options.
    ASSERT_EQ(listen(taken, 1), 0);
    writeFile(dir.file("zuld6261.cfg"), "listenaddress = 127.0.0.1\nport6261 = " + std::to_string(lmPort) + "\n");

    auto daemon = start({"-cf", dir.file("zuld6261.cfg"), "-h", server.host(), "-P", std::to_string(server.port()),
                         "-lf", dir.file("trace.log"), "-hf", dir.file("lmclients.txt")});
    const std::optional<int> status = daemon->wait(20s);
    // The port has to stay taken until the daemon has ended. Closing comes before the assertion so
    // that the descriptor is released even when that returns early.
    close(taken);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    EXPECT_NE(readWholeFile(dir.file("trace.log")).find("Error: cannot establish server socket"), std::string::npos);
    EXPECT_EQ(readWholeFile(dir.file("stderr.txt")), "zuld6261: cannot establish server socket on port " +
                                                         std::to_string(lmPort) +
                                                         " (127.0.0.1): Address already in use; exiting in 0 s "
                                                         "(trace file " +
                                                         dir.file("trace.log") + ")\n");
}

// The file names a refusing port and one log, the command line a working port and another log.
// Reaching the listener proves that -P won, and the two logs show the same for -lf.
TEST_F(StartupE2E, CommandLineWinsAndDetachKeepsTheProcessId)
{
    MmServer server;
    writeFile(dir.file("zuld6261.cfg"),
              "host = 127.0.0.1\nport = 1\nlistenaddress = 127.0.0.1\nport6261 = " + std::to_string(lmPort) +
                  "\nlogfile = " + dir.file("file.log") + "\nhostfile = " + dir.file("lmclients.txt") + "\n");
    // The last -P has no value. It must not disturb the port given earlier, and it provokes a
    // message after the daemon has detached.
    auto daemon = start({"-d", "-cf", dir.file("zuld6261.cfg"), "-P", std::to_string(server.port()), "-lf",
                         dir.file("line.log"), "-P"});
    ASSERT_TRUE(waitUntilListening(*daemon, lmPort)) << readWholeFile(dir.file("line.log"));
    EXPECT_FALSE(readWholeFile(dir.file("line.log")).empty());
    EXPECT_EQ(readWholeFile(dir.file("file.log")), "");

    const std::string proc = "/proc/" + std::to_string(daemon->pid());
    // The session id equals the process id that the test started, so the daemon leads a session of
    // its own and did not hand over to a forked child with another id.
    EXPECT_EQ(getsid(daemon->pid()), daemon->pid());
    for (const char* fd : {"/fd/0", "/fd/1", "/fd/2"}) {
        // readlink adds no terminating zero. The buffer starts zeroed and one byte is held back,
        // so the target can be compared as a string.
        char target[64] = "";
        EXPECT_GT(readlink((proc + fd).c_str(), target, sizeof target - 1), 0) << fd;
        EXPECT_STREQ(target, "/dev/null") << fd;
    }
    EXPECT_NE(readWholeFile(proc + "/status").find("Umask:\t0027"), std::string::npos);
    // The message about the trailing -P came after -d and went to /dev/null.
    EXPECT_EQ(readWholeFile(dir.file("stdout.txt")), "");
}

} // namespace
