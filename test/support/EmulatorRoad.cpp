/*
 * Brings up a server, an emulator process configured for it and the hosts that talk to it, then
 * sends frames and gathers the answers. The hosts come first because on loopback their port goes
 * into the emulator's configuration. The server must listen before that file is written, since its
 * address and port go there too. Sending retries until the emulator takes the frame, has ended or
 * runs out of time. Trace and output are read afresh from their files on each call.
 */
#include "EmulatorRoad.h"

#include "FileWait.h"

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

constexpr int LM_PORT = 6261;
constexpr const char* EMULATOR_LOOPBACK = "127.0.0.1";
// Attempts at a free LM port that every loopback host can bind.
constexpr int PORT_ATTEMPTS = 20;
// Pause between two refused sends while the emulator comes up.
constexpr std::chrono::milliseconds RETRY_PAUSE{20};
// The look for answers beyond the expected ones.
constexpr std::chrono::milliseconds SURPLUS_LOOK{200};

std::string loopbackHost(int h)
{
    return "127.0.0." + std::to_string(2 + h);
}

} // namespace

EmulatorRoad::EmulatorRoad(const Options& options)
{
    MmServer::Options serverOptions = options.server;
    ChildProcess::Options daemonOptions;
    std::string loopbackSettings;
    if (options.namespaces) {
        // Namespace 0 is shared by the server and the emulator, so three hosts need four
        // namespaces.
        topology_.emplace(options.namespaceTag, 1 + options.hosts);
        serverOptions.netns = topology_->name(0);
        daemonOptions.netns = topology_->name(0);
        emulator_ = topology_->address(0);
    } else {
        emulator_ = EMULATOR_LOOPBACK;
    }
    tracePath_ = options.tracePath.empty() ? dir_.file("trace.log") : options.tracePath;
    const std::string hostTable = options.hostTable.empty() ? dir_.file("lmclients.txt") : options.hostTable;
    makeHosts(options);
    if (!options.namespaces) {
        loopbackSettings =
            "port6261 = " + std::to_string(hosts_.front()->port()) + "\nlistenaddress = " + EMULATOR_LOOPBACK + "\n";
    }
    server_ = std::make_unique<MmServer>(serverOptions);
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before the emulator starts.
    std::ofstream(dir_.file("zuld6261.cfg"))
        << "host = " << server_->host() << "\nport = " << server_->port() << "\nhostfile = " << hostTable
        << "\nlogfile = " << tracePath_ << "\nsecurityfile = " << dir_.file("zuldsecurity.conf") << "\n"
        << loopbackSettings << options.settings;
    daemonOptions.env = {"ZULD6261_EXIT_WAIT=0"};
    daemonOptions.stdoutPath = dir_.file("stdout.txt");
    daemonOptions.stderrPath = dir_.file("stderr.txt");
    daemonOptions.workDir = dir_.path();
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{options.emulatorPath, "-cf", dir_.file("zuld6261.cfg")}, daemonOptions);
    if (options.awaitHellos && !server_->waitForStatements(2, START_BOUND)) {
        throw std::runtime_error("zuld6261 did not connect to the server: " + trace() + errorOutput());
    }
}

EmulatorRoad::~EmulatorRoad() = default;

void EmulatorRoad::makeHosts(const Options& options)
{
    if (options.namespaces) {
        for (int h = 0; h < options.hosts; ++h) {
            // Host h belongs to namespace 1 + h. A socket stays in the namespace it was created
            // in, so the guard may end with each round.
            NetnsTopology::Enter in(*topology_, 1 + h);
            hosts_.push_back(std::make_unique<LmTestHost>(topology_->address(1 + h), LM_PORT));
        }
        return;
    }
    // A port that is free on the first host's address may be taken on another's. The exception
    // then leaves the list short, and the next attempt drops the hosts made so far and starts over
    // with a new port.
    for (int attempt = 0; attempt < PORT_ATTEMPTS && hosts_.size() < static_cast<std::size_t>(options.hosts);
         ++attempt) {
        hosts_.clear();
        try {
            const int port = LmTestHost::freePort(loopbackHost(0));
            for (int h = 0; h < options.hosts; ++h) {
                hosts_.push_back(std::make_unique<LmTestHost>(loopbackHost(h), port));
            }
        } catch (const std::system_error&) {
        }
    }
    if (hosts_.size() < static_cast<std::size_t>(options.hosts)) {
        throw std::runtime_error("no free LM port on loopback for " + std::to_string(options.hosts) + " hosts");
    }
}

void EmulatorRoad::enterHost(std::optional<NetnsTopology::Enter>& guard, int h) const
{
    if (topology_) {
        guard.emplace(*topology_, 1 + h);
    }
}

bool EmulatorRoad::sendFromHere(const LmTestHost::Frame& frame, int h)
{
    try {
        return host(h).send(emulator_, frame);
    } catch (const std::system_error&) {
        return false;
    }
}

bool EmulatorRoad::send(const LmTestHost::Frame& frame, int h)
{
    // The guard lives until send returns, so every retry leaves from the host's namespace; on
    // loopback it stays empty.
    std::optional<NetnsTopology::Enter> in;
    enterHost(in, h);
    for (const auto deadline = std::chrono::steady_clock::now() + START_BOUND;
         std::chrono::steady_clock::now() < deadline;) {
        if (sendFromHere(frame, h)) {
            return true;
        }
        // An emulator that has ended will take no frame, so waiting out the deadline would only
        // slow the failing test.
        if (!daemon_->running()) {
            return false;
        }
        std::this_thread::sleep_for(RETRY_PAUSE);
    }
    return false;
}

std::vector<LmTestHost::Frame> EmulatorRoad::exchange(const LmTestHost::Frame& frame, std::size_t expected, int h)
{
    if (!send(frame, h)) {
        return {};
    }
    std::vector<LmTestHost::Frame> got = host(h).collect(expected, ANSWER_BOUND);
    // An answer too many is appended rather than dropped: with one expected and two received, the
    // caller sees a size of 2.
    for (LmTestHost::Frame& extra : host(h).collect(1, SURPLUS_LOOK)) {
        got.push_back(std::move(extra));
    }
    return got;
}

std::string EmulatorRoad::trace() const
{
    return readWholeFile(tracePath_);
}

std::string EmulatorRoad::output() const
{
    return readWholeFile(dir_.file("stdout.txt"));
}

std::string EmulatorRoad::errorOutput() const
{
    return readWholeFile(dir_.file("stderr.txt"));
}
