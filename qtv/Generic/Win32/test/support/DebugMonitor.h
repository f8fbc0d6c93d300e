#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One debug-output string and the process that wrote it.
struct DebugMessage {
    DWORD processId;
    std::string text;
};

// Receives the debug output of every process of the Wine session the way a
// debug viewer does: through the shared buffer and its two events, one
// string at a time. The writer waits until a string has been taken, so
// `onMessage` sees the writer's state as it was when it wrote the string.
// One monitor per session at a time.
class DebugMonitor {
public:
    explicit DebugMonitor(std::function<void(const DebugMessage&)> onMessage = {});
    DebugMonitor(const DebugMonitor&) = delete;
    DebugMonitor& operator=(const DebugMonitor&) = delete;
    ~DebugMonitor();

    // The texts that `processId` has written so far.
    std::vector<std::string> textsOf(DWORD processId);
    // Waits, at most `bound`, until `processId` has written `text`.
    bool waitForText(DWORD processId, const std::string& text, std::chrono::milliseconds bound);

private:
    void receive();

    std::function<void(const DebugMessage&)> onMessage_;
    HANDLE bufferReady_;
    HANDLE dataReady_;
    HANDLE mapping_;
    const char* view_;
    HANDLE quit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<DebugMessage> messages_;
    std::thread receiver_;
};
