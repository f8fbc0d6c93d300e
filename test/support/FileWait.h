#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// Waits, at most `bound`, until `done` holds. `done` is asked at the start
// and whenever something changes in `directory` (inotify) or `alsoWakeOn`
// (a descriptor, -1 for none) becomes readable, so nothing sleeps between looks.
bool waitForCondition(const std::string& directory, const std::function<bool()>& done, std::chrono::milliseconds bound,
                      int alsoWakeOn = -1);

// Waits, at most `bound`, until the file exists and `ready` accepts its whole
// content; returns that content.
std::optional<std::string> waitForFileContent(const std::string& path,
                                              const std::function<bool(const std::string&)>& ready,
                                              std::chrono::milliseconds bound);

// Waits (bounded) for a file to exist with a complete line; returns its content.
std::optional<std::string> waitForFile(const std::string& path, std::chrono::milliseconds bound);

// The directory part of a path ("." when there is none).
std::string directoryOf(const std::string& path);

// The whole content of a file; empty when it cannot be read.
std::string readWholeFile(const std::string& path);
