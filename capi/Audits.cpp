// Inventory audits of a library and of the slot or drive that holds a
// cartridge.
#include <cstring>
#include <string>

#include "CatalogueInternal.h"
#include "MountLookups.h"
#include "Request.h"
#include "StatusInternal.h"
#include "Utils.h"
#include "zuldCatalogue.h"

namespace {

// Room for two records tells one cartridge from several.
constexpr long kUniqueProbe = 2;

// Adds the quotes and nothing else. The value is not checked here, so callers run
// Utils::isQuotable first, as lookupSlot and lookupDrive do.
std::string quoted(const char* value)
{
    return std::string("\"") + value + "\"";
}

// The one cartridge whose PCL begins with cartPCL. A lookup that failed
// reports its own failure, not the ambiguity its untouched count suggests.
int lookupAuditedCartridge(ZULDHandle h, const char* cartPCL, zuldCartridge* cart)
{
    if (!Utils::isQuotable(cartPCL))
        return ZULD_INVALID_PARAMETER;
    // The prefix pattern is followed by ".*", so whatever comes after cartPCL in a PCL is
    // accepted.
    const std::string match = "regex(\"" + pclPrefixPattern(cartPCL) + ".*\" Cartridge.\"CartridgePCL\")";
    zuldCartridge found[kUniqueProbe] = {};
    long n = kUniqueProbe;
    const int status = zuldGetCartridges(h, 1, &n, found, match.c_str(), nullptr);
    if (status != ZULD_OK)
        return status;
    // If cartPCL is "A0" and both A00001 and A00002 exist, n comes back as 2 and the call is
    // refused; further matches need no counting. cart is written only after this test, so a caller
    // does not receive one of several candidates.
    if (n >= kUniqueProbe)
        return ZULD_NOT_UNIQUE;
    *cart = found[0];
    return ZULD_OK;
}

// The element that the match names, one record; its key must be quotable
// because it may come from an earlier answer.
int lookupSlot(ZULDHandle h, const char* attribute, const char* value, zuldSlot* slot)
{
    if (!Utils::isQuotable(value))
        return ZULD_INVALID_PARAMETER;
    // Attribute "SlotName" with value "12" gives streq(Slot."SlotName" "12"). Only the value is
    // checked, because the callers pass attribute as a literal.
    const std::string match = std::string("streq(Slot.\"") + attribute + "\" " + quoted(value) + ")";
    long n = 1;
    return zuldGetSlots(h, 0, &n, slot, match.c_str(), nullptr);
}

// Drive counterpart of lookupSlot, with the same check and a limit of one record, which is all the
// room the drive pointer offers. Callers treat ZULD_NOT_FOUND as an ordinary answer, not as an
// error.
int lookupDrive(ZULDHandle h, const char* attribute, const char* value, zuldDrive* drive)
{
    if (!Utils::isQuotable(value))
        return ZULD_INVALID_PARAMETER;
    const std::string match = std::string("streq(Drive.\"") + attribute + "\" " + quoted(value) + ")";
    long n = 1;
    return zuldGetDrives(h, 0, &n, drive, match.c_str(), nullptr);
}

// Compares the whole PCL, not a prefix. An element that is now empty or holds another cartridge
// gives false, which the callers turn into ZULD_WHERE_MOVED.
bool holds(const char* elementPCL, const zuldCartridge& cart)
{
    return std::strcmp(elementPCL, cart.pcl) == 0;
}

} // namespace

// Builds one cpscan request from a library match and at most one selector chosen by what, then
// waits for the answer. Failure details go into f only when the request itself fails; a parameter
// refused up front leaves f as it was.
int zuldAudit_(ZULDHandle h, const char* libName, int what, const char* spec, zuldFailure* f, bool nolog)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (libName == nullptr || what == 0)
        return ZULD_INVALID_PARAMETER;
    // The codes from ZULD_AUDIT_DRIVE to ZULD_AUDIT_CARTRIDGE are tested as one numeric range
    // because cases below append spec. A new selector that reads spec must get a code inside this
    // range or a null test of its own.
    if (what >= ZULD_AUDIT_DRIVE && what <= ZULD_AUDIT_CARTRIDGE && spec == nullptr)
        return ZULD_INVALID_PARAMETER;
    Request r("cpscan", nolog);
    r.append(" match[streq(Library.\"LibraryName\" \"").appendQuotable(libName).append("\")] ");
    switch (what) {
    case ZULD_AUDIT_ALL:
        r.append("all");
        break;
    case ZULD_AUDIT_DRIVES:
        r.append("drive");
        break;
    case ZULD_AUDIT_DRIVE:
        r.append("drive[\"").appendQuotable(spec).append("\"]");
        break;
    case ZULD_AUDIT_SLOTGROUP:
        r.append("slotgroup[\"").appendQuotable(spec).append("\"]");
        break;
    case ZULD_AUDIT_SLOT:
        // A single slot is written as a range with equal ends: spec "12" gives
        // fromslot["12"]toslot["12"].
        r.append("fromslot[\"").appendQuotable(spec).append("\"]toslot[\"").appendQuotable(spec);
        r.append("\"]");
        break;
    case ZULD_AUDIT_FROMSLOT:
        r.append("fromslot[\"").appendQuotable(spec).append("\"]toslot[\"0\"]");
        break;
    case ZULD_AUDIT_CARTRIDGE:
        r.append("cartridge[\"").appendQuotable(spec).append("\"]");
        break;
    case ZULD_AUDIT_DELTA:
        r.append("delta");
        break;
    // Codes without a case of their own end here as well, so a new selector needs its case or it
    // scans the whole library.
    default:
        // The whole library, as ZULD_AUDIT_LIBRARY: no selector at all.
        break;
    }
    const int status = r.finish().sendAndWait(h);
    if (status != ZULD_OK)
        copyFailure(h, r.taskId(), f);
    return status;
}

extern "C" int zuldAudit(ZULDHandle h, const char* libName, int what, const char* spec, zuldFailure* f)
{
    return zuldAudit_(h, libName, what, spec, f, false);
}

// Audits first and reads the slot afterwards, so the record shows the state after the scan.
// failure is handed to the audit only; an error of the status query shows in the return code
// alone.
extern "C" int zuldAuditSlot(ZULDHandle h, const char* libraryName, const char* slotName, zuldSlot* slot,
                             zuldFailure* failure)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    // Refused before the audit, which would otherwise run for nothing.
    if (slot == nullptr)
        return ZULD_INVALID_PARAMETER;
    const int audited = zuldAudit(h, libraryName, ZULD_AUDIT_FROMSLOT, slotName, failure);
    if (audited != ZULD_OK)
        return audited;
    return zuldGetSlotStatus(h, libraryName, slotName, slot, 0);
}

// Finds the cartridge's recorded place, audits just that slot or drive, then reads the same
// element again to see whether the cartridge is still there. where stays ZULD_WHERE_NONE until
// that second read succeeds.
extern "C" int zuldAuditCartridge(ZULDHandle h, const char* cartPCL, zuldCartridge* cart, zuldSlot* slot,
                                  zuldDrive* drive, int* where, zuldFailure* f)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (cartPCL == nullptr)
        return ZULD_INVALID_PARAMETER;
    if (where == nullptr || cart == nullptr || slot == nullptr || drive == nullptr)
        return ZULD_INVALID_ARGUMENT;
    *where = ZULD_WHERE_NONE;
    const int found = lookupAuditedCartridge(h, cartPCL, cart);
    if (found != ZULD_OK)
        return found;
    // A cartridge recorded in no library leaves nothing to scan. That is a success with where at
    // ZULD_WHERE_NONE.
    if (cart->library[0] == '\0')
        return ZULD_OK;

    const int inSlot = lookupSlot(h, "CartridgePCL", cart->pcl, slot);
    if (inSlot == ZULD_OK) {
        // The name is copied because the reread writes into the same slot record that holds it.
        const std::string slotName = slot->slotName;
        zuldAudit(h, cart->library, ZULD_AUDIT_SLOT, slotName.c_str(), f);
        // The reread goes by slot name, since a match on the PCL would find nothing once the
        // cartridge has left. If slot 12 was recorded with A00001 and now shows A00002, the lookup
        // still succeeds and where becomes ZULD_WHERE_MOVED.
        const int reread = lookupSlot(h, "SlotName", slotName.c_str(), slot);
        if (reread == ZULD_OK)
            *where = holds(slot->cartridgePCL, *cart) ? ZULD_WHERE_SLOT : ZULD_WHERE_MOVED;
        return reread;
    }
    // Only "not found" leads on to the drives; another error says nothing about where the
    // cartridge is.
    if (inSlot != ZULD_NOT_FOUND)
        return inSlot;

    const int inDrive = lookupDrive(h, "CartridgePCL", cart->pcl, drive);
    if (inDrive == ZULD_NOT_FOUND)
        return ZULD_OK;
    if (inDrive != ZULD_OK)
        return inDrive;
    // Same pattern as for the slot: keep the name, scan the one drive, then look it up by name.
    const std::string driveName = drive->name;
    zuldAudit(h, cart->library, ZULD_AUDIT_DRIVE, driveName.c_str(), f);
    const int reread = lookupDrive(h, "DriveName", driveName.c_str(), drive);
    if (reread == ZULD_OK)
        *where = holds(drive->pcl, *cart) ? ZULD_WHERE_DRIVE : ZULD_WHERE_MOVED;
    return reread;
}

// Unlike zuldAuditCartridge, takes the library from the caller and lets the server scan for the
// cartridge by its PCL, so a cartridge with no recorded library can be audited too. A failed scan
// ends the call before the lookups.
extern "C" int zuldAuditCartridgeLibrary(ZULDHandle h, const char* cartPCL, const char* library, zuldCartridge* cart,
                                         zuldSlot* slot, zuldDrive* drive, int* where, zuldFailure* f)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (cartPCL == nullptr || library == nullptr)
        return ZULD_INVALID_PARAMETER;
    if (where == nullptr || cart == nullptr || slot == nullptr || drive == nullptr)
        return ZULD_INVALID_ARGUMENT;
    *where = ZULD_WHERE_NONE;
    const int found = lookupAuditedCartridge(h, cartPCL, cart);
    if (found != ZULD_OK)
        return found;
    const int audited = zuldAudit(h, library, ZULD_AUDIT_CARTRIDGE, cart->pcl, f);
    if (audited != ZULD_OK)
        return audited;

    // The scan has already run, so one lookup by PCL gives the current place and no reread by name
    // is needed.
    const int inSlot = lookupSlot(h, "CartridgePCL", cart->pcl, slot);
    if (inSlot == ZULD_OK) {
        *where = ZULD_WHERE_SLOT;
        return ZULD_OK;
    }
    if (inSlot != ZULD_NOT_FOUND)
        return inSlot;
    const int inDrive = lookupDrive(h, "CartridgePCL", cart->pcl, drive);
    if (inDrive == ZULD_OK) {
        *where = ZULD_WHERE_DRIVE;
        return ZULD_OK;
    }
    if (inDrive == ZULD_NOT_FOUND)
        return ZULD_OK;
    *where = ZULD_WHERE_MOVED;
    return inDrive;
}
