// Frames per second and latency of the real zuld6261 binary as a host sees
// them: from the moment the host connects to send an order until the answer,
// which the emulator delivers on a connection of its own, has been read to
// its close. Orders the emulator refuses by itself show the cost of the
// transport, the host table and the trace; mounts and demounts add the
// server lookups and requests against the real sim/mmserver. Completions
// only go out after ten idle seconds, so orders are timed to their initial
// response and a few mounts, separately, to their completion.
//
// Mounts and demounts take turns in rounds over every drive of a small
// catalogue: the stand-in's lookups grow with its catalogue (the cases with
// more drives show how fast), and a drive per mount would measure the
// stand-in rather than the emulator.
//
// The emulator and its server run in one network namespace and the host in
// another, as a library and its host do; without root, or with
// --topology=loopback, the emulator listens on 127.0.0.1 and the host on
// 127.0.0.2. --topology=both runs every case both ways.
//
// The emulator rewrites and syncs its host table file once per block of
// message ids; the file lies in a temporary folder under TMPDIR, so
// TMPDIR=/dev/shm takes the disk out of the figures.
//
//   EmulatorBench [--topology=netns|loopback|both] [Google Benchmark options]
#include "EmulatorRoad.h"
#include "LmFrame.h"
#include "LmTestHost.h"
#include "NetnsTopology.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
using Frame = LmTestHost::Frame;

namespace Block = LmFrame::OrderBlock;
namespace Initial = LmFrame::InitialResponse;
namespace Completion = LmFrame::Completion;

// An order code this library does not know.
constexpr std::uint8_t UNSUPPORTED = 0x04;
constexpr std::uint8_t HOST_ORIGIN = 1;

// The drive index is the destination byte plus the drive byte.
constexpr int MAX_DESTINATION = 255;
constexpr int MAX_DRIVE_INDEX = 510;

constexpr int UNSUPPORTED_FRAMES = 2000;
constexpr int SMALL_LIBRARY = 16;
constexpr int LARGE_LIBRARY = 128;
constexpr int LARGER_LIBRARY = 256;
static_assert(LARGER_LIBRARY <= MAX_DRIVE_INDEX, "every drive must be reachable by a drive index");
// Orders per mount and demount case: this many mounts of every drive, each
// followed by its demount.
constexpr int SMALL_LIBRARY_CYCLES = 32;
constexpr int LARGE_LIBRARY_CYCLES = 2;
constexpr int COMPLETED_MOUNTS = 4;
constexpr int WARM_UP_FRAMES = 50;
constexpr int WIDE_WINDOW = 4;

constexpr auto ANSWER_BOUND = 5s;
constexpr auto CASE_BOUND = 120s;
constexpr auto COMPLETION_BOUND = 40s;

// Set by SIGINT, SIGTERM and SIGHUP, so that a stopped run still ends its
// processes and removes its namespaces.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int)
{
    stopRequested = 1;
}

enum class Topology { Namespaces, Loopback };

const char* topologyName(Topology t)
{
    return t == Topology::Namespaces ? "netns" : "loopback";
}

// What an answer must look like: its type and length, where it names the
// order it answers, and the code it must carry there.
struct Expected {
    std::uint8_t type;
    std::size_t size;
    std::size_t orderIdAt;
    std::size_t codeAt;
    std::uint8_t code;
};

constexpr std::size_t INITIAL_SIZE = Initial::NUM_BYTES + LmFrame::NUM_BYTES_SIZE;
constexpr std::size_t COMPLETION_SIZE = Completion::NUM_BYTES + LmFrame::NUM_BYTES_SIZE;
constexpr std::uint8_t ERA_NOT_SUPPORTED = 0x29;
constexpr Expected UNSUPPORTED_ANSWER{Initial::TYPE, INITIAL_SIZE, Initial::PLF_MESSAGE_ID, Initial::ERA_CODE,
                                      ERA_NOT_SUPPORTED};
constexpr Expected ACCEPTED{Initial::TYPE, INITIAL_SIZE, Initial::PLF_MESSAGE_ID, Initial::ERA_CODE, 0x00};
constexpr Expected MOUNT_DONE{Completion::MOUNT_COMPLETE, COMPLETION_SIZE, Completion::REQUEST_MESSAGE_ID,
                              Completion::COMPLETION_CODE, 0x00};

std::uint32_t readId(const Frame& f, std::size_t at)
{
    return LmFrame::readBigEndian(f.data() + at, LmFrame::MESSAGE_ID_SIZE);
}

std::optional<std::string> mismatch(const Frame& f, const Expected& e)
{
    if (f.size() != e.size || f[LmFrame::TYPE] != e.type || f[e.codeAt] != e.code) {
        char want[80];
        std::snprintf(want, sizeof want, "type 0x%02X, %zu bytes, code 0x%02X at %zu", e.type, e.size, e.code,
                      e.codeAt);
        return "expected " + std::string(want) + ", got " + LmTestHost::hex(f);
    }
    return std::nullopt;
}

Frame orderFrame(std::uint8_t order, std::uint8_t flags, const std::string& volser, int driveIndex,
                 std::uint32_t messageId)
{
    const Frame block = LmTestHost::orderBlock(order, flags, volser);
    const int destination = std::min(driveIndex, MAX_DESTINATION);
    return LmTestHost::orderRequest(block, HOST_ORIGIN, static_cast<std::uint8_t>(destination), messageId,
                                    static_cast<std::uint8_t>(driveIndex - destination));
}

std::string volser(int k)
{
    char name[16];
    std::snprintf(name, sizeof name, "V%05d", k);
    return name;
}

// One library of `drives` empty drives and as many volumes in slots, whose
// mounts and unmounts end `moveMs` milliseconds after the server accepted
// them.
std::string catalogue(int drives, int moveMs)
{
    std::string text = "server MountTime=" + std::to_string(moveMs) + " UnmountTime=" + std::to_string(moveMs) +
                       "\n"
                       "Library LibraryName=LIB1 LMName=LM1\n"
                       "SlotGroup SlotGroupName=STORE LibraryName=LIB1\n"
                       "CartridgeGroup CartridgeGroupName=0x100\n";
    for (int k = 1; k <= drives; ++k) {
        char lines[512];
        std::snprintf(lines, sizeof lines,
                      "Drive DriveName=DRV%03d LibraryName=LIB1 Manufacturer=IBM Model=3592E07 "
                      "SerialNumber=0000078A%04d\n"
                      "Cartridge CartridgePCL=JA%04d CartridgeTypeName=JA LibraryName=LIB1 "
                      "CartridgeGroupName=0x100\n"
                      "Slot SlotName=S%04d LibraryName=LIB1 SlotGroupName=STORE CartridgePCL=JA%04d\n"
                      "Volume VolumeName=%s CartridgePCL=JA%04d\n",
                      k, k, k, k, k, volser(k).c_str(), k);
        text += lines;
    }
    return text;
}

// One emulator with its server and one host, and what the benchmark reads
// off the road.
class Road : public EmulatorRoad {
public:
    Road(Topology topology, const std::string& fixture) : EmulatorRoad(options(topology, fixture))
    {
        // The emulator listens right after its hellos to the server and says
        // nothing when it does; the road's send waits for it.
        if (!send(orderFrame(UNSUPPORTED, 0, "", 1, nextMessageId())) || !collect(ANSWER_BOUND)) {
            throw std::runtime_error("zuld6261 takes no frame: " + failureText());
        }
    }

    bool send(const Frame& frame) { return EmulatorRoad::send(frame); }
    // One try, from the host's namespace the caller holds (enterHost).
    bool sendFromHere(const Frame& frame) { return EmulatorRoad::sendFromHere(frame); }

    std::optional<Frame> collect(std::chrono::milliseconds bound)
    {
        std::vector<Frame> got = host().collect(1, bound);
        if (got.empty()) {
            return std::nullopt;
        }
        return std::move(got.front());
    }

    std::uint32_t nextMessageId() { return messageId_++; }

    std::string failureText()
    {
        return "zuld6261 " + std::string(daemon().running() ? "running" : "not running") +
               "; its error output: " + errorOutput() + "; the server's: " + server().errorOutput();
    }

    // Orders the emulator refuses by itself, untimed, so that the timed
    // frames find caches and the host table file warm.
    void warmUp(int frames)
    {
        std::optional<NetnsTopology::Enter> in;
        enterHost(in);
        for (int i = 0; i < frames; ++i) {
            if (!sendFromHere(orderFrame(UNSUPPORTED, 0, "", 1, nextMessageId())) || !collect(ANSWER_BOUND)) {
                throw std::runtime_error("no answer while warming up: " + failureText());
            }
        }
    }

private:
    static Options options(Topology topology, const std::string& fixture)
    {
        Options o;
        o.emulatorPath = ZULD6261_PATH;
        o.server.catalogue = fixture;
        o.namespaces = topology == Topology::Namespaces;
        o.namespaceTag = "emub";
        return o;
    }

    std::uint32_t messageId_ = 0x01000001u;
};

// lmfloor on 127.0.0.1 and the host on 127.0.0.2, at one free LM port, with
// what timeOrders reads off a road.
class FloorRoad {
public:
    FloorRoad() : port_(LmTestHost::freePort("127.0.0.1")), host_("127.0.0.2", port_)
    {
        floor_ =
            std::make_unique<ChildProcess>(std::vector<std::string>{LMFLOOR_PATH, "127.0.0.1", std::to_string(port_)});
        // Like the emulator, the floor says nothing when it listens.
        const Clock::time_point end = Clock::now() + ANSWER_BOUND;
        while (!sendFromHere(unsupportedFrame(nextMessageId())) || !collect(100ms)) {
            if (Clock::now() > end) {
                throw std::runtime_error("lmfloor takes no frame: " + failureText());
            }
        }
    }

    void enterHost(std::optional<NetnsTopology::Enter>&) const {}
    bool sendFromHere(const Frame& frame) { return host_.send("127.0.0.1", frame); }
    std::optional<Frame> collect(std::chrono::milliseconds bound)
    {
        std::vector<Frame> got = host_.collect(1, bound);
        if (got.empty()) {
            return std::nullopt;
        }
        return std::move(got.front());
    }
    std::uint32_t nextMessageId() { return messageId_++; }
    std::string failureText() { return std::string("lmfloor ") + (floor_->running() ? "running" : "not running"); }

    static Frame unsupportedFrame(std::uint32_t id) { return orderFrame(UNSUPPORTED, 0, "", 1, id); }

private:
    int port_;
    LmTestHost host_;
    std::unique_ptr<ChildProcess> floor_;
    std::uint32_t messageId_ = 0x01000001u;
};

// Orders on their way, by message id, and the latencies of those answered.
class Latencies {
public:
    explicit Latencies(std::size_t expected) { microseconds_.reserve(expected); }

    void sent(std::uint32_t id, Clock::time_point at) { open_[id] = at; }
    std::size_t open() const { return open_.size(); }

    std::optional<std::string> answered(const Frame& f, const Expected& e, Clock::time_point at)
    {
        if (auto wrong = mismatch(f, e)) {
            return wrong;
        }
        auto it = open_.find(readId(f, e.orderIdAt));
        if (it == open_.end()) {
            return "an answer to no open order: " + LmTestHost::hex(f);
        }
        microseconds_.push_back(std::chrono::duration<double, std::micro>(at - it->second).count());
        open_.erase(it);
        return std::nullopt;
    }

    // Frames per second over `elapsed` and the median and 99th percentile
    // (nearest rank) of the latencies, in microseconds, as counters whose
    // names begin with `prefix`.
    void report(benchmark::State& state, const std::string& prefix, Clock::duration elapsed)
    {
        if (microseconds_.empty()) {
            return;
        }
        std::sort(microseconds_.begin(), microseconds_.end());
        const auto rank = [this](double p) {
            const auto n = static_cast<double>(microseconds_.size());
            const auto r = static_cast<std::size_t>(std::max(1.0, std::ceil(p * n)));
            return microseconds_[r - 1];
        };
        state.counters[prefix + "frames/s"] =
            static_cast<double>(microseconds_.size()) / std::chrono::duration<double>(elapsed).count();
        state.counters[prefix + "p50_us"] = rank(0.50);
        state.counters[prefix + "p99_us"] = rank(0.99);
    }

private:
    std::unordered_map<std::uint32_t, Clock::time_point> open_;
    std::vector<double> microseconds_;
};

// Waits for answers until fewer than `keep` orders are open; the reason
// when the answers stop, are wrong or the run is stopped.
template <class AnyRoad>
std::optional<std::string> drain(AnyRoad& road, Latencies& latencies, const Expected& e, std::size_t keep,
                                 std::chrono::milliseconds bound, Clock::time_point deadline)
{
    while (latencies.open() > 0 && latencies.open() >= keep) {
        if (stopRequested) {
            return std::string("stopped");
        }
        if (Clock::now() > deadline) {
            return std::string("the case ran out of time");
        }
        std::optional<Frame> answer = road.collect(bound);
        if (!answer) {
            return "no answer within " + std::to_string(bound.count()) + " ms: " + road.failureText();
        }
        if (auto wrong = latencies.answered(*answer, e, Clock::now())) {
            return wrong;
        }
    }
    return std::nullopt;
}

std::unique_ptr<Road> startRoad(benchmark::State& state, Topology topology, const std::string& fixture)
{
    if (stopRequested) {
        state.SkipWithError("stopped");
        return nullptr;
    }
    try {
        auto road = std::make_unique<Road>(topology, fixture);
        road->warmUp(WARM_UP_FRAMES);
        return road;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

// One kind of order in a case: its frame for drive k, the answer it must get
// and the prefix of its counters.
struct OrderKind {
    Frame (*frame)(int k, std::uint32_t id);
    Expected answer;
    const char* counters;
};

Frame unsupportedFrame(int, std::uint32_t id)
{
    return orderFrame(UNSUPPORTED, 0, "", 1, id);
}

// Mount k puts volume k into drive k, and demount k takes it out again, each
// asking for a completion as hosts do.
Frame mountFrame(int k, std::uint32_t id)
{
    return orderFrame(Block::MOUNT, Block::MESSAGE_REQUIRED, volser(k), k, id);
}

Frame demountFrame(int k, std::uint32_t id)
{
    return orderFrame(Block::DEMOUNT, Block::MESSAGE_REQUIRED, volser(k), k, id);
}

// Each iteration sends one order, then takes answers until fewer than
// `window` orders are open. The kinds take turns in rounds of `round`
// orders, for drives 1 to `round`; a round takes all its answers before the
// next begins, so that a demount finds its volume mounted, and each kind is
// timed over its own rounds.
template <class AnyRoad>
void timeOrders(benchmark::State& state, AnyRoad& road, const std::vector<OrderKind>& kinds, std::size_t round,
                std::size_t window)
{
    const auto count = static_cast<std::size_t>(state.max_iterations);
    std::vector<Latencies> latencies(kinds.size(), Latencies(count / kinds.size() + 1));
    std::vector<Clock::duration> spent(kinds.size(), Clock::duration::zero());
    std::optional<NetnsTopology::Enter> in;
    road.enterHost(in);
    const Clock::time_point deadline = Clock::now() + CASE_BOUND;
    Clock::time_point roundStart = Clock::now();
    std::size_t sent = 0;
    for (auto _ : state) {
        const std::size_t kind = (sent / round) % kinds.size();
        const std::uint32_t id = road.nextMessageId();
        const Frame frame = kinds[kind].frame(static_cast<int>(sent % round) + 1, id);
        latencies[kind].sent(id, Clock::now());
        if (!road.sendFromHere(frame)) {
            state.SkipWithError(("sending failed: " + road.failureText()).c_str());
            break;
        }
        ++sent;
        const bool roundEnds = sent % round == 0 || sent == count;
        if (auto failed =
                drain(road, latencies[kind], kinds[kind].answer, roundEnds ? 1 : window, ANSWER_BOUND, deadline)) {
            state.SkipWithError(failed->c_str());
            break;
        }
        if (roundEnds) {
            const Clock::time_point now = Clock::now();
            spent[kind] += now - roundStart;
            roundStart = now;
        }
    }
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
        latencies[kind].report(state, kinds[kind].counters, spent[kind]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
}

void unsupportedOrders(benchmark::State& state, Topology topology, std::size_t window)
{
    std::unique_ptr<Road> road = startRoad(state, topology, "");
    if (road == nullptr) {
        return;
    }
    timeOrders(state, *road, {{unsupportedFrame, UNSUPPORTED_ANSWER, ""}},
               static_cast<std::size_t>(state.max_iterations), window);
}

void floorOrders(benchmark::State& state, std::size_t window)
{
    std::unique_ptr<FloorRoad> road;
    try {
        road = std::make_unique<FloorRoad>();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    timeOrders(state, *road, {{unsupportedFrame, UNSUPPORTED_ANSWER, ""}},
               static_cast<std::size_t>(state.max_iterations), window);
}

// The stand-in ends mounts and unmounts at once, so that a volume is back in
// its slot before the next round mounts it again.
void mountsAndDemounts(benchmark::State& state, Topology topology, int drives, std::size_t window)
{
    std::unique_ptr<Road> road = startRoad(state, topology, catalogue(drives, 0));
    if (road == nullptr) {
        return;
    }
    timeOrders(state, *road, {{mountFrame, ACCEPTED, "mount_"}, {demountFrame, ACCEPTED, "demount_"}},
               static_cast<std::size_t>(drives), window);
}

// The whole iteration is a few mounts, each answered at once, and then
// their completions, which come when the server has finished them.
void mountCompletions(benchmark::State& state, Topology topology)
{
    std::unique_ptr<Road> road = startRoad(state, topology, catalogue(COMPLETED_MOUNTS, 100));
    if (road == nullptr) {
        return;
    }
    Latencies initial(COMPLETED_MOUNTS);
    Latencies completed(COMPLETED_MOUNTS);
    std::optional<NetnsTopology::Enter> in;
    road->enterHost(in);
    const Clock::time_point deadline = Clock::now() + CASE_BOUND;
    Clock::time_point start;
    for (auto _ : state) {
        start = Clock::now();
        std::optional<std::string> failed;
        for (int k = 1; k <= COMPLETED_MOUNTS && !failed; ++k) {
            const std::uint32_t id = road->nextMessageId();
            const Frame frame = mountFrame(k, id);
            initial.sent(id, Clock::now());
            completed.sent(id, Clock::now());
            if (!road->send(frame)) {
                failed = "sending failed: " + road->failureText();
            } else {
                failed = drain(*road, initial, ACCEPTED, 1, ANSWER_BOUND, deadline);
            }
        }
        if (!failed) {
            failed = drain(*road, completed, MOUNT_DONE, 1, COMPLETION_BOUND, deadline);
        }
        if (failed) {
            state.SkipWithError(failed->c_str());
            break;
        }
    }
    completed.report(state, "", Clock::now() - start);
    state.SetItemsProcessed(COMPLETED_MOUNTS);
}

void registerCases(Topology t)
{
    const std::string on = std::string("/") + topologyName(t);
    for (std::size_t window : {std::size_t{1}, std::size_t{WIDE_WINDOW}}) {
        const std::string w = "/window:" + std::to_string(window);
        benchmark::RegisterBenchmark(("UnsupportedOrder" + on + w).c_str(), unsupportedOrders, t, window)
            ->Iterations(UNSUPPORTED_FRAMES)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("MountDemount" + on + "/drives:" + std::to_string(SMALL_LIBRARY) + w).c_str(),
                                     mountsAndDemounts, t, SMALL_LIBRARY, window)
            ->Iterations(2 * SMALL_LIBRARY * SMALL_LIBRARY_CYCLES)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    for (int drives : {LARGE_LIBRARY, LARGER_LIBRARY}) {
        benchmark::RegisterBenchmark(("MountDemount" + on + "/drives:" + std::to_string(drives) + "/window:1").c_str(),
                                     mountsAndDemounts, t, drives, std::size_t{1})
            ->Iterations(2 * drives * LARGE_LIBRARY_CYCLES)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(("MountCompletion" + on).c_str(), mountCompletions, t)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// Takes --topology=netns|loopback|both out of the arguments; false when it
// names none of them or namespaces are asked for without root.
bool chooseTopologies(int& argc, char** argv, std::vector<Topology>& chosen)
{
    const std::string option = "--topology=";
    std::string value = NetnsTopology::haveRoot() ? "netns" : "loopback";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option.c_str(), option.size()) == 0) {
            value = argv[i] + option.size();
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    if (value == "netns" || value == "both") {
        chosen.push_back(Topology::Namespaces);
    }
    if (value == "loopback" || value == "both") {
        chosen.push_back(Topology::Loopback);
    }
    if (chosen.empty()) {
        std::fprintf(stderr, "EmulatorBench: --topology is netns, loopback or both, not \"%s\"\n", value.c_str());
        return false;
    }
    if (chosen.front() == Topology::Namespaces && !NetnsTopology::haveRoot()) {
        std::fprintf(stderr, "EmulatorBench: network namespaces need root; use --topology=loopback\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Topology> topologies;
    if (!chooseTopologies(argc, argv, topologies)) {
        return 2;
    }
    struct sigaction stop {};
    stop.sa_handler = requestStop;
    sigemptyset(&stop.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &stop, nullptr);
    }
    for (Topology t : topologies) {
        registerCases(t);
    }
    for (std::size_t window : {std::size_t{1}, std::size_t{WIDE_WINDOW}}) {
        benchmark::RegisterBenchmark(("UnsupportedOrderFloor/loopback/window:" + std::to_string(window)).c_str(),
                                     floorOrders, window)
            ->Iterations(UNSUPPORTED_FRAMES)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return stopRequested ? 1 : 0;
}
