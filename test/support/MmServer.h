#pragma once

#include "ChildProcess.h"
#include "TempDir.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The real sim/mmserver binary, started for one test in its own TempDir,
// with its statement log and raw byte files there. The constructor returns
// once the server listens; it throws std::runtime_error with the server's
// error output when it does not come up.
class MmServer {
public:
    struct Options {
        std::string script;      // script text, written to a file and passed as --script
        std::string credentials; // credentials text, passed as --credentials
        std::string catalogue;   // fixture text, passed as --catalogue when not empty
        std::vector<std::string> extraArgs;
        std::string listen = "127.0.0.1:0";
        std::string netns;
    };

    // Two constructors rather than a default argument: Options' member
    // defaults are not usable inside the class that declares it.
    MmServer();
    explicit MmServer(const Options& options);
    ~MmServer();
    MmServer(const MmServer&) = delete;
    MmServer& operator=(const MmServer&) = delete;

    int port() const { return port_; }
    std::string host() const { return host_; }

    // The log lines with the leading connection number removed.
    std::vector<std::string> statements() const;
    // Raw log lines, "<connection> <statement>".
    std::vector<std::string> logLines() const;
    // Waits (bounded) until the log holds at least `count` statements; returns them.
    std::optional<std::vector<std::string>> waitForStatements(std::size_t count, std::chrono::milliseconds bound) const;
    // The bytes received on connection N (numbered from 1 in accept order).
    std::string raw(int connection) const;
    // What the server wrote on its standard error so far.
    std::string errorOutput() const;

    ChildProcess& process() { return *process_; }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
    std::string host_;
};
