// The cases zuldReelcheck shares with its Windows twin, run here through
// the interposer; the twin runs the same table under Wine.
#include "DriveTwinCases.h"
#include "ReelcheckRig.h"

#include <gtest/gtest.h>

namespace {

class ReelcheckTwin : public testing::TestWithParam<ReelcheckTwinCase> {};

TEST_P(ReelcheckTwin, OutputAndExitStatus)
{
    const ReelcheckTwinCase& c = GetParam();
    const DriveRig rig(c.state);
    std::vector<std::string> args{"-f", DriveRig::DEVICE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = rig.reelcheck(args);
    expectRun(r, c.outcome.exitStatus, c.outcome.out, c.outcome.absent);
}

INSTANTIATE_TEST_SUITE_P(Twins, ReelcheckTwin, testing::ValuesIn(reelcheckTwinCases()),
                         [](const testing::TestParamInfo<ReelcheckTwinCase>& info) { return info.param.name; });

} // namespace
