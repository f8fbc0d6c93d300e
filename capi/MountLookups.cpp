/*
 * Finds single catalogue objects for the mount and eject functions by building a match expression
 * and passing it to the catalogue getters. Names are tested for quotability before they enter an
 * expression, because the quoting helper escapes nothing. Some lookups insist on a unique object,
 * while others ask for one record and do not notice further ones. The two copy functions at the
 * end work on the response the handle's parser holds, so they belong directly after the request
 * whose answer they read.
 */
#include "MountLookups.h"

#include "CatalogueInternal.h"
#include "ResponseParser.h"
#include "Utils.h"
#include "zuldMount.h"

namespace {

// Room for two records tells one object from several.
constexpr long kUniqueProbe = 2;

// A quote inside the value would end the string early and change the expression, hence the
// isQuotable test in the callers.
std::string quoted(const char* value)
{
    return std::string("\"") + value + "\"";
}

// The common signature of the catalogue getters, which lets lookupUnique serve cartridges and
// tasks alike.
template <typename Record>
using Getter = int (*)(ZULDHandle, long, long*, Record*, const char*, const char*);

// The count goes in as the room for two records and comes back as the number found: with five
// matches it exceeds 1 and the result is ZULD_NOT_UNIQUE. The caller's record is written on
// success alone.
template <typename Record>
int lookupUnique(ZULDHandle h, Getter<Record> get, const std::string& match, Record* record)
{
    Record found[kUniqueProbe] = {};
    long n = kUniqueProbe;
    const int rc = get(h, 1, &n, found, match.c_str(), nullptr);
    if (rc != ZULD_OK)
        return rc;
    if (n > 1)
        return ZULD_NOT_UNIQUE;
    *record = found[0];
    return ZULD_OK;
}

} // namespace

bool isQuotableOrAbsent(const char* text)
{
    return text == nullptr || Utils::isQuotable(text);
}

// Does not test the name itself; a caller has to do so first, as lookupVolume does.
std::string volumeNameMatch(const char* volume)
{
    return "streq(Volume.\"VolumeName\" " + quoted(volume) + ")";
}

// Uniqueness matters because zuldEject moves the cartridge found here: an ambiguous name must fail
// and not pick one of several.
int lookupCartridge(ZULDHandle h, const char* pcl, zuldCartridge* cart)
{
    if (!Utils::isQuotable(pcl))
        return ZULD_INVALID_PARAMETER;
    return lookupUnique(h, zuldGetCartridges, cartridgePrefixMatch(pcl), cart);
}

int lookupVolume(ZULDHandle h, const char* volume, zuldVolume* vol)
{
    if (!Utils::isQuotable(volume))
        return ZULD_INVALID_PARAMETER;
    long n = 1;
    return zuldGetVolumes(h, 1, &n, vol, volumeNameMatch(volume).c_str(), nullptr);
}

int lookupVolumeOnCartridge(ZULDHandle h, const char* pcl, zuldVolume* vol)
{
    if (!Utils::isQuotable(pcl))
        return ZULD_INVALID_PARAMETER;
    // The first condition joins each volume to its own cartridge; without it the cartridge name
    // would not restrict the volumes. Of several volumes on the cartridge, one is returned.
    const std::string match = "and(streq(Volume.\"CartridgeId\" Cartridge.\"CartridgeId\") "
                              "streq(Cartridge.\"CartridgePCL\" " +
                              quoted(pcl) + "))";
    long n = 1;
    return zuldGetVolumes(h, 1, &n, vol, match.c_str(), nullptr);
}

int lookupDriveManager(ZULDHandle h, const char* access, const char* where, zuldDriveManager* dm)
{
    if (!Utils::isQuotable(access) || !isQuotableOrAbsent(where))
        return ZULD_INVALID_PARAMETER;
    const std::string handle = "streq(DM.\"Handle\" " + quoted(access) + ")";
    // With host H and handle A this gives and(streq(DM."DMHost" "H")streq(DM."Handle" "A"));
    // without a host the handle condition stands alone.
    const std::string match =
        where == nullptr ? handle : "and(streq(DM.\"DMHost\" " + quoted(where) + ")" + handle + ")";
    long n = 1;
    return zuldGetDriveManagers(h, 1, &n, dm, match.c_str(), nullptr);
}

int lookupTaskOfClient(ZULDHandle h, const char* clientTaskId, zuldTask* task)
{
    if (!Utils::isQuotable(clientTaskId))
        return ZULD_INVALID_PARAMETER;
    return lookupUnique(h, zuldGetTasks, "streq(Task.\"ClientTaskId\" " + quoted(clientTaskId) + ")", task);
}

int lookupTaskOfDriveAndCartridge(ZULDHandle h, const char* drive, const char* pcl, zuldTask* task)
{
    if (!Utils::isQuotable(drive) || !Utils::isQuotable(pcl))
        return ZULD_INVALID_PARAMETER;
    const std::string match = "and(streq(Task.\"theTaskDriveName\" " + quoted(drive) +
                              ")streq(Task.\"theTaskCartridgePCL\" " + quoted(pcl) + "))";
    long n = 1;
    return zuldGetTasks(h, 1, &n, task, match.c_str(), nullptr);
}

// Zero also stands for names that cannot be quoted and for a failed request, so it does not prove
// that nothing is mounted.
long countPhysicalMounts(ZULDHandle h, const char* drive, const char* pcl)
{
    if (!Utils::isQuotable(drive) || !Utils::isQuotable(pcl))
        return 0;
    const std::string match = "and(streq(MountPhysical.\"DriveName\" " + quoted(drive) +
                              ")streq(MountPhysical.\"CartridgePCL\" " + quoted(pcl) + "))";
    long n = 0;
    if (getNumObjects(h, "MountPhysical.\"MountPhysicalId\"", &n, match.c_str(), false) != ZULD_OK) {
        return 0;
    }
    return n;
}

// A length of zero asks for the size: the value is tried against a one-byte scratch buffer, and if
// it does not fit, the length the parser reports goes to the caller. An empty value fits, so the
// length stays zero. The buffer pointer must be non-null even then.
void copyFirstValue(ZULDHandle h, char* buf, std::size_t* len)
{
    if (buf == nullptr || len == nullptr)
        return;
    if (*len > 0) {
        handleParser(h)->parseSingleStringResponse(buf, len);
        return;
    }
    char scratch[1];
    std::size_t room = sizeof scratch;
    if (handleParser(h)->parseSingleStringResponse(scratch, &room) == ZULD_VALUE_TRUNCATED) {
        *len = room;
    }
}

void copyFailure(ZULDHandle h, const char* tid, zuldFailure* f)
{
    ResponseParser* parser = handleParser(h);
    // The task id is compared so that an error belonging to another task is not reported as this
    // one's. When a test fails, f keeps its contents.
    if (f == nullptr || parser->getType() != responsetype::TYPE_ERROR || parser->getTaskId() != tid) {
        return;
    }
    parser->parseErrorResponse(f);
}
