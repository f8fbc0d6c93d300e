// Frames per second from the real qotrd's library queue to the real
// zuld6261 and back: a query the emulator answers at once, asked through
// liborv, one at a time, so every frame takes the daemon's fork of a sender
// child, the emulator's answer on a connection of its own and the client's
// round trip on the daemon's socket. The emulator's own floor for an order
// answered at once is EmulatorBench's UnsupportedOrder/netns/window:1 (a
// host that connects, sends, and reads the answer on a second connection);
// the ratio of the two is the daemon's cost.
//
// qotrd runs in one network namespace, zuld6261 and its server stand-in in
// another; the client socket is a file, so this process needs no namespace.
// Needs root.
//
//   QotrdLinkBench [Google Benchmark options]
#include "EmulatorPeer.h"
#include "QotrdDaemon.h"

#include "FileWait.h"
#include "NetnsTopology.h"
#include "orvatl.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Read-subsystem data the emulator answers from its own tables.
constexpr std::uint32_t LIBRARY_QUERY = 2;

class LinkRoad {
public:
    LinkRoad() : peer_("qbench", readWholeFile(DEMO_CATALOGUE))
    {
        if (!peer_.ready()) {
            throw std::runtime_error("zuld6261 did not connect");
        }
        qotrd_.define("LIB1 " + peer_.libraryAddress() + " HOSTA\n");
        if (qotrd_.launch({}, {}, peer_.hostNamespace()) != 0 || qotrd_.waitForPid() <= 0) {
            throw std::runtime_error("qotrd did not start");
        }
        if (!qotrd_.waitForTrace("Library Manager now ONLINE (0x54)", "LIB1", 100s)) {
            throw std::runtime_error("the library did not come online");
        }
        setenv("ZULD_ROOT", qotrd_.path("").c_str(), 1);
    }

private:
    EmulatorPeer peer_;
    QotrdDaemon qotrd_;
};

void QueryThroughTheQueue(benchmark::State& state)
{
    if (!NetnsTopology::haveRoot()) {
        state.SkipWithError("network namespaces need root");
        return;
    }
    std::unique_ptr<LinkRoad> road;
    try {
        road = std::make_unique<LinkRoad>();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const int ld = open_orvatl("LIB1");
    if (ld < 0) {
        state.SkipWithError("open_orvatl failed");
        return;
    }
    static QueryArg query;
    for (auto _ : state) {
        query = QueryArg{};
        query.subcommand = LIBRARY_QUERY;
        if (ioctl_orvatl(ld, MTIOCLQ, &query) != 0 || query.cc != 0) {
            state.SkipWithError("query failed");
            break;
        }
    }
    close_orvatl(ld);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(QueryThroughTheQueue)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
