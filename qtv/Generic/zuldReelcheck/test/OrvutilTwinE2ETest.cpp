// The cases zuldOrvutil shares with zuldQelutil, run here through the
// interposer; zuldQelutil runs the same table under Wine.
#include "DriveTwinCases.h"
#include "ReelcheckRig.h"

#include <gtest/gtest.h>

namespace {

class OrvutilTwin : public testing::TestWithParam<TapeDriverTwinCase> {};

TEST_P(OrvutilTwin, OutputAndExitStatus)
{
    const TapeDriverTwinCase& c = GetParam();
    const DriveRig rig(c.state);
    const std::string device = "/dev/IBMtape0";
    std::vector<std::string> argv{ZULD_ORVUTIL_PATH, "-f", device};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult r = rig.run(argv, 1, device, {}, "orvtape");
    expectRun(r, c.orvutil.exitStatus, c.orvutil.out, c.orvutil.absent);
}

INSTANTIATE_TEST_SUITE_P(Twins, OrvutilTwin, testing::ValuesIn(tapeDriverTwinCases()),
                         [](const testing::TestParamInfo<TapeDriverTwinCase>& info) { return info.param.name; });

} // namespace
