#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// Waits, at most `bound`, until the file exists and `ready` accepts its whole
// content; returns that content. Woken by inotify on the file's directory,
// so nothing sleeps between looks.
std::optional<std::string> waitForFileContent(const std::string& path,
                                              const std::function<bool(const std::string&)>& ready,
                                              std::chrono::milliseconds bound);

// Waits (bounded) for a file to exist with a complete line; returns its content.
std::optional<std::string> waitForFile(const std::string& path, std::chrono::milliseconds bound);

// The whole content of a file; empty when it cannot be read.
std::string readWholeFile(const std::string& path);
