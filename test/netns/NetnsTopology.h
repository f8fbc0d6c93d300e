#pragma once

#include <string>
#include <vector>

// Network namespaces for tests of programs that tell their peers apart by
// address and answer on the peer's address at a fixed port: every node is a
// namespace of its own with loopback up and one address of 10.213.0.0/24,
// all nodes joined by a bridge that lives in a further namespace, so nothing
// of the topology is visible outside it. Needs root.
//
// Names are "<tag>-<pid>-<sequence>-<node>" (and "...-sw" for the bridge);
// construction first removes namespaces of the same tag whose process is
// gone, and every namespace made is removed again on every path.
class NetnsTopology {
public:
    static bool haveRoot();

    // Throws std::runtime_error, after removing what it made, when a step
    // fails.
    NetnsTopology(const std::string& tag, int nodes);
    ~NetnsTopology();
    NetnsTopology(const NetnsTopology&) = delete;
    NetnsTopology& operator=(const NetnsTopology&) = delete;

    int size() const { return static_cast<int>(nodes_.size()); }
    // The namespace of node i (for ChildProcess::Options::netns).
    const std::string& name(int node) const;
    // "10.213.0.<node + 1>".
    std::string address(int node) const;
    // Removes every namespace of this topology; safe to call again.
    void remove();

    // Removes namespaces "<tag>-<pid>-..." whose process no longer runs, and
    // those of this process that no live topology owns.
    static void removeStale(const std::string& tag);

    // Runs /usr/sbin/ip with args (fork and exec, never a shell), waiting at
    // most 10 seconds; its exit status (or 128 + signal, or -1 when it did
    // not end in time). Standard output goes to *output when given.
    static int ip(const std::vector<std::string>& args, std::string* output = nullptr);

    // Moves the calling thread into a node's namespace until the guard goes,
    // so sockets made meanwhile live there (and stay there afterwards).
    class Enter {
    public:
        Enter(const NetnsTopology& topology, int node);
        ~Enter();
        Enter(const Enter&) = delete;
        Enter& operator=(const Enter&) = delete;

    private:
        int previous_;
    };

private:
    void build(int nodes);
    void mustIp(const std::vector<std::string>& args);

    std::string base_;
    std::string switch_;
    std::vector<std::string> nodes_;
    std::vector<std::string> made_;
};
