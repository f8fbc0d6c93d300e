// The status of one slot, library, drive or mount, optionally after an
// audit of the element.
#include <string>

#include "MountLookups.h"
#include "Request.h"
#include "ResponseParser.h"
#include "StatusInternal.h"
#include "Utils.h"
#include "zuldCatalogue.h"

namespace {

// The first slot of the library that the second condition selects.
int showSlot(ZULDHandle h, const char* libName, const char* condition, const char* value, zuldSlot* slot)
{
    // For library L1 and slot S1 the selection reads and(streq(Slot."LibraryName" "L1")
    // streq(Slot."SlotName" "S1")). The condition is inserted as it stands, so callers pass fixed
    // attribute text there and leave names to the other two arguments.
    Request r("show");
    r.append(" report[Slot] number[first] match[and(streq(Slot.\"LibraryName\" \"");
    r.appendQuotable(libName).append("\") streq(").append(condition).append(" \"");
    r.appendQuotable(value).append("\"))]").finish();
    const int status = r.sendAndWait(h);
    if (status != ZULD_OK)
        return status;
    // A request can succeed without returning a slot; the count of parsed records tells that case
    // apart.
    return handleParser(h)->parseSlotResponse(slot, 1) == 0 ? ZULD_NOT_FOUND : ZULD_OK;
}

int lookupDriveByName(ZULDHandle h, const char* driveName, zuldDrive* drive)
{
    // The name is pasted between quotes below, so one that cannot be quoted has to be refused
    // before the match text is built.
    if (!Utils::isQuotable(driveName))
        return ZULD_INVALID_PARAMETER;
    const std::string match = std::string("streq(Drive.\"DriveName\" \"") + driveName + "\")";
    long n = 1;
    return zuldGetDrives(h, 1, &n, drive, match.c_str(), nullptr);
}

// One value of the physical mount of the drive into field (at most 191
// characters).
int showPhysicalMount(ZULDHandle h, const char* report, const char* drive, char* field)
{
    // Like the condition in showSlot, the report name is inserted unchecked and has to be a fixed
    // attribute name. The returned status is that of the request; the outcome of copying the value
    // is not part of it.
    Request r("show");
    r.append(" report[MOUNTPHYSICAL.\"").append(report).append("\"] number[first] ");
    r.append("match[streq(MountPhysical.\"DriveName\" \"").appendQuotable(drive).append("\")]");
    const int status = r.finish().sendAndWait(h);
    if (status != ZULD_OK)
        return status;
    // This is the size of the caller's field including the NUL, so each field passed in must hold
    // at least 192 bytes.
    std::size_t room = 192;
    handleParser(h)->parseSingleStringResponse(field, &room);
    return ZULD_OK;
}

} // namespace

// A failed audit does not stop the read: slot is still filled, and the audit's status is returned
// afterwards. If the read fails as well, its status wins, because slot then holds nothing to rely
// on.
extern "C" int zuldGetSlotStatus(ZULDHandle h, const char* libName, const char* slotName, zuldSlot* slot, int audit)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (libName == nullptr || slotName == nullptr || slot == nullptr)
        return ZULD_INVALID_PARAMETER;
    const int audited = audit != 0 ? zuldAudit(h, libName, ZULD_AUDIT_SLOT, slotName, nullptr) : ZULD_OK;
    const int shown = showSlot(h, libName, R"(Slot."SlotName")", slotName, slot);
    return shown != ZULD_OK ? shown : audited;
}

extern "C" int zuldGetSlotStatusVolume(ZULDHandle h, const char* libName, const char* volume, zuldSlot* slot, int audit)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (libName == nullptr || volume == nullptr || slot == nullptr)
        return ZULD_INVALID_PARAMETER;
    // The audit works on a slot name, while the caller knows just the volume, so the slot has to
    // be found first.
    const int found = showSlot(h, libName, R"(Volume."VolumeName")", volume, slot);
    if (found != ZULD_OK)
        return found;
    const std::string slotName = slot->slotName;
    const int audited = audit != 0 ? zuldAudit(h, libName, ZULD_AUDIT_SLOT, slotName.c_str(), nullptr) : ZULD_OK;
    // Asking by volume again, not by the slot just audited, shows where the volume is after the
    // audit, even if its recorded slot has changed.
    const int shown = showSlot(h, libName, R"(Volume."VolumeName")", volume, slot);
    return shown != ZULD_OK ? shown : audited;
}

extern "C" int zuldGetLibraryStatus(ZULDHandle h, const char* libName, zuldLibrary* lib, int audit, zuldFailure* f)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (libName == nullptr || lib == nullptr || !Utils::isQuotable(libName))
        return ZULD_INVALID_PARAMETER;
    // The audit's failure details go to f, and the library is read even when the audit fails, so
    // the caller can get both the record and the reason.
    const int audited = audit != 0 ? zuldAudit(h, libName, ZULD_AUDIT_LIBRARY, nullptr, f) : ZULD_OK;
    const std::string match = std::string("streq(Library.\"LibraryName\" \"") + libName + "\")";
    long n = 1;
    const int read = zuldGetLibraries(h, 1, &n, lib, match.c_str(), nullptr);
    return read != ZULD_OK ? read : audited;
}

// Unlike the slot and library functions, this one stops at a failed audit and returns its status.
// The record in drive is then the one read before the audit.
extern "C" int zuldGetDriveStatus(ZULDHandle h, const char* driveName, zuldDrive* drive, int audit)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (driveName == nullptr || drive == nullptr)
        return ZULD_INVALID_PARAMETER;
    if (audit != 0) {
        // This first read supplies the library name that the audit needs; the read at the end
        // replaces the record with the audited state.
        const int found = lookupDriveByName(h, driveName, drive);
        if (found != ZULD_OK)
            return found;
        const std::string library = drive->library;
        const int audited = zuldAudit(h, library.c_str(), ZULD_AUDIT_DRIVE, driveName, nullptr);
        if (audited != ZULD_OK)
            return audited;
    }
    return lookupDriveByName(h, driveName, drive);
}

extern "C" int zuldGetDriveStatusHandle(ZULDHandle h, const char* access, zuldDrive* drive, int audit)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (access == nullptr)
        return ZULD_INVALID_PARAMETER;
    zuldDriveManager dm{};
    // The null host leaves the search open to a drive manager on any host with this access handle.
    const int found = lookupDriveManager(h, access, nullptr, &dm);
    if (found != ZULD_OK)
        return found;
    // A null drive pointer is refused in there, after the lookup has already run.
    return zuldGetDriveStatus(h, dm.drive, drive, audit);
}

// Builds the record from three requests: the logical mount gives the drive, and the physical mount
// of that drive gives the home slot and then the library. If a later request fails, mount keeps
// what the earlier ones filled in, so its contents count only with ZULD_OK.
extern "C" int zuldGetMountStatus(ZULDHandle h, const char* accessHandle, zuldMount* mount)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (accessHandle == nullptr || mount == nullptr)
        return ZULD_INVALID_PARAMETER;
    Request r("show");
    r.append(" report[MOUNTLOGICAL.\"MOUNTLOGICALID\" MOUNTLOGICAL.\"DriveName\" ");
    r.append("MOUNTLOGICAL.\"MountLogicalHandle\" MOUNTLOGICAL.\"VolumeName\"] number[first] ");
    r.append("match[streq(MountLogical.\"MountLogicalHandle\" \"").appendQuotable(accessHandle);
    r.append("\")]").finish();
    const int status = r.sendAndWait(h);
    if (status != ZULD_OK)
        return status;
    // The parser belongs to the handle, so this response has to be read before showPhysicalMount
    // sends the next request on the same handle.
    if (handleParser(h)->parseMountResponse(mount, 1) == 0)
        return ZULD_NOT_FOUND;
    const std::string drive = mount->drive;
    const int home = showPhysicalMount(h, "SlotName", drive.c_str(), mount->homeSlot);
    if (home != ZULD_OK)
        return home;
    return showPhysicalMount(h, "LibraryName", drive.c_str(), mount->library);
}
