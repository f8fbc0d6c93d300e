#pragma once

#include "QotrdDaemon.h"

#include "ChildProcess.h"
#include "NetnsTopology.h"
#include "TempDir.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// qotrd with the scripted library manager (lmscript) as its library "lib1"
// (identifier HOSTA): the manager in the first of two network namespaces,
// the daemon in the second. Needs root.
class ScriptedLibrary {
public:
    // Script words that start a frame from its header byte: header,
    // origin, destination, nine bytes of format, page and reserved; type,
    // drive, message id and body follow.
    static constexpr const char* FRAME_HEAD = "FE0000 000000000000000000 ";
    // Script lines that answer the daemon's init request "host table full"
    // (so that no attachment exchange follows) and put the library online
    // with 0x54; messages 0x10 and 0x11 of the library are used.
    static std::string onlineScript();

    // Starts the manager on the script, then the daemon; ready() tells
    // whether both came up.
    ScriptedLibrary(const std::string& tag, const std::string& script);

    bool ready() const { return ready_; }
    QotrdDaemon& qotrd() { return qotrd_; }
    const std::string& hostNamespace() const { return topology_->name(1); }
    const TempDir& dir() const { return dir_; }
    // What the manager logged so far; and the log once it holds text
    // (nullopt when it did not within bound).
    std::string log() const;
    std::optional<std::string> waitForLog(const std::string& text,
                                          std::chrono::milliseconds bound = std::chrono::seconds(20)) const;
    // The bytes of the first frame of `type` (hex) the manager logged;
    // empty when there is none.
    std::vector<std::uint8_t> receivedFrame(const std::string& type) const;

private:
    TempDir dir_;
    std::optional<NetnsTopology> topology_;
    // Before the manager, so that it ends last: its end reaps every child
    // left, and the manager is one.
    QotrdDaemon qotrd_;
    std::unique_ptr<ChildProcess> manager_;
    bool ready_ = false;
};
