// Where a cartridge is, whether it can be reached, and its capacity page.
#include <strings.h>

#include <cstdio>
#include <string>

#include "CatalogueInternal.h"
#include "MountLookups.h"
#include "Request.h"
#include "ResponseParser.h"
#include "StatusInternal.h"
#include "Utils.h"
#include "zuldCatalogue.h"

namespace {

// Room for two records tells one cartridge from several.
constexpr long kUniqueProbe = 2;

// The buffer the first value of a slot or attribute answer is read into.
constexpr std::size_t kValueRoom = 512;

// Room for one slot or drive name. zuldGetPCLRegexPos copies up to this many bytes into its slot
// and drive outputs, so callers must supply buffers at least this large.
constexpr std::size_t kNameRoom = sizeof(zuldSlot{}.slotName);

// regex("<pattern>" Cartridge."CartridgePCL") as the show requests write it.
std::string cartridgeRegex(const std::string& pattern)
{
    return "regex(\"" + pattern + "\" Cartridge.\"CartridgePCL\")";
}

// show with one report reference of the cartridges the match selects; the
// first value of the answer into value (empty when the answer has none).
int showFirstValue(ZULDHandle h, const char* report, const std::string& match, char* value, int* parsed)
{
    // The return value covers the request only. How the parsing went is passed through parsed,
    // which may be null when the caller does not care about a cut value. value must have
    // kValueRoom bytes.
    Request r("show");
    r.append(" report[").append(report).append("] match[").append(match.c_str()).append("]");
    const int status = r.finish().sendAndWait(h);
    if (status != ZULD_OK)
        return status;
    std::size_t room = kValueRoom;
    const int rc = handleParser(h)->parseSingleStringResponse(value, &room);
    if (parsed != nullptr)
        *parsed = rc;
    return ZULD_OK;
}

// Upper or lower case makes no difference; other text, an empty value included, counts as false.
bool isTrue(const char* value)
{
    return strcasecmp(value, "true") == 0;
}

} // namespace

// Resolves the pattern to one cartridge, then looks for its slot, and for its drive only if the
// slot value is empty. On success one of slot and drive is filled and the other stays empty.
extern "C" int zuldGetPCLRegexPos(ZULDHandle h, const char* cartPCL, char* pcl, char* lib, char* slot, char* drive,
                                  zuldFailure*)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (cartPCL == nullptr)
        return ZULD_INVALID_PARAMETER;
    if (pcl == nullptr || lib == nullptr || slot == nullptr || drive == nullptr)
        return ZULD_INVALID_ARGUMENT;
    // Cleared before the remaining checks, so the outputs are valid empty strings on the error
    // returns that follow.
    pcl[0] = lib[0] = slot[0] = drive[0] = '\0';
    if (!Utils::isQuotable(cartPCL))
        return ZULD_INVALID_PARAMETER;

    zuldCartridge found[kUniqueProbe] = {};
    long n = kUniqueProbe;
    // Only the start is anchored and the text is used as a pattern as it stands, without
    // pclPrefixPattern. "A0" therefore matches A00001, and "A.*1" does too.
    const std::string lookup = cartridgeRegex(std::string("^") + cartPCL);
    const int status = zuldGetCartridges(h, 1, &n, found, lookup.c_str(), nullptr);
    if (status != ZULD_OK)
        return status;
    if (n >= kUniqueProbe)
        return ZULD_NOT_UNIQUE;
    copyText(pcl, sizeof found[0].pcl, found[0].pcl);
    copyText(lib, sizeof found[0].library, found[0].library);
    // The PCL from the answer is about to be written into two more match clauses, so it must pass
    // the same check as the caller's text.
    if (!Utils::isQuotable(pcl))
        return ZULD_INVALID_PARAMETER;

    char value[kValueRoom];
    int parsed = ZULD_OK;
    const std::string inSlot = std::string("streq(Cartridge.\"CartridgePCL\" \"") + pcl + "\")";
    const int shown = showFirstValue(h, R"(Slot."SlotName")", inSlot, value, &parsed);
    if (shown != ZULD_OK)
        return shown;
    // A cut slot name would name a different slot, so it is reported and not copied.
    if (parsed == ZULD_VALUE_TRUNCATED)
        return parsed;
    if (value[0] != '\0') {
        copyText(slot, kNameRoom, value);
        return ZULD_OK;
    }

    zuldDrive holder{};
    long m = 1;
    const std::string inDrive = std::string("streq(Drive.\"CartridgePCL\" \"") + pcl + "\")";
    const int drives = zuldGetDrives(h, 0, &m, &holder, inDrive.c_str(), nullptr);
    // Neither in a slot nor in a drive. pcl and lib are already filled at this point, so the
    // caller still learns which cartridge matched.
    if (drives == ZULD_NOT_FOUND)
        return ZULD_NOT_PLACED;
    if (drives != ZULD_OK)
        return drives;
    copyText(drive, kNameRoom, holder.name);
    return ZULD_OK;
}

// Looks for the cartridge up to three times, with a wider audit before each new look: attempt 1
// uses the catalogue as it is, attempt 2 follows a delta audit and attempt 3 a full one. Once the
// cartridge shows up, the place it is in is audited and its accessibility read. Both outputs start
// at 0, so they mean something only together with ZULD_OK.
extern "C" int zuldGetCartridgeStatus(ZULDHandle h, const char* cartPCL, int* inLibrary, int* accessible,
                                      zuldFailure* f)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (cartPCL == nullptr)
        return ZULD_INVALID_PARAMETER;
    if (inLibrary == nullptr || accessible == nullptr)
        return ZULD_INVALID_ARGUMENT;
    *accessible = 0;
    *inLibrary = 0;
    if (!Utils::isQuotable(cartPCL))
        return ZULD_INVALID_PARAMETER;

    // Two forms of the same prefix selection: lookup serves zuldGetCartridges, ofCartridge the
    // show requests.
    const std::string lookup = cartridgePrefixMatch(cartPCL);
    const std::string ofCartridge = cartridgeRegex(pclPrefixPattern(cartPCL) + ".*");
    zuldCartridge found[kUniqueProbe] = {};
    // Only the first lookup asks for two records: later ones, after an audit,
    // ask for as many as the first one found.
    long n = kUniqueProbe;
    int attempt = 1;
    // Ends after at most three rounds, because attempt only grows and the third round returns
    // whatever it finds. For a cartridge that never shows up the order is look, delta audit, look,
    // full audit, look, ZULD_NOT_FOUND.
    for (;;) {
        const int status = zuldGetCartridges(h, 1, &n, found, lookup.c_str(), nullptr);
        if (status != ZULD_OK)
            return status;
        if (n > 1)
            return ZULD_NOT_UNIQUE;
        const char* library = found[0].library;
        // No library is recorded, so there is nothing to audit; the answer is success with both
        // outputs at 0.
        if (library[0] == '\0')
            return ZULD_OK;

        char slotName[kValueRoom];
        const int shown = showFirstValue(h, R"(Slot."SlotName")", ofCartridge, slotName, nullptr);
        if (shown == ZULD_OK) {
            char value[kValueRoom];
            // An answer without a slot name means the cartridge is taken to be in a drive, so the
            // drives are audited and the drive's own attribute answers for accessibility.
            if (slotName[0] == '\0') {
                const int audited = zuldAudit(h, library, ZULD_AUDIT_DRIVES, nullptr, f);
                if (audited != ZULD_OK)
                    return audited;
                const int occupied = showFirstValue(h, R"(Drive."DriveLibraryOccupied")", ofCartridge, value, nullptr);
                if (occupied != ZULD_OK)
                    return occupied;
                *inLibrary = 1;
            } else {
                // The third look follows a full audit: the slot is fresh already.
                if (attempt < 3) {
                    const int audited = zuldAudit(h, library, ZULD_AUDIT_SLOT, slotName, f);
                    if (audited != ZULD_OK)
                        return audited;
                }
                *inLibrary = 1;
                const int reachable = showFirstValue(h, R"(Slot."SlotAccessible")", ofCartridge, value, nullptr);
                if (reachable != ZULD_OK)
                    return reachable;
            }
            *accessible = isTrue(value) ? 1 : 0;
            return ZULD_OK;
        }
        // Only "not found" is worth an audit and another look. Other errors, and a miss after the
        // full audit, go back to the caller.
        if (shown != ZULD_NOT_FOUND || attempt == 3)
            return shown;

        if (attempt == 1) {
            attempt = 2;
            // attempt is already 2 here, so a successful delta audit starts the second look, and a
            // miss there skips this block and goes straight to the full audit.
            const int delta = zuldAudit(h, library, ZULD_AUDIT_DELTA, nullptr, f);
            if (delta == ZULD_OK)
                continue;
            if (delta != ZULD_NOT_FOUND)
                return delta;
            // A delta audit that found nothing gives way to the full one at once.
        }
        attempt = 3;
        const int full = zuldAudit(h, library, ZULD_AUDIT_ALL, nullptr, f);
        if (full != ZULD_OK)
            return full;
    }
}

// Uses zuldGetPCLRegexPos to get the exact PCL, library and slot, then asks for the page by a
// report name built from them. The null check of cartPCL is left to that call.
extern "C" int zuldGetCartridgeTCED(ZULDHandle h, const char* cartPCL, pt_tced_page* tced, zuldFailure* f)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (tced == nullptr)
        return ZULD_INVALID_PARAMETER;
    char pcl[sizeof zuldCartridge{}.pcl];
    char lib[kNameRoom];
    char slot[kNameRoom];
    char drive[kNameRoom];
    const int placed = zuldGetPCLRegexPos(h, cartPCL, pcl, lib, slot, drive, f);
    if (placed != ZULD_OK)
        return placed;

    // PCL A00001 in slot 12 gives the report name PT_tced_pcl_A00001_slot_12. For a cartridge in a
    // drive slot is empty and the name ends in "_slot_".
    Request r("cpshow");
    r.append(" cptype[LM] cpreport[\"PT_tced_pcl_").appendQuotable(pcl).append("_slot_");
    r.appendQuotable(slot).append("\"] match [streq(Library.\"LibraryName\" \"");
    r.appendQuotable(lib).append("\")]").finish();
    const int status = r.sendAndWait(h);
    if (status != ZULD_OK) {
        copyFailure(h, r.taskId(), f);
        return status;
    }
    return handleParser(h)->parsePrivateTCEDResponse(tced);
}
