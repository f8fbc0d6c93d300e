/*
 * Builds binary device blocks for drives and libraries from the catalogue's present state and
 * returns them as base64 text. generatedDeviceValue picks the block by object type and attribute
 * name; for a library it first counts slots, drives and volumes, and the block builders write
 * those counts at fixed offsets. The builders start from a zero-filled block, so a byte they do
 * not set goes out as zero. Nothing is kept between calls, so a later request shows later mounts
 * and moves.
 */
#include "CatalogueDeviceBlocks.h"

#include "Catalogue.h"

#include <cstdlib>

namespace catalogue {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Element addresses of the SCSI element types, as media changers number
// them when nothing else is known.
constexpr unsigned firstDriveAddress = 0x100;
constexpr unsigned firstImportExportAddress = 0x300;
constexpr unsigned firstSlotAddress = 0x400;

// High byte first, as SCSI wants it: 0x0102 becomes 01 02. Bits above the low 16 are dropped, and
// the caller must have made the block long enough, since the index is not checked.
void put16(Bytes& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

void put32(Bytes& b, std::size_t at, unsigned long v)
{
    // The shifts run 24, 16, 8, 0, so the highest byte comes first here too; 300 becomes 00 00 01
    // 2C.
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Fixed-format sense data with nothing to report.
Bytes noSense()
{
    Bytes b(18, 0);
    b[0] = 0x70;
    // The additional length counts the bytes after byte 7: 18 - 8 = 10. It has to change together
    // with the size of the block.
    b[7] = 10;
    return b;
}

struct LibraryCounts {
    unsigned slots = 0;
    unsigned emptySlots = 0;
    unsigned importSlots = 0;
    unsigned exportSlots = 0;
    unsigned emptyImport = 0;
    unsigned emptyExport = 0;
    unsigned drives = 0;
    unsigned volumes = 0;
};

// A slot whose group has direction "both" enters the import and the export counts, so those two
// may add up to more than `slots`. One such empty slot gives 1 in all six slot fields.
LibraryCounts countLibrary(const Catalogue& cat, const std::string& library)
{
    LibraryCounts c;
    for (const auto& slot : cat.objects(Slot)) {
        if (cat.text(*slot, "LibraryName") != library)
            continue;
        bool empty = cat.text(*slot, "CartridgePCL").empty();
        const Object* group = cat.find(SlotGroup, "SlotGroupName", cat.text(*slot, "SlotGroupName"));
        // A slot without a known group counts as a plain storage slot, neither import nor export.
        std::string direction = group != nullptr ? cat.text(*group, "Direction") : "none";
        bool in = equalNoCase(direction, "in") || equalNoCase(direction, "both");
        bool out = equalNoCase(direction, "out") || equalNoCase(direction, "both");
        ++c.slots;
        c.emptySlots += empty ? 1 : 0;
        c.importSlots += in ? 1 : 0;
        c.exportSlots += out ? 1 : 0;
        c.emptyImport += in && empty ? 1 : 0;
        c.emptyExport += out && empty ? 1 : 0;
    }
    for (const auto& drive : cat.objects(Drive))
        c.drives += cat.text(*drive, "LibraryName") == library ? 1 : 0;
    for (const auto& volume : cat.objects(Volume)) {
        // A volume's library is taken from its cartridge; a volume whose cartridge is not found is
        // not counted.
        const Object* cart = cat.find(Cartridge, "CartridgePCL", cat.text(*volume, "CartridgePCL"));
        c.volumes += cart != nullptr && cat.text(*cart, "LibraryName") == library ? 1 : 0;
    }
    return c;
}

// The object's own ElementAddress, else the base plus its place among the
// objects of its kind in the same library.
unsigned elementAddress(const Catalogue& cat, const Object& object, unsigned base)
{
    std::string own = cat.text(object, "ElementAddress");
    // Base 0 lets the text choose the radix: "16" and "0x10" both give 16, while "010" gives 8.
    if (!own.empty())
        return static_cast<unsigned>(std::strtoul(own.c_str(), nullptr, 0));
    std::string library = cat.text(object, "LibraryName");
    unsigned place = 0;
    for (const auto& o : cat.objects(object.type)) {
        // The search is by identity, not by name, and stops before the object itself, so the first
        // of a library gets the bare base. The third drive of a library gets 0x100 + 2 = 0x102.
        // Objects with an address of their own still take up a place.
        if (o.get() == &object)
            break;
        place += cat.text(*o, "LibraryName") == library ? 1 : 0;
    }
    return base + place;
}

bool isLibraryManager(const Catalogue& cat, const Object& library)
{
    // Searching backwards from position 0 can match only there, which makes this a prefix test.
    return cat.text(library, "InquiryData").rfind("6261", 0) == 0;
}

// One element descriptor with its primary volume tag, for a drive.
Bytes driveElementStatus(const Catalogue& cat, const Object& drive)
{
    Bytes b(52, 0);
    put16(b, 0, elementAddress(cat, drive, firstDriveAddress));
    std::string pcl = cat.text(drive, "CartridgePCL");
    // Bit 0 tells that the element is full: an empty drive sends 0x08, a loaded one 0x09.
    b[2] = static_cast<std::uint8_t>(0x08 | (pcl.empty() ? 0 : 0x01));
    if (!pcl.empty()) {
        const Object* mount = cat.find(Mount, "DriveName", cat.text(drive, "DriveName"));
        const Object* home = nullptr;
        if (mount != nullptr)
            for (const auto& slot : cat.objects(Slot))
                if (cat.text(*slot, "SlotName") == cat.text(*mount, "SlotName") &&
                    cat.text(*slot, "LibraryName") == cat.text(drive, "LibraryName"))
                    home = slot.get();
        if (home != nullptr) {
            // This bit declares the source address in bytes 10 and 11 valid. Without a mount or a
            // home slot both stay zero.
            b[9] = 0x80;
            put16(b, 10, elementAddress(cat, *home, firstSlotAddress));
        }
    }
    // The tag is padded with blanks to 32 characters and cut there if longer; an empty drive sends
    // 32 blanks.
    for (std::size_t i = 0; i < 32; ++i)
        b[12 + i] = i < pcl.size() ? static_cast<std::uint8_t>(pcl[i]) : ' ';
    return b;
}

// Element information: first address and count of each element type, then
// room for the descriptors, which stay empty.
Bytes libraryElementInfo(const LibraryCounts& c)
{
    Bytes b(236, 0);
    put16(b, 0, 0);
    put16(b, 2, 1);
    put16(b, 4, firstSlotAddress);
    put16(b, 6, c.slots);
    put16(b, 8, firstImportExportAddress);
    // The larger count is sent, because a sum would count a slot of direction "both" twice: three
    // such slots give 3, not 6.
    put16(b, 10, c.importSlots > c.exportSlots ? c.importSlots : c.exportSlots);
    put16(b, 12, firstDriveAddress);
    put16(b, 14, c.drives);
    return b;
}

// The library manager's library data behind one leading byte, which the
// clients drop.
Bytes libraryData(const LibraryCounts& c)
{
    Bytes b(55, 0);
    // Offsets below are those within the data proper; `at` moves them past the leading byte, so
    // the slot count lands in b[12] to b[15].
    const std::size_t at = 1;
    put32(b, at + 11, c.slots);
    put32(b, at + 15, c.emptySlots);
    b[at + 19] = static_cast<std::uint8_t>(c.drives);
    put16(b, at + 35, c.importSlots);
    put16(b, at + 37, c.emptyImport);
    put16(b, at + 39, c.exportSlots);
    put16(b, at + 41, c.emptyExport);
    return b;
}

Bytes capacityStatistics(const LibraryCounts& c)
{
    Bytes b(88, 0);
    put32(b, 40, c.volumes);
    return b;
}

} // namespace

std::string base64Encode(const std::vector<std::uint8_t>& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each group of three bytes, begun or full: 4 bytes need (4 + 2) / 3 * 4 =
    // 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<unsigned>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= bytes[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        // Missing bytes count as zero bits and their characters become "=". The single byte 0x4D
        // gives "TQ==".
        out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

// Attribute names are compared exactly, so the caller must pass them in the spelling used here.
std::optional<std::string> generatedDeviceValue(const Catalogue& cat, const Object& object, std::string_view attribute)
{
    if (object.type == Drive) {
        if (attribute == "ElementInfoTime" || attribute == "SenseDataTime")
            return cat.startTime();
        if (attribute == "ElementInfo")
            return base64Encode(driveElementStatus(cat, object));
        if (attribute == "SenseData")
            return base64Encode(noSense());
        return std::nullopt;
    }
    if (object.type != Library)
        return std::nullopt;
    LibraryCounts counts = countLibrary(cat, cat.text(object, "LibraryName"));
    bool lm = isLibraryManager(cat, object);
    if (attribute == "ElementDataTime")
        return cat.startTime();
    if (attribute == "ElementData")
        return base64Encode(libraryElementInfo(counts));
    if (attribute == "SenseData")
        return base64Encode(lm ? libraryData(counts) : noSense());
    // A library manager's clients read capacity statistics into the library
    // data, so such a library sends none.
    if (attribute == "CapacityStatisticsData" && !lm)
        return base64Encode(capacityStatistics(counts));
    return std::nullopt;
}

} // namespace catalogue
