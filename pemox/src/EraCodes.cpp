/*
 * Translates failure codes in two steps, a library's completion byte to the clients' completion
 * code and that code to an ERA, and syslogs the ERAs that have a text. Each step is a linear
 * search of a small constant table, and a miss gives a fixed answer instead of an error. Library
 * code 0x4C, for example, becomes 47, then ERA 0x6D, then "Library Drive Not Unloaded".
 */
#include "EraCodes.h"

#include "DaemonEbcdic.h"
#include "SyslogError.h"

namespace {

struct CodePair {
    std::uint8_t from;
    std::uint32_t to;
};

// The targets do not follow the order of the library codes: 0x03 gives 3, 0x04 gives 18 and 0x20
// goes on with 4. Codes in the gaps, such as 0x46, end as UNMAPPED.
constexpr CodePair LIBRARY_CODES[] = {
    {0x00, 0},  {0x01, 1},  {0x02, 2},  {0x03, 3},  {0x04, 18}, {0x20, 4},  {0x21, 5},
    {0x22, 6},  {0x40, 7},  {0x41, 8},  {0x42, 9},  {0x43, 10}, {0x44, 11}, {0x45, 12},
    {0x47, 13}, {0x48, 14}, {0x49, 15}, {0x4A, 16}, {0x4B, 17}, {0x4C, 47},
};

struct EraPair {
    std::uint32_t code;
    std::uint8_t era;
};

// Codes 0 to 6 and 18 are absent, so CompletionEra answers 0 for them. Codes 12 and 14 give 0x67
// and 0x66, which have no entry in ERA_TEXTS, so ReportEra logs nothing for those two.
constexpr EraPair COMPLETION_ERAS[] = {
    {7, 0x71},  {8, 0x6F},  {9, 0x79},  {10, 0x75}, {11, 0x6B}, {12, 0x67},
    {13, 0x7B}, {14, 0x66}, {15, 0x83}, {16, 0x84}, {17, 0x88}, {47, 0x6D},
};

struct EraEntry {
    std::uint8_t era;
    const char* text;
};

constexpr EraEntry ERA_TEXTS[] = {
    {0x60, "Library Attachment Facility Equipment Check"},
    {0x62, "Library Manager Offline to Subsystem"},
    {0x63, "Control Unit and Library Manager Incompatible"},
    {0x69, "Library Output Stations Full"},
    {0x6B, "Library VOLSER Misplaced"},
    {0x6C, "Library Misplaced Volume Found"},
    {0x6D, "Library Drive Not Unloaded"},
    {0x6E, "Library Inaccessible Volume Restored"},
    {0x6F, "Library Vision Failure"},
    {0x70, "Library Manager Equipment check"},
    {0x71, "Library Equipment Check"},
    {0x73, "Library Intervention Required"},
    {0x75, "Library VOLSER Inaccessible"},
    {0x76, "Library All Cells Full"},
    {0x77, "Library Duplicate VOLSER Ejected"},
    {0x78, "Library Duplicate VOLSER Left In Input Station"},
    {0x79, "Library Unreadable or Invalid VOLSER Left In Input Station"},
    {0x7B, "Library Volume Manually Ejected"},
    {0x80, "Library Unexpected Volume Ejected"},
    {0x81, "Library I/O Station Door Open"},
    {0x82, "Library Manager Program Exception"},
    {0x83, "Library Drive Exception"},
    {0x84, "Library Drive Failure"},
    {0x85, "Library Environment Alert"},
    {0x88, "Damaged Cartridge Ejected"},
};

constexpr std::uint32_t UNMAPPED = 0xFFFFFFFFu;
constexpr std::size_t VOLSER_SIZE = 6;

} // namespace

std::uint32_t MapLibraryCompletion(std::uint8_t libraryCode)
{
    for (const CodePair& pair : LIBRARY_CODES) {
        if (pair.from == libraryCode) {
            return pair.to;
        }
    }
    return UNMAPPED;
}

std::uint8_t CompletionEra(std::uint32_t completionCode)
{
    for (const EraPair& pair : COMPLETION_ERAS) {
        if (pair.code == completionCode) {
            return pair.era;
        }
    }
    return 0;
}

const char* EraText(std::uint8_t era)
{
    for (const EraEntry& entry : ERA_TEXTS) {
        if (entry.era == era) {
            return entry.text;
        }
    }
    return nullptr;
}

void ReportEra(Library& library, std::uint8_t era, const std::uint8_t* ebcdicVolser)
{
    const char* text = EraText(era);
    if (text == nullptr) {
        return;
    }
    // Zero-filled and one byte longer than a VOLSER: the seventh byte ends the text, and a null
    // ebcdicVolser leaves an empty string, which selects the message without a volume.
    char volser[VOLSER_SIZE + 1] = {};
    if (ebcdicVolser != nullptr) {
        EbcdicToAsciiCopy(ebcdicVolser, volser, VOLSER_SIZE);
    }
    if (volser[0] == '\0' || volser[0] == ' ') {
        SyslogErrorf("ERROR on %s, ERA %02X %s", library.name, era, text);
    } else {
        SyslogErrorf("ERROR on %s, volume %s, ERA %02X %s", library.name, volser, era, text);
    }
}
