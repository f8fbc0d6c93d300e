#pragma once

#include "ChildProcess.h"
#include "LmTestHost.h"
#include "MmServer.h"
#include "NetnsTopology.h"
#include "TempDir.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The road of the emulator's end-to-end tests and benchmarks: the real
// sim/mmserver, a zuld6261 configured for it, and test hosts that send
// frames and collect the answers. On loopback the emulator listens on
// 127.0.0.1 and the hosts sit on 127.0.0.2 upward, all at one free LM port;
// in namespaces the server and the emulator share the first namespace and
// each host has one of its own, at the real LM port. The constructor
// returns once the emulator has said hello to the server; it throws
// std::runtime_error, with the emulator's trace, when it does not. A start
// that is meant to fail returns at once instead (see awaitHellos), and its
// exit status and error output are read off daemon() and errorOutput().
class EmulatorRoad {
public:
    struct Options {
        std::string emulatorPath; // the zuld6261 binary
        MmServer::Options server; // its netns is set by the road
        std::string settings;     // further lines of the emulator's configuration file
        bool namespaces = false;
        std::string namespaceTag = "road"; // names the namespaces
        int hosts = 1;
        // Paths that a test prepares before the start (a FIFO, a read-only
        // mount); empty for files of those names in the road's folder.
        std::string hostTable;
        std::string tracePath;
        bool awaitHellos = true; // false for a start that is meant to fail
    };

    // How long the emulator gets to connect to the server and to take a
    // first frame, and a host to get an answer.
    static constexpr std::chrono::seconds START_BOUND{10};
    static constexpr std::chrono::seconds ANSWER_BOUND{10};

    explicit EmulatorRoad(const Options& options);
    ~EmulatorRoad();
    EmulatorRoad(const EmulatorRoad&) = delete;
    EmulatorRoad& operator=(const EmulatorRoad&) = delete;

    // Sends the frame from host h. The emulator listens only after its
    // hellos and says nothing when it does, so a refused send is tried again
    // until START_BOUND has passed; false when it never took the frame.
    bool send(const LmTestHost::Frame& frame, int h = 0);
    // Sends the frame from host h, then collects `expected` answers there
    // and looks a moment longer for any further one.
    std::vector<LmTestHost::Frame> exchange(const LmTestHost::Frame& frame, std::size_t expected = 1, int h = 0);
    // One try from host h in the calling thread's namespace (see
    // enterHost), for loops that time every frame.
    bool sendFromHere(const LmTestHost::Frame& frame, int h = 0);
    // Holds the calling thread in host h's namespace (nothing on loopback),
    // so that a tight loop can send without switching for every frame.
    void enterHost(std::optional<NetnsTopology::Enter>& guard, int h = 0) const;

    LmTestHost& host(int h = 0) { return *hosts_.at(static_cast<std::size_t>(h)); }
    MmServer& server() { return *server_; }
    ChildProcess& daemon() { return *daemon_; }
    const TempDir& dir() const { return dir_; }
    const std::string& emulatorAddress() const { return emulator_; }
    std::string hostAddress(int h = 0) const { return hosts_.at(static_cast<std::size_t>(h))->address(); }

    std::string trace() const;
    std::string output() const;
    std::string errorOutput() const;

private:
    void makeHosts(const Options& options);

    // Members go in reverse: the daemon, the server, the hosts, the files,
    // and the namespaces last.
    std::optional<NetnsTopology> topology_;
    TempDir dir_;
    std::vector<std::unique_ptr<LmTestHost>> hosts_;
    std::unique_ptr<MmServer> server_;
    std::unique_ptr<ChildProcess> daemon_;
    std::string emulator_;
    std::string tracePath_;
};
