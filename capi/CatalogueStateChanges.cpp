/*
 * Changes catalogue state by setting one attribute on whatever objects a match selects. Most
 * functions just choose the object, the attribute and the value for setObjectAttribute; the last
 * one writes its own request because it takes a whole match expression and an order.
 */
#include <string>

#include "CatalogueInternal.h"
#include "Request.h"
#include "zuldStatus.h"

// A drive is selected by a regular expression over its name, so one call
// may change every drive whose name holds the text; libraries by name.

extern "C" int zuldEnableDrive(ZULDHandle h, const char* name)
{
    // The drive attribute is a negative one, so enabling writes "false"; the library attribute
    // "online" takes "true" for the same purpose.
    return setObjectAttribute(h, "regex", "drive", "drivename", name, "drivedisabled", "false");
}

extern "C" int zuldDisableDrive(ZULDHandle h, const char* name)
{
    return setObjectAttribute(h, "regex", "drive", "drivename", name, "drivedisabled", "true");
}

extern "C" int zuldEnableLibrary(ZULDHandle h, const char* name)
{
    return setObjectAttribute(h, "streq", "library", "libraryname", name, "online", "true");
}

extern "C" int zuldDisableLibrary(ZULDHandle h, const char* name)
{
    return setObjectAttribute(h, "streq", "library", "libraryname", name, "online", "false");
}

extern "C" int zuldMoveToCartridgeGroup(ZULDHandle h, const char* cartPCL, const char* group)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    // Checked here because pclPrefixPattern reads the first character of the PCL before
    // setObjectAttribute is called.
    if (cartPCL == nullptr || group == nullptr)
        return ZULD_INVALID_PARAMETER;
    return setObjectAttribute(h, "regex", "cartridge", "cartridgepcl", pclPrefixPattern(cartPCL).c_str(),
                              "cartridgegroupname", group);
}

extern "C" int zuldMoveToDriveGroup(ZULDHandle h, const char* match, const char* group)
{
    return setObjectAttribute(h, "regex", "drive", "drivename", match, "drivegroupname", group);
}

// match is a complete expression here, not a pattern for a name as in zuldMoveToDriveGroup.
// Without an order the clause is left out; there is no default.
extern "C" int zuldK48MoveToCartridgeGroup(ZULDHandle h, const char* group, const char* match, const char* order)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (group == nullptr || match == nullptr)
        return ZULD_INVALID_PARAMETER;
    Request r("attribute");
    r.append(" set[Cartridge.\"CartridgeGroupName\" \"").appendQuotable(group).append("\"]");
    r.append(" match[").append(match).append("]");
    if (order != nullptr)
        r.append(" order[").append(order).append("]");
    return r.finish().sendAndWait(h);
}
