/*
 * Finds the builder for a command's op and lets it fill the command's frame. Queries go straight
 * to BuildPrsd, and the other ops are looked up in a constant table.
 */
#include "RequestFrames.h"

#include "ControlMessageBuilders.h"
#include "PlfOrderBuilders.h"
#include "ZmfBuilders.h"
#include "orvatl.h"

#include <cerrno>

namespace {

using Builder = void (*)(DaemonState&, Library&, UserCommand&);

struct FrameBuilder {
    unsigned op;
    Builder build;
};

// A new op needs its row here, or BuildRequestFrame answers ENOSYS. The first row with a matching
// op is used, so an op belongs here once.
constexpr FrameBuilder BUILDERS[] = {
    {ORV_OP_MOUNT, BuildMount},
    {ORV_OP_DEMOUNT, BuildDemount},
    {ORV_OP_SET_VOLUME_CAT, BuildLsvc},
    {ORV_OP_CANCEL, BuildCancel},
    {ORV_OP_AUDIT, BuildAudit},
    {ORV_OP_SET_DEVICE_CAT, BuildLsdc},
    {ORV_OP_RELEASE_CAT, BuildReleaseCategory},
    {ORV_OP_RESERVE_CAT, BuildReserveCategory},
    {ORV_OP_SET_CAT_ATTR, BuildSetCategoryAttr},
    {ORV_OP_QUERY_MESSAGE, BuildQueryMid},
    {ORV_OP_LSVA, BuildLsva},
    {ORV_OP_LAVI, BuildLavi},
    {ORV_OP_BCMD, BuildBcmd},
    {ORV_OP_BINTR, BuildBintr},
    {ORV_OP_BLOG, BuildBlog},
    {ORV_OP_BDONE, BuildBdone},
    {ORV_OP_BRESPONSE, BuildBresponse},
    {ORV_OP_BCMD_AA, BuildBcmdAa},
    {ORV_OP_BCMD_AC, BuildBcmdAc},
    {ORV_OP_BCMD_AE, BuildBcmdAe},
};

} // namespace

int BuildRequestFrame(DaemonState& state, Library& library, UserCommand& command)
{
    // Kept out of the table because BuildPrsd can refuse and returns a result, while a Builder
    // returns nothing.
    if (command.op == ORV_OP_QUERY) {
        return BuildPrsd(state, library, command);
    }
    for (const FrameBuilder& builder : BUILDERS) {
        if (builder.op == command.op) {
            builder.build(state, library, command);
            return 0;
        }
    }
    return ENOSYS;
}
