// The scripted library manager (sim/lmscript) in a network namespace: it
// plays its script at the LM port against the daemon's listener and logs
// every frame it receives, decoded, in a file.
#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class LmScriptPeer {
public:
    // One frame the manager received, from its log line.
    struct Received {
        std::string type;  // two hex digits
        std::string id;    // eight hex digits
        std::string bytes; // the whole frame, count first, in hex
    };

    // Writes the script into folder and starts the manager in netns, its
    // frames going to hostAddress.
    LmScriptPeer(const std::string& script, const std::string& folder, const std::string& netns,
                 const std::string& hostAddress);

    // The manager listens at the LM port (within bound).
    bool listening(std::chrono::milliseconds bound) const;
    std::string log() const;
    std::string errors() const;
    // Waits (bounded) until the log holds text.
    bool waitForLog(const std::string& text, std::chrono::milliseconds bound) const;
    // The log once the script ended or failed a line, or as it is after bound.
    std::string logOnceScripted(std::chrono::milliseconds bound) const;
    // Every frame the log names, in the order received.
    static std::vector<Received> frames(const std::string& log);

private:
    std::string logPath_;
    std::string errPath_;
    std::unique_ptr<ChildProcess> process_;
};
