/*
 * Turns numeric codes into the watcher's fixed wording by indexing constant tables, so a row's
 * place in its table is its meaning. Each lookup checks its argument against the table's bounds
 * first; a value outside gets the last row, an empty string or null, depending on the function.
 * The returned pointers refer to string literals, which live as long as the program and must not
 * be freed.
 */
#include "EventTexts.h"

namespace {

constexpr std::size_t COMPLETION_ROWS = 50;
constexpr const char* UNDEFINED = "Undefined completion code.";

// Rows 19 to 31 are fillers that keep the texts of codes 32 to 48 at their own index; dropping one
// would shift every later text by one code. The declared size rejects surplus rows at compile
// time, but a missing row would leave a null pointer in the last place, the very one used for
// unknown codes.
const char* const COMPLETION_TEXTS[COMPLETION_ROWS] = {
    "Complete - No error.",
    "Complete - Vision not operational.",
    "Complete - VOLSER not readable.",
    "Complete - Category assign. not changed.",
    "Cancelled - Program request.",
    "Cancelled - Order sequence. ",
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
    "Failed - Unable to load cartridge",
    "Failed - Cartridge damaged unable to load",
    "Demount Complete Signaled before execution",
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
    "Error QOTR is not configured.",
    "Error Device is not command-port QOTR.",
    "Error Device is not configured.",
    "Error Device is not in library.",
    "Error Not enough memory.",
    "Error Device is in use.",
    "Error I/O failed.",
    "Error Device is invalid.",
    "Error Device is not notification-port QOTR.",
    "Error Invalid sub command parameter.",
    "Error No library device is configured.",
    "Error Internal error.",
    "Error Invalid cancel type.",
    "Error Not an QOTR device.",
    "Error Library is Offline to Host.",
    "Error Volume is still loaded in drive.",
    "Error Command timed out.",
    UNDEFINED, // any other value
};

// Ordered by bit number, lowest first, so bit 9 (1 << 9 = 0x0200) finds "Offline ". The trailing
// blank is part of each text and reaches the output, which the tests compare byte for byte.
const char* const OPERATIONAL_STATES[16] = {
    "Undefined state ",                        // 0x0001
    "Library Manager Switchover In Progress ", // 0x0002
    "Managed Manual Mode Operational State ",  // 0x0004
    "Environmental Alert -- smoke detected ",  // 0x0008
    "Dual Write Disabled ",                    // 0x0010
    "Out of Cleaner Volumes ",                 // 0x0020
    "All Storage Cells Full ",                 // 0x0040
    "Library Manager Check 1 Condition ",      // 0x0080
    "Intervention Required ",                  // 0x0100
    "Offline ",                                // 0x0200
    "Vision system Non-Operational ",          // 0x0400
    "Safety Enclose Interlock Open ",          // 0x0800
    "Degraded Operation ",                     // 0x1000
    "Manual Mode Operational State ",          // 0x2000
    "Paused Operational State ",               // 0x4000
    "Automated Operational State ",            // 0x8000
};

// One past the last code with a row: code 40 still finds its text, code 41 gets null. It also
// sizes the table, so a new row needs a new value here.
constexpr std::uint32_t SIMPLE_EVENTS = 41;

// Null where the code has no line of its own.
const char* const SIMPLE_EVENT_TEXTS[SIMPLE_EVENTS] = {
    "Library Attachement facility Equipment Check.\n",
    "Undefined.\n",
    "Library Manager Offline to Subsystem.\n",
    "Control Unit and Library Manager Incompatible.\n",
    "Library VOLSER in Use.\n",
    "Library VOLSER Reserved.\n",
    "Library VOLSER Not in Library.\n",
    "Library Category Empty.\n",
    "Library Order Sequence Check.\n",
    "Library Output Stations Full.\n",
    "Undefined.\n", // 10
    "Library VOLSER Misplaced.\n",
    "Library Misplaced Volume Found.\n",
    "Library Drive Not Unloaded.\n",
    "Library Inaccessible Volume Restored.\n",
    "Library Vision Failure.\n",
    "Library Manager Equipment check.\n",
    "Library Equipment Check.\n",
    "Library Not capable - Manul Mode.\n",
    "Library Intervention Required.\n",
    "Library Information Data.\n", // 20
    "Library VOLSER Inaccessible.\n",
    "Library All Cells Full.\n",
    "Library Duplicate VOLSER Ejected.\n",
    "Library Duplicate VOLSER Left In Input Station.\n",
    "Library Unreadable or Invalid VOLSER Left In Input Station.\n",
    "Library Statistics.\n",
    "Library Volume Manually Ejected.\n",
    "Library Out of Cleaner Volumes.\n",
    "Undefined.\n",
    "Undefined.\n", // 30
    "Library Category In Use.\n",
    "Library Unexpected Volume Ejected.\n",
    "Library I/O Station Door Open.\n",
    "Library Manager Program Exception.\n",
    "Library Drive Exception.\n",
    "Library Drive Failure.\n",
    "Library Environment Alert.\n",
    "Library All Categories Reserved.\n",
    "Duplicate Volume add Requested.\n",
    "Damaged Cartridge Ejected.\n", // 40
};

// A row's index selects the 16-bit value it labels: the tests place counter i at reply position 30
// + 2 * i, so "mounts/hour", row 12, belongs to position 54. Swapping two rows would mislabel
// values without any error. The longest labels have 20 characters, which leaves one dot in the
// 21-character column the tests expect.
const char* const STATISTICS_LABELS[STATISTICS_COUNTERS] = {
    "drives",
    "mounted drives",
    "max mounted drives",
    "min mounted drives",
    "avg mounted drives",
    "max mounted time",
    "min mounted time",
    "avg mounted time",
    "pending mounts",
    "max pending mounts",
    "min pending mounts",
    "avg pending mounts",
    "mounts/hour",
    "index mounts/hour",
    "pre-mounts/hour",
    "max mount time",
    "min mount time",
    "avg mount time",
    "pending demounts",
    "max pending demounts",
    "min pending demounts",
    "avg pending demounts",
    "demounts/hour",
    "index demounts/hour",
    "post-demounts/hour",
    "max demount time",
    "min demount time",
    "avg demount time",
    "pending ejects",
    "max pending ejects",
    "min pending ejects",
    "avg pending ejects",
    "ejects/hour",
    "max eject time",
    "min eject time",
    "avg eject time",
    "pending audits",
    "max pending audits",
    "min pending audits",
    "avg pending audits",
    "audits/hour",
    "max audit time",
    "min audit time",
    "avg audit time",
    "input stores/hour",
};

} // namespace

const char* completion_code_text(std::uint32_t code)
{
    // Code 48 reads its own row, while 49, 60 and 0xFFFFFFFF all end at row 49. The parameter is
    // unsigned, so no lower bound is needed.
    return COMPLETION_TEXTS[code < COMPLETION_ROWS ? code : COMPLETION_ROWS - 1];
}

const char* OperationalStateName(int bit)
{
    // The bit number is signed, so both ends are checked; -1 and 16 both give an empty string.
    return bit >= 0 && bit < 16 ? OPERATIONAL_STATES[bit] : "";
}

const char* SimpleEventText(std::uint32_t code)
{
    // Null rather than an empty string lets a caller tell a code without a fixed line from one
    // that has a text.
    return code < SIMPLE_EVENTS ? SIMPLE_EVENT_TEXTS[code] : nullptr;
}

const char* StatisticsLabel(std::size_t counter)
{
    return counter < STATISTICS_COUNTERS ? STATISTICS_LABELS[counter] : "";
}
