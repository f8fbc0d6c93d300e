// zuldReelcheck's tur and inquiry per run against the tape-drive model,
// beside sg3_utils' sg_turs and sg_inq on the same model in the same run.
// Each iteration is one whole program run through the interposer.
#include "ChildProcess.h"
#include "TapeDrive.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const DEVICE = "/dev/sg0";

// Holds the state file that the children are pointed at, so it must outlive every child started
// with its options.
class Drive {
public:
    // The temporary stream closes at the end of this statement, so the state is on file before a
    // child can read it.
    Drive() { std::ofstream(dir_.file("drive.state")) << TapeDrive::defaultState(); }

    ChildProcess::Options options() const
    {
        ChildProcess::Options o;
        o.stdoutPath = "/dev/null";
        o.stderrPath = "/dev/null";
        // With DEVICE filled in, the second entry reads ZULD_SCSI_DEVICES=/dev/sg0=tape: followed
        // by the state file's path.
        o.env = {std::string("LD_PRELOAD=") + ZULD_SCSI_INTERPOSER_PATH,
                 std::string("ZULD_SCSI_DEVICES=") + DEVICE + "=tape:" + dir_.file("drive.state")};
        return o;
    }

private:
    TempDir dir_;
};

void runEach(benchmark::State& state, const std::vector<std::string>& argv)
{
    // Checked before the loop, so an empty program path skips the benchmark instead of failing at
    // launch.
    if (argv[0].empty()) {
        state.SkipWithError("sg3-utils is not installed");
        return;
    }
    const Drive drive;
    for (auto _ : state) {
        ChildProcess child(argv, drive.options());
        const std::optional<int> status = child.wait(std::chrono::seconds(10));
        // An empty status has to be ruled out before it is dereferenced; a nonzero exit also ends
        // the benchmark.
        if (!status || *status != 0) {
            state.SkipWithError((argv[0] + " failed").c_str());
            return;
        }
    }
}

void ReelcheckTur(benchmark::State& state)
{
    runEach(state, {ZULD_REELCHECK_PATH, "-f", DEVICE, "tur"});
}

void SgTurs(benchmark::State& state)
{
    runEach(state, {SG_TURS_PATH, DEVICE});
}

void ReelcheckInquiry(benchmark::State& state)
{
    runEach(state, {ZULD_REELCHECK_PATH, "-f", DEVICE, "inquiry"});
}

void SgInq(benchmark::State& state)
{
    runEach(state, {SG_INQ_PATH, DEVICE});
}

// Wall time is needed because the work happens in a child, whose CPU time the benchmark thread's
// own clock leaves out.
BENCHMARK(ReelcheckTur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SgTurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReelcheckInquiry)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SgInq)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
