// Scratching, deallocating and deleting volumes and cartridges.
#include <string>

#include "CatalogueInternal.h"
#include "MountLookups.h"
#include "Request.h"
#include "Utils.h"
#include "zuldMount.h"

namespace {

// A cartridge is known to the server as a slot entry, a partition and the
// cartridge itself; they go in this order, each as a task of its own.
constexpr const char* kCartridgeParts[] = {"Slot", "Partition", "Cartridge"};

// The erase goes out on what is left of the retry budget of the count
// before it, not on a fresh one.
int sendErase(ZULDHandle h, const char* type, const std::string& match)
{
    Request request("erase");
    request.append(" type[").append(type).append("] match[").append(match.c_str()).append("]");
    request.finish();
    const int sent = sendCommand(h, request.text(), request.size());
    if (sent != ZULD_OK)
        return sent;
    return getFinalResponse(h, request.taskId());
}

// What a scratch counts, erases and, with eject, deletes after the erase.
struct ScratchTarget {
    int (*count)(ZULDHandle, long*, const char*);
    const char* erase;
    const char* ejectErase;
    int (*remove)(ZULDHandle, const char*, int);
};

const ScratchTarget kVolumeScratch{zuldGetNumVolumes, "volume", "ejectvolume", zuldDeleteVolume};
const ScratchTarget kCartridgeScratch{zuldGetNumCartridges, "cartridge", "ejectcartridge", zuldDeleteCartridge};

// An erase of more than one object is refused before it is sent.
int scratch(ZULDHandle h, const ScratchTarget& target, const char* object, const std::string& match, int eject)
{
    long n = 0;
    const int rc = target.count(h, &n, match.c_str());
    if (rc != ZULD_OK)
        return rc;
    if (n > 1)
        return ZULD_ERASE_NOT_UNIQUE;
    const int erased = sendErase(h, eject != 0 ? target.ejectErase : target.erase, match);
    if (erased != ZULD_OK || eject == 0)
        return erased;
    return target.remove(h, object, 1);
}

} // namespace

extern "C" int zuldDeleteVolume(ZULDHandle h, const char* volume, int delcart)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (!Utils::isQuotable(volume))
        return ZULD_INVALID_PARAMETER;
    zuldVolume vol{};
    if (delcart != 0) {
        const int rc = lookupVolume(h, volume, &vol);
        if (rc != ZULD_OK)
            return rc;
        if (!Utils::isQuotable(vol.pcl))
            return ZULD_INVALID_PARAMETER;
    }
    const int rc = zuldDeallocateVolume(h, volume);
    if (rc != ZULD_OK || delcart == 0)
        return rc;
    return zuldDeleteCartridge(h, vol.pcl, 0);
}

extern "C" int zuldDeleteCartridge(ZULDHandle h, const char* cartPCL, int dealloc)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    zuldCartridge cart{};
    const int rc = lookupCartridge(h, cartPCL, &cart);
    if (rc != ZULD_OK)
        return rc;
    if (!Utils::isQuotable(cart.pcl))
        return ZULD_INVALID_PARAMETER;
    if (dealloc != 0) {
        zuldVolume vol{};
        if (lookupVolumeOnCartridge(h, cart.pcl, &vol) == ZULD_OK)
            zuldDeallocateVolume(h, vol.name);
    }
    int result = ZULD_OK;
    for (const char* part : kCartridgeParts) {
        Request request("delete");
        request.append(" type[")
            .append(part)
            .append("] match[streq(Cartridge.\"CartridgePCL\" \"")
            .appendQuotable(cart.pcl)
            .append("\")]")
            .finish();
        const int sent = request.send(h);
        if (sent != ZULD_OK)
            return sent;
        result = getFinalResponse(h, request.taskId());
    }
    return result;
}

extern "C" int zuldScratchVolume(ZULDHandle h, const char* volume, int eject)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (!Utils::isQuotable(volume))
        return ZULD_INVALID_PARAMETER;
    return scratch(h, kVolumeScratch, volume, volumeNameMatch(volume), eject);
}

extern "C" int zuldScratchCartridge(ZULDHandle h, const char* pcl, int eject)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (!Utils::isQuotable(pcl))
        return ZULD_INVALID_PARAMETER;
    return scratch(h, kCartridgeScratch, pcl, cartridgePrefixMatch(pcl), eject);
}
