// The cases the Linux drive utilities run, run here by their Windows twins'
// -sim builds against the same drive model.
#include "DriveTwinCases.h"
#include "WinDriveRig.h"

#include <gtest/gtest.h>

namespace {

class Reelcheck64Twin : public testing::TestWithParam<ReelcheckTwinCase> {};

TEST_P(Reelcheck64Twin, OutputAndExitStatus)
{
    const ReelcheckTwinCase& c = GetParam();
    // A new rig for each case, so what a command does to the drive cannot reach the next case.
    const WinDriveRig rig(c.state);
    // The shared cases do not name the device; it is put in front of their arguments here.
    std::vector<std::string> args{"-f", WIN_DEVICE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The expectation is converted from the shared case, whereas the test below finds its own
    // ready in c.qelutil.
    expectOutcome(rig.run("zuldReelcheck64-sim.exe", args), windowsOutcomeOf(c));
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Twins, Reelcheck64Twin, testing::ValuesIn(reelcheckTwinCases()),
                         [](const testing::TestParamInfo<ReelcheckTwinCase>& info) { return info.param.name; });

class QelutilTwin : public testing::TestWithParam<TapeDriverTwinCase> {};

TEST_P(QelutilTwin, OutputAndExitStatus)
{
    const TapeDriverTwinCase& c = GetParam();
    const WinDriveRig rig(c.state);
    std::vector<std::string> args{"-f", WIN_DEVICE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const WinRun run = rig.run("zuldQelutil-sim.exe", args, "orvtape");
    expectOutcome(run, c.qelutil);
    // Zero means that no system error is expected. The error text is searched for separately, so
    // its place among the other fragments is not checked.
    if (c.windowsError != 0) {
        EXPECT_NE(run.out.find(windowsErrorLine(c.windowsError)), std::string::npos) << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Twins, QelutilTwin, testing::ValuesIn(tapeDriverTwinCases()),
                         [](const testing::TestParamInfo<TapeDriverTwinCase>& info) { return info.param.name; });

} // namespace
