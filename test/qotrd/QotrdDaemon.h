#pragma once

#include "ChildProcess.h"
#include "TempDir.h"
#include "orvatl.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// One qotrd under a root prefix of its own (ZULD_ROOT), with the folders
// the daemon expects. The test process is a subreaper, so the detached
// daemon is its child and its real exit status can be read.
class QotrdDaemon {
public:
    QotrdDaemon();
    ~QotrdDaemon(); // kills and reaps a daemon still running
    QotrdDaemon(const QotrdDaemon&) = delete;
    QotrdDaemon& operator=(const QotrdDaemon&) = delete;

    std::string path(const std::string& rootRelative) const { return root_.path() + rootRelative; }
    void define(const std::string& definitions) const;

    // Starts qotrd; the exit status of the starting process (0 once it has
    // detached the daemon), nullopt when it did not end in time.
    // netns: the network namespace to start it in (empty: this one).
    std::optional<int> launch(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {},
                              const std::string& netns = "");
    // The pid the daemon wrote into its pid file; -1 when none came in time.
    // A file that still holds `stale` is not yet the daemon's.
    pid_t waitForPid(const std::string& stale = "");
    // The daemon's exit status once it ended within bound.
    std::optional<int> waitForExit(std::chrono::milliseconds bound);
    bool running() const;

    // Every line of one ring file, in slot order.
    std::vector<std::string> ringLines(const std::string& target = "qotrd", int file = 1) const;
    // All ring files of a target joined, for searches.
    std::string traceText(const std::string& target = "qotrd") const;
    // Waits (bounded) until the target's trace holds text.
    bool waitForTrace(const std::string& text, const std::string& target = "qotrd",
                      std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

    // A connection to the daemon's client socket; -1 when it refuses one.
    int connectClient() const;
    // Sends one request header as a client would; the daemon's reply, or
    // INT32_MIN without one in time. keep: takes the connection, else it
    // is closed.
    HeaderReply sendHeader(const ClientRequestHeader& header, int* keep = nullptr) const;

private:
    TempDir root_;
    pid_t daemon_ = -1;
    // The test's children when the first daemon was launched.
    std::optional<std::vector<pid_t>> startedBefore_;
};
