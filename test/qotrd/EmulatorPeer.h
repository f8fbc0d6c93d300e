#pragma once

#include "ChildProcess.h"
#include "MmServer.h"
#include "NetnsTopology.h"
#include "TempDir.h"

#include <memory>
#include <optional>
#include <string>

// The library side of qotrd's end-to-end tests: the real zuld6261 on the
// media-manager server stand-in, both in the first of two network
// namespaces; the second is the daemon's. Needs root.
class EmulatorPeer {
public:
    // Returns once the emulator has said hello to the server; ready() tells
    // whether it did.
    EmulatorPeer(const std::string& tag, const std::string& catalogue);

    bool ready() const { return ready_; }
    const NetnsTopology& topology() const { return *topology_; }
    // The emulator's address, and the namespace of the daemon's side.
    std::string libraryAddress() const { return topology_->address(0); }
    const std::string& hostNamespace() const { return topology_->name(1); }
    MmServer& server() { return *server_; }
    // Stops zuld6261 and starts it again on the same files; true once the
    // new one has said hello to the server.
    bool restart();
    const TempDir& dir() const { return dir_; }

private:
    bool startEmulator();

    TempDir dir_;
    std::optional<NetnsTopology> topology_;
    std::unique_ptr<MmServer> server_;
    std::unique_ptr<ChildProcess> emulator_;
    bool ready_ = false;
};
