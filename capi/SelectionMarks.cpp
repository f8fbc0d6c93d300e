// Cartridge selection marks: a marker text in the cartridges' UserAttribute1
// lets a caller pick one cartridge by its own rules and find it again.
#include <string>

#include "Request.h"
#include "StatusInternal.h"
#include "zuldCatalogue.h"

// Works in two requests: the first writes marker into one cartridge that satisfies match, with
// order deciding which, and the second reads that cartridge back by its marker. The record is
// cleared between the two, so a failed marking leaves *selectedCart as the caller had it.
extern "C" int zuldK48CartridgeSelection(ZULDHandle h, const char* marker, zuldCartridge* selectedCart,
                                         const char* match, const char* order)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (order == nullptr || match == nullptr || selectedCart == nullptr)
        return ZULD_INVALID_PARAMETER;
    if (marker == nullptr)
        return ZULD_NO_SELECTION_MARKER;
    Request r("attribute");
    r.append(" set[Cartridge.\"UserAttribute1\" \"").appendQuotable(marker).append("\"] match[");
    r.append(match).append("] order[").append(order).append("] number[1]").finish();
    const int marked = r.sendAndWait(h);
    if (marked != ZULD_OK)
        return marked;

    *selectedCart = zuldCartridge{};
    // The lookup knows the cartridge by its marker alone, so the marker has to be one that no
    // other cartridge carries.
    const std::string carrying = std::string("and(streq(Cartridge.\"UserAttribute1\" \"") + marker + "\"))";
    long n = 1;
    return zuldGetCartridges(h, 1, &n, selectedCart, carrying.c_str(), nullptr);
}

extern "C" int zuldK48ClearCartridgeSelection(ZULDHandle h, const char* marker)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (marker == nullptr)
        return ZULD_NO_SELECTION_MARKER;
    Request r("attribute");
    // There is no number clause here, so the reset to "0" covers every cartridge carrying the
    // marker.
    r.append(" set[Cartridge.\"UserAttribute1\" \"0\"] match [and(streq(Cartridge.\"UserAttribute1\" \"");
    r.appendQuotable(marker).append("\"))]").finish();
    return r.sendAndWait(h);
}
