// Synchronous requests per second on the daemon's client socket: device
// information answered from the real qotrd's tables, once through liborv
// and once by a raw program that does the same connect, 44-byte header,
// 4-byte reply, record out and back and close. The ratio of the two is the
// client library's cost.
//
//   ClientSocketBench [Google Benchmark options]
#include "ChildProcess.h"
#include "FileWait.h"
#include "LmTestHost.h"
#include "Subreaper.h"
#include "TempDir.h"
#include "orvatl.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// One qotrd under a root of its own, with one library whose manager never
// answers (device information is then answered at once, from the tables).
class Daemon {
public:
    Daemon()
    {
        for (const char* folder : {"/etc", "/var", "/var/log", "/bin"}) {
            mkdir((root_.path() + folder).c_str(), 0755);
        }
        std::ofstream(root_.path() + "/etc/orvatl.conf")
            << "LIB1 127.0.0.1:" << LmTestHost::freePort("127.0.0.1") << " LIB1ID\n";
        setenv("ZULD_ROOT", root_.path().c_str(), 1);
        ChildProcess::Options options;
        options.env = {"ZULD_ROOT=" + root_.path()};
        ChildProcess starter({QOTRD_PATH}, options);
        if (starter.wait(10s) != 0) {
            throw std::runtime_error("qotrd did not start");
        }
        const auto pid = waitForFileContent(
            root_.path() + "/etc/orvatl.pid", [](const std::string& text) { return text.size() > 2; }, 10s);
        const std::string socket = root_.path() + "/etc/.6261sock";
        struct stat info {};
        if (!pid || !waitForCondition(
                        root_.path() + "/etc", [&] { return stat(socket.c_str(), &info) == 0; }, 10s)) {
            throw std::runtime_error("qotrd has no client socket");
        }
        pid_ = static_cast<pid_t>(std::stol(*pid));
    }
    ~Daemon()
    {
        kill(pid_, SIGKILL);
        Subreaper::waitFor(pid_, 5s);
    }
    std::string socketPath() const { return root_.path() + "/etc/.6261sock"; }

private:
    TempDir root_;
    pid_t pid_ = -1;
};

Daemon& daemon()
{
    static Subreaper reaper;
    static Daemon instance;
    return instance;
}

int openLibrary()
{
    const int ld = open_orvatl("LIB1");
    if (ld < 0) {
        throw std::runtime_error("open_orvatl failed");
    }
    return ld;
}

void LiborvDeviceInfo(benchmark::State& state)
{
    daemon();
    const int ld = openLibrary();
    static DevInfoArg info;
    for (auto _ : state) {
        if (ioctl_orvatl(ld, MTIOCLDEVINFO, &info) != 0) {
            state.SkipWithError("device information failed");
            break;
        }
    }
    close_orvatl(ld);
    state.SetItemsProcessed(state.iterations());
}

bool whole(ssize_t done, std::size_t wanted)
{
    return done == static_cast<ssize_t>(wanted);
}

void RawSocketDeviceInfo(benchmark::State& state)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, daemon().socketPath().c_str(), sizeof address.sun_path - 1);
    const int ld = openLibrary();
    static DevInfoArg info;
    ClientRequestHeader header{};
    header.op = ORV_OP_DEVINFO;
    header.descriptor = ld;
    for (auto _ : state) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        HeaderReply reply = -1;
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                        whole(send(fd, &header, sizeof header, MSG_NOSIGNAL), sizeof header) &&
                        whole(recv(fd, &reply, sizeof reply, MSG_WAITALL), sizeof reply) && reply == 0 &&
                        whole(send(fd, &info, sizeof info, MSG_NOSIGNAL), sizeof info) &&
                        whole(recv(fd, &info, sizeof info, MSG_WAITALL), sizeof info);
        close(fd);
        if (!ok) {
            state.SkipWithError("raw exchange failed");
            break;
        }
    }
    close_orvatl(ld);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(LiborvDeviceInfo)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(RawSocketDeviceInfo)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
