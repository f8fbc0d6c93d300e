/*
 * Runs one qotrd in a private directory tree and lets a test talk to it, search its log and learn
 * how it ended. The definitions are written first, then launch waits for the starting process
 * only, and waitForPid records the pid of the detached daemon. Stopping, liveness checks and exit
 * status all depend on that pid, so until it is recorded they treat the daemon as absent. Log
 * searches read the ring files directly, and each client call opens a new connection to the Unix
 * socket under the same root.
 */
#include "QotrdDaemon.h"

#include "FileWait.h"
#include "RingFile.h"
#include "Subreaper.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Once per test process: orphans of every daemon started come here.
void becomeSubreaper()
{
    // A function-local static is built on the first call only and lasts until the process exits.
    static Subreaper reaper;
}

} // namespace

QotrdDaemon::QotrdDaemon()
{
    becomeSubreaper();
    // mkdir creates one level at a time, so /var has to come before /var/log.
    for (const char* folder : {"/etc", "/var", "/var/log", "/bin"}) {
        mkdir(path(folder).c_str(), 0755);
    }
}

QotrdDaemon::~QotrdDaemon()
{
    // The check for a positive pid matters: kill with -1 would signal every process the test may
    // reach.
    if (daemon_ > 0 && running()) {
        kill(daemon_, SIGKILL);
        Subreaper::waitFor(daemon_, 5s);
    }
    // The intermediate processes of every start and the daemon's senders
    // have ended by now; peers the test started before the daemon may
    // still run and are theirs to end.
    Subreaper::reapChildren(startedBefore_.value_or(std::vector<pid_t>{}), 5s);
}

void QotrdDaemon::define(const std::string& definitions) const
{
    // Opening the stream truncates the file, so each call replaces the earlier definitions.
    std::ofstream(path("/etc/orvatl.conf")) << definitions;
}

std::optional<int> QotrdDaemon::launch(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                       const std::string& netns)
{
    // Only the first launch takes the list, before its starter exists; a later one would count
    // leftovers of earlier starts as the test's own children.
    if (!startedBefore_) {
        startedBefore_ = Subreaper::children();
    }
    std::vector<std::string> argv = {QOTRD_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess::Options options;
    options.env = env;
    options.env.push_back("ZULD_ROOT=" + root_.path());
    options.netns = netns;
    ChildProcess starter(argv, options);
    return starter.wait(10s);
}

pid_t QotrdDaemon::waitForPid(const std::string& stale)
{
    const auto content = waitForFileContent(
        path("/etc/orvatl.pid"),
        [&](const std::string& text) { return text != stale && text.size() > 2 && text.back() == '\n'; }, 10s);
    if (!content) {
        return -1;
    }
    // The predicate above wants a trailing newline, so a half-written "1234" is not taken for the
    // pid, while "1234\n" is; stol stops at the newline.
    daemon_ = static_cast<pid_t>(std::stol(*content));
    return daemon_;
}

std::optional<int> QotrdDaemon::waitForExit(std::chrono::milliseconds bound)
{
    if (daemon_ <= 0) {
        return std::nullopt;
    }
    auto status = Subreaper::waitFor(daemon_, bound);
    if (status) {
        // Once reaped, the pid may be reused by the system, so it is forgotten and the destructor
        // cannot signal a stranger.
        daemon_ = -1;
    }
    return status;
}

bool QotrdDaemon::running() const
{
    if (daemon_ <= 0) {
        return false;
    }
    // A zombie is no longer running.
    std::ifstream stat("/proc/" + std::to_string(daemon_) + "/stat");
    // The line starts like "1234 (qotrd) S", so the third word is the state. After reaping there
    // is no such file and the read fails, giving false.
    std::string pid, name, state;
    return static_cast<bool>(stat >> pid >> name >> state) && state != "Z";
}

std::vector<std::string> QotrdDaemon::ringLines(const std::string& target, int file) const
{
    // Target LIB1 and file 1 give /var/log/LIB11_atl.log.
    const auto ring = RingFile::read(path("/var/log/" + target + std::to_string(file) + "_atl.log"));
    return ring ? ring->texts() : std::vector<std::string>{};
}

std::string QotrdDaemon::traceText(const std::string& target) const
{
    std::string all;
    for (int file = 1; file <= 10; ++file) {
        for (const auto& line : ringLines(target, file)) {
            all += line;
        }
    }
    return all;
}

bool QotrdDaemon::waitForTrace(const std::string& text, const std::string& target,
                               std::chrono::milliseconds bound) const
{
    // The whole trace is read again for each check, so text logged before the call also counts.
    return waitForCondition(
        path("/var/log"), [&] { return traceText(target).find(text) != std::string::npos; }, bound);
}

int QotrdDaemon::connectClient() const
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address and the size less one keep the path terminated.
    std::strncpy(address.sun_path, path("/etc/.6261sock").c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

HeaderReply QotrdDaemon::sendHeader(const ClientRequestHeader& header, int* keep) const
{
    const int fd = connectClient();
    if (keep != nullptr) {
        *keep = fd;
    }
    if (fd < 0) {
        return INT32_MIN;
    }
    HeaderReply reply = INT32_MIN;
    pollfd entry{fd, POLLIN, 0};
    // The steps run in order and stop at the first failure. poll bounds the wait for the first
    // bytes to 10 seconds, and MSG_WAITALL then collects the full reply.
    if (send(fd, &header, sizeof header, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof header) ||
        poll(&entry, 1, 10000) != 1 || recv(fd, &reply, sizeof reply, MSG_WAITALL) != sizeof reply) {
        reply = INT32_MIN;
    }
    // With keep set the caller owns the connection and closes it, even when the reply is
    // INT32_MIN.
    if (keep == nullptr) {
        close(fd);
    }
    return reply;
}
