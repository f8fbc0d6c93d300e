#pragma once

#include "QotrdDaemon.h"

#include "ChildProcess.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The applications of the end-to-end tests, started in the daemon's
// network namespace (empty: this one) under its root prefix.
struct ClientRun {
    std::string out;
    std::optional<int> status;
};

// orvclient on `library` with its steps, started now; its output goes to
// outPath.
std::unique_ptr<ChildProcess> startOrvclient(const QotrdDaemon& qotrd, const std::string& netns,
                                             const std::string& outPath, const std::vector<std::string>& steps,
                                             const std::string& library = "lib1");

// orvclient on `library` with its steps, to its end (at most bound); its
// output goes to outPath as well.
ClientRun runOrvclient(const QotrdDaemon& qotrd, const std::string& netns, const std::string& outPath,
                       const std::vector<std::string>& steps, const std::string& library = "lib1",
                       std::chrono::milliseconds bound = std::chrono::seconds(60));

// eventpeek watching `library` with waits of `timeout` seconds, started
// now; its output goes to outPath, its times in UTC.
std::unique_ptr<ChildProcess> startEventpeek(const QotrdDaemon& qotrd, const std::string& netns,
                                             const std::string& outPath, const std::string& library, int timeout);
