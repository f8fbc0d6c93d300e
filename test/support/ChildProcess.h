#pragma once

#include "FileWait.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A program started by a test with fork and exec (never through a shell).
// The destructor always stops and reaps it, so a failing test leaves no
// process behind.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> env;                  // extra NAME=VALUE, replacing an inherited NAME
        std::string stdoutPath, stderrPath, stdinPath; // empty: inherited
        std::string netns;                             // run inside `ip netns exec NAME` when not empty
        std::string workDir;                           // empty: the test's own
    };

    // Throws std::system_error when the program cannot be started (the
    // child's exec or redirection error is reported back to the parent).
    ChildProcess(const std::vector<std::string>& argv, const Options& options = {});
    ~ChildProcess(); // SIGTERM, wait up to 5 s, then SIGKILL; always reaps
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Becomes readable when the program ends (for waits on several things).
    int pidfd() const { return pidfd_; }
    bool running();
    // Exit status, or 128 + signal number; nullopt when still running after `bound`.
    std::optional<int> wait(std::chrono::milliseconds bound);
    void signal(int sig);

private:
    bool reap(bool block);

    pid_t pid_ = -1;
    int pidfd_ = -1;
    std::optional<int> status_;
};
