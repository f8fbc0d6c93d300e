#pragma once

#include "LmScriptPeer.h"
#include "QotrdDaemon.h"

#include "NetnsTopology.h"
#include "TempDir.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// qotrd with the scripted library manager (lmscript) as its library "lib1"
// (identifier HOSTA): the manager in the first of two network namespaces,
// the daemon in the second. Needs root.
class ScriptedLibrary {
public:
    // Script lines that answer the daemon's init request "host table full"
    // (so that no attachment exchange follows) and put the library online
    // with 0x54; the library's messages 0x10 and 0x11 are used.
    static std::string onlineScript();

    // Starts the manager on the script, then the daemon; ready() tells
    // whether both came up.
    ScriptedLibrary(const std::string& tag, const std::string& script);

    bool ready() const { return ready_; }
    QotrdDaemon& qotrd() { return qotrd_; }
    const std::string& hostNamespace() const { return topology_->name(1); }
    // What the manager logged so far; whether it logged text within bound.
    std::string log() const { return manager_->log(); }
    bool waitForLog(const std::string& text, std::chrono::milliseconds bound = std::chrono::seconds(20)) const
    {
        return manager_->waitForLog(text, bound);
    }
    // The bytes of the first frame of `type` (hex) the manager logged;
    // empty when there is none.
    std::vector<std::uint8_t> receivedFrame(const std::string& type) const;

private:
    TempDir dir_;
    std::optional<NetnsTopology> topology_;
    // Before the manager, so that it ends last: its end reaps every child
    // left, and the manager is one.
    QotrdDaemon qotrd_;
    std::optional<LmScriptPeer> manager_;
    bool ready_ = false;
};
