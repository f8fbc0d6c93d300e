// Ejecting a cartridge, and taking the eject back, by moving it into a slot
// group of its library.
#include "CatalogueInternal.h"
#include "MountLookups.h"
#include "Request.h"
#include "Utils.h"
#include "zuldMount.h"

namespace {

constexpr std::size_t kSlotGroupSize = 512;

// Where the cartridge goes: the first slot group of its library that the
// selection names, or 10 when the library has none.
int moveToFirstGroup(ZULDHandle h, const zuldCartridge& cart, const char* selection, zuldFailure* f)
{
    if (!Utils::isQuotable(cart.pcl))
        return ZULD_INVALID_PARAMETER;
    Request query("show");
    query.append(" report[SlotGroup.\"SlotGroupName\"] match[and(")
        .append(selection)
        .append("streq(SlotGroup.\"LibraryName\" \"")
        .appendQuotable(cart.library)
        .append("\"))]")
        .finish();
    const int rc = query.sendAndWait(h);
    if (rc != ZULD_OK)
        return rc;
    char group[kSlotGroupSize] = {};
    std::size_t len = sizeof group;
    copyFirstValue(h, group, &len);
    if (group[0] == '\0')
        return ZULD_NOT_FOUND;
    if (!Utils::isQuotable(group))
        return ZULD_INVALID_PARAMETER;
    return zuldMoveToSlotGroup(h, cart.pcl, group, f);
}

} // namespace

extern "C" int zuldEject(ZULDHandle h, const char* cartPCL, zuldFailure* f)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    zuldCartridge cart{};
    const int rc = lookupCartridge(h, cartPCL, &cart);
    if (rc != ZULD_OK)
        return rc;
    if (cart.library[0] == '\0')
        return ZULD_NOT_PLACED;
    return moveToFirstGroup(h, cart,
                            "or(streq(SlotGroup.\"Direction\" \"out\")streq(SlotGroup.\"Direction\" \"both\"))", f);
}

extern "C" int zuldCancelEject(ZULDHandle h, const char* cartPCL)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    zuldCartridge cart{};
    const int rc = lookupCartridge(h, cartPCL, &cart);
    if (rc != ZULD_OK)
        return rc;
    return moveToFirstGroup(h, cart, "streq(SlotGroup.\"Direction\" \"none\")streq(SlotGroup.\"Type\" \"ordinary\")",
                            nullptr);
}
