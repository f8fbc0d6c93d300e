#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QotrdDaemon;

// The C application orvclient run against one daemon, in the daemon's
// network namespace (empty: this one), its output going to outPath.
std::unique_ptr<ChildProcess> StartOrvClient(const QotrdDaemon& qotrd, const std::string& netns,
                                             const std::string& outPath, const std::vector<std::string>& steps,
                                             const std::string& library = "lib1");
