// Attention summaries of a library and the quiet health audit. These run
// periodically, so their requests carry quiet task ids.
#include <climits>
#include <string>

#include "CatalogueInternal.h"
#include "StatusInternal.h"
#include "Utils.h"
#include "zuldCatalogue.h"

namespace {

// Audits the library, reads its record and takes over the failure the
// library reports; the status is that of the audit.
int libraryAttention(ZULDHandle h, const char* libName, int* libAttention, zuldLibrary* lib, zuldFailure* f)
{
    const int audited = zuldAudit_(h, libName, ZULD_AUDIT_LIBRARY, nullptr, f, true);
    if (audited != ZULD_OK)
        *libAttention = 1;

    const std::string match = std::string("streq(Library.\"LibraryName\" \"") + libName + "\")";
    long n = 1;
    const int read = zuldGetLibraries_(h, 1, &n, lib, match.c_str(), nullptr, true);
    if (read != ZULD_OK)
        return read;
    if (lib->needsAttention != 0)
        *libAttention = 1;
    if (f != nullptr && lib->lastFailure.fi != 0) {
        *libAttention = 1;
        *f = lib->lastFailure;
        // Reported once: the next summary shows only a failure that is new.
        zuldSetLibraryAttribute(h, libName, "LibraryFailure", "");
    }
    return audited;
}

} // namespace

extern "C" int zuldGetVorneStatus(ZULDHandle h, const char* libName, int* libAttention, int* cartAttention,
                                  int* monitorAttention, zuldLibrary* lib, zuldFailure* f)
{
    for (int* flag : {libAttention, cartAttention, monitorAttention})
        if (flag != nullptr)
            *flag = 0;
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (libAttention == nullptr || cartAttention == nullptr || monitorAttention == nullptr)
        return ZULD_INVALID_PARAMETER;
    if (libName == nullptr || lib == nullptr || !Utils::isQuotable(libName))
        return ZULD_INVALID_PARAMETER;

    // A monitor that had to be started needed attention, even though it runs
    // now.
    bool wasRunning = false;
    if (checkLibMonitor(1, &wasRunning) != ZULD_LIBMON_RUNNING || !wasRunning)
        *monitorAttention = 1;

    long waiting = 0;
    const int counted = getNumObjects(h, R"(Cartridge."CartridgePCL")", &waiting,
                                      R"(streq(Cartridge."CartridgeGroupName" "WAIT"))", true);
    if (counted != ZULD_OK && counted != ZULD_NOT_FOUND)
        return counted;
    if (waiting > 0)
        *cartAttention = waiting > INT_MAX ? INT_MAX : static_cast<int>(waiting);

    return libraryAttention(h, libName, libAttention, lib, f);
}

extern "C" int zuldGetPTStatus(ZULDHandle h, const char* libName, int* libAttention, zuldLibrary* lib, zuldFailure* f)
{
    if (libAttention != nullptr)
        *libAttention = 0;
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (libAttention == nullptr)
        return ZULD_INVALID_PARAMETER;
    if (libName == nullptr || lib == nullptr || !Utils::isQuotable(libName))
        return ZULD_INVALID_PARAMETER;
    return libraryAttention(h, libName, libAttention, lib, f);
}

extern "C" int zuldHealthCheck(ZULDHandle h, const char* libName)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (libName == nullptr)
        return ZULD_INVALID_PARAMETER;
    const int audited = zuldAudit_(h, libName, ZULD_AUDIT_LIBRARY, nullptr, nullptr, true);
    return audited == ZULD_OK ? ZULD_HEALTH_AUDIT_OK : audited;
}
