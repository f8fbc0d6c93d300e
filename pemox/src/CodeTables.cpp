/*
 * Translates numbers into trace and log texts and maps error-recovery actions to event codes. The
 * functions are independent and keep no state, and each gives a defined result for values outside
 * its table or range.
 */
#include "CodeTables.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* UNDEFINED = "Undefined completion code.";

// Consulted only after the system's own list, so the system's text wins where both know a number.
struct ErrnoFallback {
    int value;
    const char* text;
};

constexpr ErrnoFallback ERRNO_FALLBACKS[] = {
    {110, "Connection timed out"},
    {104, "Connection reset"},
    {111, "Connection refused"},
    {113, "No route to host"},
};

constexpr int ERA_FIRST = 0x60;
constexpr int ERA_EVENT_LAST = 40;
constexpr int ERA_EVENT_OTHER = 41;

} // namespace

// The position is the completion code, so the undefined entries from 19 to 31 must stay to keep
// "QOTR is not configured" at 32. Surplus entries fail to compile, but missing ones would silently
// leave null pointers at the end.
const char* const CompletionCodeTexts[COMPLETION_CODE_COUNT] = {
    "Complete - No error.",
    "Complete - Vision not operational.",
    "Complete - VOLSER not readable.",
    "Complete - Category assign. not changed.",
    "Cancelled - Program request.",
    "Cancelled - Order sequence.",
    "Cancelled - Manual mode.",
    "Failed - Hardware.",
    "Failed - Vision not operational.",
    "Failed - VOLSER not readable.",
    "Failed - Volume inaccessible.",
    "Failed - Volume misplaced.",
    "Failed - Category empty.",
    "Failed - Volume manually ejected.",
    "Failed - Volume no longer in inventory.",
    "Failed - Device no longer available.",
    "Failed - Unrecoverable Load Failure.",
    "Failed - Damaged Cartridge Ejected.",
    "Demount Complete Signaled Before Execution.",
    UNDEFINED, // 19
    UNDEFINED,
    UNDEFINED,
    UNDEFINED,
    UNDEFINED,
    UNDEFINED,
    UNDEFINED,
    UNDEFINED,
    UNDEFINED,
    UNDEFINED,
    UNDEFINED,
    UNDEFINED,
    UNDEFINED, // 31
    "Error - QOTR is not configured.",
    "Error - Device is not command-port QOTR.",
    "Error - Device is not configured.",
    "Error - Device is not in library.",
    "Error - Not enough memory.",
    "Error - Device is in use.",
    "Error - I/O failed.",
    "Error - Device is invalid.",
    "Error - Device is not notification-port QOTR. ",
    "Error - Invalid sub command parameter.",
    "Error - No library device is configured.",
    "Error - Internal error.",
    "Error - Invalid cancel type.",
    "Error - Not an QOTR device.",
    "Error - Library is Offline to Host.",
    "Error - Volume is still loaded in drive.",
    UNDEFINED, // 48: a command that timed out
};

std::string CompletionCodeText(int code)
{
    char text[96];
    // Code 7 gives "cc - 7 Failed - Hardware.". A gap such as 20 keeps its number in the text,
    // while -1 or 49 gives the text without a number.
    if (code >= 0 && code < COMPLETION_CODE_COUNT) {
        std::snprintf(text, sizeof text, "cc - %d %s", code, CompletionCodeTexts[code]);
    } else {
        std::snprintf(text, sizeof text, "cc - %s", "Undefined Completion Code");
    }
    return text;
}

std::string ErrnoText(int value)
{
    // strerrordesc_np knows exactly the values the system has a text for;
    // strerror would make up "Unknown error %d" for the others.
    const char* known = strerrordesc_np(value);
    if (known != nullptr) {
        return known;
    }
    for (const auto& fallback : ERRNO_FALLBACKS) {
        if (fallback.value == value) {
            return fallback.text;
        }
    }
    // Reached only when neither list has the value: 9999 becomes "Error 9999".
    char text[32];
    std::snprintf(text, sizeof text, "Error %d", value);
    return text;
}

int EraEventCode(int era)
{
    // Only the low byte counts, and the signed result lets values below 0x60 go negative. 0x60
    // gives 0 and 0x88 gives 40, while 0x5F gives -1 and 0x89 gives 41, both of which end as 41.
    const int code = (era & 0xFF) - ERA_FIRST;
    return code >= 0 && code <= ERA_EVENT_LAST ? code : ERA_EVENT_OTHER;
}
