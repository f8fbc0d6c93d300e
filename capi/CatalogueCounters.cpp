/*
 * Counts catalogue objects by asking the server for a number instead of the records. The exported
 * functions differ only in the attribute they report on and pass through getNumObjects, which
 * builds the request, waits and parses the count. The match text is optional and comes from the
 * caller without its match[ ] brackets.
 */
#include "CatalogueInternal.h"
#include "Request.h"
#include "ResponseParser.h"

int getNumObjects(ZULDHandle h, const char* report, long* nobjs, const char* match, bool nolog)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (nobjs == nullptr)
        return ZULD_INVALID_COUNT;
    if (report == nullptr)
        return ZULD_INVALID_ARGUMENT;
    Request r("show", nolog);
    r.append(" reportmode[number] report[").append(report).append("]");
    // Without a match the clause is left out altogether, so the count is not narrowed down.
    if (match != nullptr)
        r.append(" match[").append(match).append("]");
    const int status = r.finish().sendAndWait(h);
    // A failed request returns before the count is parsed, so *nobjs keeps the caller's value.
    if (status != ZULD_OK)
        return status;
    *nobjs = handleParser(h)->parseNumberResponse();
    // A count of zero is reported as ZULD_NOT_FOUND, yet *nobjs has been set to 0. Callers for
    // whom "none" is a normal answer must accept both codes.
    return *nobjs == 0 ? ZULD_NOT_FOUND : ZULD_OK;
}

extern "C" int zuldGetNumCartridges(ZULDHandle h, long* n, const char* match)
{
    return getNumObjects(h, R"(Cartridge."CartridgePCL")", n, match, false);
}

extern "C" int zuldGetNumCartridgeGroups(ZULDHandle h, long* n, const char* match)
{
    return getNumObjects(h, R"(CartridgeGroup."CartridgeGroupId")", n, match, false);
}

extern "C" int zuldGetNumSlots(ZULDHandle h, long* n, const char* match)
{
    return getNumObjects(h, R"(Slot."SlotId")", n, match, false);
}

extern "C" int zuldGetNumSlotGroups(ZULDHandle h, long* n, const char* match)
{
    return getNumObjects(h, R"(SlotGroup."SlotGroupId")", n, match, false);
}

extern "C" int zuldGetNumDrives(ZULDHandle h, long* n, const char* match)
{
    return getNumObjects(h, R"(Drive."DriveName")", n, match, false);
}

extern "C" int zuldGetNumDriveManagers(ZULDHandle h, long* n, const char* match)
{
    return getNumObjects(h, R"(DM."DMName")", n, match, false);
}

extern "C" int zuldGetNumLibraries(ZULDHandle h, long* n, const char* match)
{
    return getNumObjects(h, R"(Library."LibraryName")", n, match, false);
}

extern "C" int zuldGetNumVolumes(ZULDHandle h, long* n, const char* match)
{
    return getNumObjects(h, R"(Volume."VolumeName")", n, match, false);
}
