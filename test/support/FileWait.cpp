/*
 * Waits for changes in files by combining an inotify watch on a directory with a condition that is
 * asked again after each wake-up. The waits for file content are built on the general one: they
 * watch the file's directory, so the file need not exist yet. One deadline covers all rounds of a
 * wait.
 */
#include "FileWait.h"

#include <cerrno>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>

namespace {

// Owns one inotify descriptor, which is non-blocking so that draining it can stop when no event is
// left.
class InotifyWatch {
public:
    explicit InotifyWatch(const std::string& directory) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ < 0)
            throw std::system_error(errno, std::generic_category(), "inotify_init1");
        const uint32_t events = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB;
        if (inotify_add_watch(fd_, directory.c_str(), events) < 0) {
            // close may overwrite errno, and the destructor does not run for a constructor that
            // throws, so the descriptor is closed here.
            int e = errno;
            close(fd_);
            throw std::system_error(e, std::generic_category(), "inotify_add_watch " + directory);
        }
    }
    ~InotifyWatch() { close(fd_); }
    InotifyWatch(const InotifyWatch&) = delete;
    InotifyWatch& operator=(const InotifyWatch&) = delete;

    // True when something happened before the deadline.
    bool waitUntil(std::chrono::steady_clock::time_point deadline, int alsoWakeOn)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p[2] = {{fd_, POLLIN, 0}, {alsoWakeOn, POLLIN, 0}};
        // The cast cuts fractions off, so one millisecond is added: with 4.7 ms left, poll waits 5
        // and not 4.
        int n = poll(p, alsoWakeOn >= 0 ? 2 : 1, static_cast<int>(left.count()) + 1);
        if (n <= 0)
            return false;
        char drain[4096];
        // Events left unread would make the next poll return at once. Nothing is read from
        // alsoWakeOn, which stays readable, so the caller's condition should hold once it fires.
        while (read(fd_, drain, sizeof drain) > 0) {
        }
        return true;
    }

private:
    int fd_;
};

} // namespace

// "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
std::string directoryOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool waitForCondition(const std::string& directory, const std::function<bool()>& done, std::chrono::milliseconds bound,
                      int alsoWakeOn)
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    // The watch is set before the first look so that a change between the
    // look and the wait is not missed.
    InotifyWatch watch(directory);
    for (;;) {
        if (done())
            return true;
        // One last look, for a change that came just as the time ran out.
        if (!watch.waitUntil(deadline, alsoWakeOn))
            return done();
    }
}

std::optional<std::string> waitForFileContent(const std::string& path,
                                              const std::function<bool(const std::string&)>& ready,
                                              std::chrono::milliseconds bound)
{
    std::string content;
    auto look = [&] {
        // A missing file and an empty one both read as empty text, so existence is checked first
        // and ready is asked only about a file that is there.
        if (access(path.c_str(), F_OK) != 0)
            return false;
        content = readWholeFile(path);
        return ready(content);
    };
    if (!waitForCondition(directoryOf(path), look, bound))
        return std::nullopt;
    return content;
}

std::optional<std::string> waitForFile(const std::string& path, std::chrono::milliseconds bound)
{
    return waitForFileContent(
        path, [](const std::string& content) { return content.find('\n') != std::string::npos; }, bound);
}
