// The changer's elements as the operations look them up: drives by device
// number, volumes by volser, empty slots and stations, occupancy counts,
// and the values derived from drive identifiers and inquiry data.
#include "SmcOperations.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace liborv {

namespace {

// Volsers are handled as exactly 6 characters, although a volume identifier field holds 36; the
// comparisons here ignore what follows the sixth.
constexpr std::size_t VOLSER = 6;

// The first character alone decides: an identifier that begins with a blank or NUL counts as
// unlabelled, whatever follows.
bool hasLabel(const ElementEntry& e)
{
    return e.volume[0] != ' ' && e.volume[0] != '\0';
}

// The caller's volser as 6 characters, blank after a NUL.
void volserKey(const char* volser, char* key)
{
    bool ended = false;
    for (std::size_t i = 0; i < VOLSER; ++i) {
        // Once a NUL is met, ended stays true and the short-circuit stops further reads of volser,
        // so a shorter string may be passed. "AB1" becomes "AB1" plus three blanks.
        ended = ended || volser[i] == '\0';
        key[i] = ended ? ' ' : volser[i];
    }
}

// Fetches the element counts first because get_lib_inventory works from them; if that request
// fails, its error is returned and no inventory is read.
int inventoryOf(const SmcDriver& driver, ElementKinds kinds, Inventory* inventory)
{
    smc_element_info info{};
    const int error = driver.get_lib_elements(&info);
    return error != 0 ? error : driver.get_lib_inventory(info, kinds, inventory);
}

int firstEmpty(const std::vector<ElementEntry>& elements, std::uint16_t* address)
{
    // A changer without elements of this kind gives EIO, while one whose elements are all full
    // gives ENXIO. smc_change_cat picks its cc by that difference, so the two must stay distinct.
    if (elements.empty()) {
        return EIO;
    }
    for (const ElementEntry& e : elements) {
        if (!e.full) {
            *address = e.address;
            return 0;
        }
    }
    return ENXIO;
}

unsigned countFull(const std::vector<ElementEntry>& elements)
{
    unsigned count = 0;
    for (const ElementEntry& e : elements) {
        count += e.full ? 1 : 0;
    }
    return count;
}

// The occupied elements of one kind.
int occupiedOf(const SmcDriver& driver, ElementKinds kinds, std::vector<ElementEntry> Inventory::*elements,
               unsigned* occupied)
{
    Inventory inventory;
    const int error = inventoryOf(driver, kinds, &inventory);
    // The list that elements points to must be of a kind set in kinds, because kinds not asked for
    // stay empty and would count as 0. On an error *occupied keeps its old value.
    if (error == 0) {
        *occupied = countFull(inventory.*elements);
    }
    return error;
}

// A device number needs more than 28 identifier characters.
bool carriesNumber(const DriveEntry& d)
{
    return static_cast<int>(d.idLength) - 24 > 4;
}

// Call this only when carriesNumber holds. The four hex digits stand just before the last
// character: with idLength 33 they are bytes 28-31, and "01A2" gives 0x1A2 * 16 = 0x1A20. The
// highest value four such digits can give is 0xFFFF0, which is below SHORT_ID_NUMBER_BASE.
std::uint32_t carriedNumber(const DriveEntry& d)
{
    char digits[5] = {};
    std::memcpy(digits, d.id + d.idLength - 5, 4);
    return static_cast<std::uint32_t>(std::strtoul(digits, nullptr, 16)) * 16;
}

} // namespace

// The type is read from fixed places inside the 36-byte field, so idLength is not consulted.
// "07251" at bytes 8-12 gives "007251"; an identifier with "ULT" there gets one fixed type, and
// other texts give an empty string.
std::string deviceType(const DriveEntry& d)
{
    if (std::memcmp(d.id + 8, "0725", 4) == 0) {
        return "0" + std::string(d.id + 8, 5);
    }
    if (std::memcmp(d.id + 8, "ULT", 3) == 0) {
        return "007240";
    }
    return "";
}

// Tests the same prefixes as deviceType, and the two must be extended together. After "0725" the
// model directly follows the five type characters, at bytes 13-15; after "ULT" it is at bytes
// 16-18.
std::string deviceModel(const DriveEntry& d)
{
    if (std::memcmp(d.id + 8, "0725", 4) == 0) {
        return std::string(d.id + 13, 3);
    }
    if (std::memcmp(d.id + 8, "ULT", 3) == 0) {
        return std::string(d.id + 16, 3);
    }
    return "";
}

std::string deviceSerial(const DriveEntry& d)
{
    // The serial is the last 8 characters and needs an identifier of at least 32: length 32 takes
    // bytes 24-31, length 36 takes bytes 28-35.
    if (static_cast<int>(d.idLength) - 24 > 7) {
        return std::string(d.id + d.idLength - 8, 8);
    }
    return "";
}

std::vector<std::uint32_t> deviceNumbers(const std::vector<DriveEntry>& drives)
{
    std::vector<std::uint32_t> numbers;
    std::uint32_t shortOnes = 0;
    for (const DriveEntry& d : drives) {
        if (carriesNumber(d)) {
            numbers.push_back(carriedNumber(d));
        } else {
            // The first short identifier gets 0, the second 0x100001, the third 0x100002. These
            // numbers depend on the order of the drives, so callers must pass the whole list as
            // the driver gave it.
            numbers.push_back(shortOnes == 0 ? 0 : SHORT_ID_NUMBER_BASE + shortOnes);
            ++shortOnes;
        }
    }
    return numbers;
}

// The low four bits of an ASCII digit are its value, so five digits at bytes 45-49 are packed two
// to a byte: "12345" becomes 01 23 45. The caller provides 3 bytes at seqno.
void set_lib_seqno(const smc_inquiry_data& inquiry, std::uint8_t* seqno)
{
    const std::uint8_t* q = inquiry.data;
    seqno[0] = q[45] & 0x0F;
    seqno[1] = static_cast<std::uint8_t>((q[46] & 0x0F) << 4 | (q[47] & 0x0F));
    seqno[2] = static_cast<std::uint8_t>((q[48] & 0x0F) << 4 | (q[49] & 0x0F));
}

bool volserGiven(const char* volser)
{
    for (std::size_t i = 0; i < VOLSER && volser[i] != '\0'; ++i) {
        if (volser[i] != ' ') {
            return true;
        }
    }
    return false;
}

bool sameVolser(const char* volume, const char* volser)
{
    char key[VOLSER];
    volserKey(volser, key);
    return std::memcmp(volume, key, VOLSER) == 0;
}

int find_device(const SmcDriver& driver, std::uint32_t deviceNumber, DriveEntry* drive)
{
    smc_element_info info{};
    int error = driver.get_lib_elements(&info);
    std::vector<DriveEntry> drives;
    if (error == 0) {
        error = driver.get_lib_devids(info, &drives);
    }
    if (error != 0) {
        return error;
    }
    // Numbers are worked out over the whole drive list, as forEachListedDrive does, so that a
    // number shown in a device list leads back to the same drive here.
    const std::vector<std::uint32_t> numbers = deviceNumbers(drives);
    for (std::size_t i = 0; i < drives.size(); ++i) {
        if (numbers[i] == deviceNumber) {
            *drive = drives[i];
            return 0;
        }
    }
    return ENODEV;
}

int find_volser(const SmcDriver& driver, const char* volser, ElementEntry* element)
{
    // A blank volser is refused before the driver is asked; its key of six blanks would otherwise
    // match a full element with a blank identifier.
    if (!volserGiven(volser)) {
        return ENXIO;
    }
    Inventory inventory;
    ElementKinds kinds;
    kinds.slots = kinds.drives = true;
    const int error = inventoryOf(driver, kinds, &inventory);
    if (error != 0) {
        return error;
    }
    // Drives are searched before slots, and the first full match wins. Robots and stations are not
    // asked for, so a cartridge there is reported as ENXIO.
    for (const std::vector<ElementEntry>* elements : {&inventory.drives, &inventory.slots}) {
        for (const ElementEntry& e : *elements) {
            if (e.full && sameVolser(e.volume, volser)) {
                *element = e;
                return 0;
            }
        }
    }
    return ENXIO;
}

int get_empty_slot(const SmcDriver& driver, std::uint16_t* address)
{
    Inventory inventory;
    ElementKinds kinds;
    kinds.slots = true;
    const int error = inventoryOf(driver, kinds, &inventory);
    // The address is written only when 0 is returned; ENXIO means that every slot is full.
    return error != 0 ? error : firstEmpty(inventory.slots, address);
}

int get_empty_ie(const SmcDriver& driver, std::uint16_t* address)
{
    Inventory inventory;
    ElementKinds kinds;
    kinds.ies = true;
    const int error = inventoryOf(driver, kinds, &inventory);
    return error != 0 ? error : firstEmpty(inventory.ies, address);
}

int get_drive_status(const SmcDriver& driver, std::uint16_t address, ElementEntry* drive)
{
    Inventory inventory;
    ElementKinds kinds;
    kinds.drives = true;
    const int error = inventoryOf(driver, kinds, &inventory);
    if (error != 0) {
        return error;
    }
    for (const ElementEntry& e : inventory.drives) {
        if (e.address == address) {
            *drive = e;
            return 0;
        }
    }
    // The drives were read, but none has this element address.
    return ENODEV;
}

int get_media_count(const SmcDriver& driver, unsigned* occupied, unsigned* withVolser)
{
    Inventory inventory;
    ElementKinds kinds;
    kinds.slots = kinds.drives = true;
    const int error = inventoryOf(driver, kinds, &inventory);
    if (error != 0) {
        return error;
    }
    *occupied = countFull(inventory.drives) + countFull(inventory.slots);
    *withVolser = 0;
    // Counts the full elements that also carry a label, so the result cannot exceed *occupied.
    // Both totals cover drives and slots, not stations or robots.
    for (const std::vector<ElementEntry>* elements : {&inventory.drives, &inventory.slots}) {
        for (const ElementEntry& e : *elements) {
            *withVolser += e.full && hasLabel(e) ? 1 : 0;
        }
    }
    return 0;
}

int get_ie_media(const SmcDriver& driver, unsigned* occupied)
{
    ElementKinds kinds;
    kinds.ies = true;
    return occupiedOf(driver, kinds, &Inventory::ies, occupied);
}

int get_drive_media(const SmcDriver& driver, unsigned* occupied)
{
    ElementKinds kinds;
    kinds.drives = true;
    return occupiedOf(driver, kinds, &Inventory::drives, occupied);
}

} // namespace liborv
