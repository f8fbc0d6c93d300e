/*
 * Builds a star of network namespaces by running the ip program: one namespace holds a bridge, and
 * each node is joined to it by a veth pair. The constructor first sweeps stale namespaces, then
 * picks a base name unique to this process and builds, undoing its work when a step fails. A
 * process-wide set of live names, guarded by liveMutex, lets the sweep tell the namespaces of a
 * living topology from leftovers of this same process. Enter works on the calling thread alone and
 * puts it back when the guard ends.
 */
#include "NetnsTopology.h"

#include "ChildProcess.h"
#include "FileWait.h"
#include "TempDir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace {

constexpr const char* IP = "/usr/sbin/ip";
constexpr const char* SUBNET = "10.213.0.";

std::mutex liveMutex;
// The set does no locking of its own, so callers hold liveMutex while they use it.
std::set<std::string>& liveNames()
{
    static std::set<std::string> names;
    return names;
}
std::atomic<int> sequence{0};

// Signal 0 delivers nothing and only checks that the pid exists. Any error but ESRCH, such as
// EPERM for another user's process, counts as still running.
bool processGone(long pid)
{
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

bool NetnsTopology::haveRoot()
{
    return geteuid() == 0;
}

int NetnsTopology::ip(const std::vector<std::string>& args, std::string* output)
{
    std::vector<std::string> argv = {IP};
    argv.insert(argv.end(), args.begin(), args.end());
    TempDir dir;
    ChildProcess::Options options;
    options.stdoutPath = dir.file("stdout");
    options.stderrPath = dir.file("stderr");
    // Declared after dir, so the child is destroyed before the directory that holds its output
    // files.
    ChildProcess child(argv, options);
    std::optional<int> status = child.wait(std::chrono::seconds(10));
    // The output is read whatever the status, so after a failure or a timeout it may be partial;
    // callers check the status first.
    if (output != nullptr) {
        *output = readWholeFile(options.stdoutPath);
    }
    return status ? *status : -1;
}

void NetnsTopology::removeStale(const std::string& tag)
{
    std::string list;
    if (ip({"netns", "list"}, &list) != 0) {
        return;
    }
    std::istringstream lines(list);
    std::string line;
    const std::string prefix = tag + "-";
    while (std::getline(lines, line)) {
        // ip may print "name (id: 0)", so the name ends at the first space; without one, the whole
        // line is taken.
        std::string name = line.substr(0, line.find(' '));
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        // For tag "lmnt" and name "lmnt-4711-0-sw" the pid starts at 5 and ends at 9, giving
        // "4711".
        std::size_t pidStart = prefix.size();
        std::size_t pidEnd = name.find('-', pidStart);
        if (pidEnd == std::string::npos || pidEnd == pidStart) {
            continue;
        }
        std::string pidText = name.substr(pidStart, pidEnd - pidStart);
        // This also spares longer tags that share the prefix: "lmnt-x-12-0-0" yields "x" for tag
        // "lmnt" and is skipped.
        if (!std::all_of(pidText.begin(), pidText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        long pid = std::stol(pidText);
        bool stale = processGone(pid);
        // This process is plainly alive, so for its own pid the set of live names decides instead.
        if (!stale && pid == getpid()) {
            std::lock_guard<std::mutex> lock(liveMutex);
            stale = liveNames().count(name) == 0;
        }
        if (stale) {
            ip({"netns", "delete", name});
        }
    }
}

NetnsTopology::NetnsTopology(const std::string& tag, int nodes)
{
    if (nodes < 1 || nodes > 250) {
        throw std::invalid_argument("NetnsTopology: between 1 and 250 nodes");
    }
    removeStale(tag);
    base_ = tag + "-" + std::to_string(getpid()) + "-" + std::to_string(sequence++);
    try {
        build(nodes);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the cleanup has
        // to happen here.
        remove();
        throw;
    }
}

NetnsTopology::~NetnsTopology()
{
    try {
        remove();
    } catch (...) {
        // A destructor must not throw; removeStale of a later run removes
        // whatever is left.
    }
}

void NetnsTopology::mustIp(const std::vector<std::string>& args)
{
    int status = ip(args);
    if (status != 0) {
        std::string command = IP;
        for (const auto& a : args) {
            command += " " + a;
        }
        throw std::runtime_error("NetnsTopology: \"" + command + "\" ended with " + std::to_string(status));
    }
}

void NetnsTopology::build(int nodes)
{
    auto addNamespace = [this](const std::string& name) {
        {
            std::lock_guard<std::mutex> lock(liveMutex);
            // Registered before the namespace exists; otherwise a sweep in another thread could
            // take it for a leftover. made_ gets the name only after the add succeeded.
            liveNames().insert(name);
        }
        mustIp({"netns", "add", name});
        made_.push_back(name);
        mustIp({"-n", name, "link", "set", "lo", "up"});
    };

    switch_ = base_ + "-sw";
    addNamespace(switch_);
    mustIp({"-n", switch_, "link", "add", "br0", "type", "bridge"});
    mustIp({"-n", switch_, "link", "set", "br0", "up"});
    for (int i = 0; i < nodes; ++i) {
        std::string node = base_ + "-" + std::to_string(i);
        addNamespace(node);
        nodes_.push_back(node);
        std::string port = "p" + std::to_string(i);
        // The peer is created directly inside the node's namespace, so every node can call its end
        // eth0 without a clash.
        mustIp({"-n", switch_, "link", "add", port, "type", "veth", "peer", "name", "eth0", "netns", node});
        mustIp({"-n", switch_, "link", "set", port, "master", "br0", "up"});
        mustIp({"-n", node, "addr", "add", address(i) + "/24", "dev", "eth0"});
        mustIp({"-n", node, "link", "set", "eth0", "up"});
    }
}

void NetnsTopology::remove()
{
    // Deleting a namespace destroys its ends of the veth pairs, and with
    // them the peers in the bridge namespace.
    while (!made_.empty()) {
        std::string name = made_.back();
        // Taken off the list first, so a second remove() finds nothing to delete. The live name
        // goes only after the deletion.
        made_.pop_back();
        ip({"netns", "delete", name});
        std::lock_guard<std::mutex> lock(liveMutex);
        liveNames().erase(name);
    }
    std::lock_guard<std::mutex> lock(liveMutex);
    for (const auto& n : nodes_) {
        liveNames().erase(n);
    }
    // switch_ is set before its namespace is added, so this also covers an add that failed and
    // never reached made_.
    liveNames().erase(switch_);
}

const std::string& NetnsTopology::name(int node) const
{
    // A negative node turns into a huge index, so at() throws for it too.
    return nodes_.at(static_cast<std::size_t>(node));
}

std::string NetnsTopology::address(int node) const
{
    return SUBNET + std::to_string(node + 1);
}

NetnsTopology::Enter::Enter(const NetnsTopology& topology, int node)
{
    // The namespace belongs to the thread, not the process, hence thread-self. The descriptor
    // stays open as the way back.
    previous_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (previous_ < 0) {
        throw std::system_error(errno, std::generic_category(), "NetnsTopology::Enter: own namespace");
    }
    std::string path = "/run/netns/" + topology.name(node);
    int target = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (target < 0 || setns(target, CLONE_NEWNET) != 0) {
        // Saved at once, because close() may overwrite errno.
        int err = errno;
        if (target >= 0) {
            close(target);
        }
        close(previous_);
        throw std::system_error(err, std::generic_category(), "NetnsTopology::Enter: " + path);
    }
    close(target);
}

NetnsTopology::Enter::~Enter()
{
    // setns moves the calling thread only, so the guard must end on the thread that made it.
    setns(previous_, CLONE_NEWNET);
    close(previous_);
}
