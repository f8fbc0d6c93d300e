#pragma once

#include "EmulatorPeer.h"
#include "QotrdDaemon.h"

#include <optional>
#include <string>

// qotrd with zuld6261 on the media-manager server stand-in (the demo
// catalogue) as its library "LIB1" (identifier HOSTA), each side in a
// network namespace of its own. Needs root.
class EmulatorLibrary {
public:
    // Starts the emulator, then the daemon; ready() tells whether the
    // library came online.
    explicit EmulatorLibrary(const std::string& tag);

    bool ready() const { return ready_; }
    QotrdDaemon& qotrd() { return qotrd_; }
    EmulatorPeer& peer() { return *peer_; }
    const std::string& hostNamespace() const { return peer_->hostNamespace(); }

private:
    // Before the emulator, so that it ends last: its end reaps every child
    // left, and the emulator and the server are such children.
    QotrdDaemon qotrd_;
    std::optional<EmulatorPeer> peer_;
    bool ready_ = false;
};
