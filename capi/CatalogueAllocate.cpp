/*
 * Sends the allocate and deallocate requests for a volume and returns the server's status. Both
 * refuse a null handle or volume name before a request is built.
 */
#include "Request.h"
#include "zuldCatalogue.h"

extern "C" int zuldAllocateVolume(ZULDHandle h, const char* volname, const char* pcl, const char* type)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (volname == nullptr)
        return ZULD_INVALID_PARAMETER;
    Request r("allocate");
    r.clause("volname", volname);
    // pcl takes precedence: type is ignored when both are given, and with neither the request
    // carries no match clause.
    if (pcl != nullptr) {
        r.append(" match[streq(Cartridge.\"CartridgePCL\" \"").appendQuotable(pcl).append("\")]");
    } else if (type != nullptr) {
        r.append(" match[streq(Cartridge.\"CartridgeType\" \"").appendQuotable(type).append("\")]");
    }
    return r.finish().sendAndWait(h);
}

extern "C" int zuldDeallocateVolume(ZULDHandle h, const char* name)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (name == nullptr)
        return ZULD_INVALID_PARAMETER;
    Request r("deallocate");
    r.clause("volname", name);
    return r.finish().sendAndWait(h);
}
