// Mount, demount, category change, audit, device information, device
// list and address list on a SCSI medium changer.
#include "SmcOperations.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace liborv {

namespace {

// The two target categories for which smc_change_cat moves the cartridge to a station; it treats
// both alike.
constexpr std::uint16_t EJECT_CATEGORY = 0xFF10;
constexpr std::uint16_t EJECT_CATEGORY_BULK = 0xFF11;
// SCSI sense values: key 5 with ASC 3B concerns the position of the medium, where ASCQ 0D means
// the destination is full and 0E that the source is empty.
constexpr unsigned ILLEGAL_REQUEST = 5;
constexpr unsigned MEDIUM_MOVE_ASC = 0x3B;
constexpr unsigned DESTINATION_FULL = 0x0D;
constexpr unsigned SOURCE_EMPTY = 0x0E;

// The sense of the move that just failed, when the driver can give it.
bool moveSense(const SmcDriver& driver, unsigned* ascq)
{
    smc_request_sense sense{};
    // Sense data describe the latest command, so this must run right after the failed move, before
    // another request reaches the changer. When false is returned, *ascq is left unchanged.
    if (driver.get_sense(&sense) != 0 || smc_sense_key(&sense) != ILLEGAL_REQUEST ||
        smc_sense_asc(&sense) != MEDIUM_MOVE_ASC) {
        return false;
    }
    *ascq = smc_sense_ascq(&sense);
    return true;
}

// A failed move of a volume: 5 when the source was empty or the destination full, else 38.
std::uint32_t volumeMoveCc(const SmcDriver& driver)
{
    unsigned ascq = 0;
    if (moveSense(driver, &ascq) && (ascq == DESTINATION_FULL || ascq == SOURCE_EMPTY)) {
        return CC_CANCELLED_ORDER_SEQUENCE;
    }
    return CC_IO_FAILED;
}

// ENODEV is what find_device returns when the drives were read but none has the number; other
// errors count as a failed request.
std::uint32_t findDeviceCc(int error)
{
    return error == ENODEV ? CC_DEVICE_NOT_IN_LIBRARY : CC_IO_FAILED;
}

// ENXIO is what find_volser returns for a blank volser or one found in neither drives nor slots.
std::uint32_t findVolserCc(int error)
{
    return error == ENXIO ? CC_FAILED_VOLUME_NOT_IN_INVENTORY : CC_IO_FAILED;
}

// The drives listed in device information and device lists: a long enough
// identifier that does not begin with a blank or NUL.
bool listed(const DriveEntry& d)
{
    // Identifiers of 24 to 28 characters are listed although they are too short to carry a device
    // number; those drives show the number deviceNumbers assigns instead.
    return d.idLength > 23 && d.id[0] != ' ' && d.id[0] != '\0';
}

// Each drive that device information and device lists show, with its
// entry index (at most the records' entries), its position among the
// changer's drives and its device number; 0 or the driver's error.
template <typename Visit>
int forEachListedDrive(const SmcDriver& driver, Visit visit)
{
    smc_element_info info{};
    int error = driver.get_lib_elements(&info);
    // A changer without drives is a success with no visits, so the caller's record keeps its
    // initial entries.
    if (error != 0 || info.drive_count == 0) {
        return error;
    }
    std::vector<DriveEntry> drives;
    error = driver.get_lib_devids(info, &drives);
    if (error != 0) {
        return error;
    }
    // Numbered before the filter below, since leaving out unlisted drives would shift the numbers
    // of short identifiers away from those find_device uses.
    const std::vector<std::uint32_t> numbers = deviceNumbers(drives);
    std::size_t entry = 0;
    // The entry index advances only for listed drives. If the first drive is not listed and the
    // second is, the second is visited with entry 0 and position 1.
    for (std::size_t i = 0; i < drives.size() && entry < ORV_DEVINFO_ENTRIES; ++i) {
        if (listed(drives[i])) {
            visit(entry++, i, drives[i], numbers[i]);
        }
    }
    return 0;
}

// Cuts text to the field and adds no terminator or padding, so the field must be zeroed
// beforehand, as smc_devlist does.
void copyText(char* field, std::size_t width, const std::string& text)
{
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

} // namespace

int smc_mount(const SmcContext& changer, MountArg* mount)
{
    mount->cc = CC_COMPLETE;
    // Mounting by category is refused before the driver is asked; from here on the volser selects
    // the cartridge.
    if (mount->sourceCategory != 0) {
        mount->cc = CC_FAILED_CATEGORY_EMPTY;
        return EIO;
    }
    DriveEntry drive;
    int error = find_device(changer.driver, mount->deviceNumber, &drive);
    if (error != 0) {
        mount->cc = findDeviceCc(error);
        return EIO;
    }
    ElementEntry volume;
    error = find_volser(changer.driver, mount->volser, &volume);
    if (error != 0) {
        mount->cc = findVolserCc(error);
        return EIO;
    }
    // The source may be a slot or another drive, since find_volser searches both.
    if (changer.driver.move_medium(volume.address, drive.address) != 0) {
        mount->cc = volumeMoveCc(changer.driver);
        return EIO;
    }
    // The cartridge is already in the drive at this point. A requested category cannot be
    // assigned, so the call ends with EIO although the move was done, and cc tells the two apart.
    if (mount->targetCategory != 0) {
        mount->cc = CC_COMPLETE_CATEGORY_NOT_CHANGED;
        return EIO;
    }
    return 0;
}

int smc_demount(const SmcContext& changer, DemountArg* demount)
{
    demount->cc = CC_COMPLETE;
    DriveEntry drive;
    int error = find_device(changer.driver, demount->deviceNumber, &drive);
    if (error != 0) {
        demount->cc = findDeviceCc(error);
        return EIO;
    }
    // The cartridge goes to the first empty slot in the driver's order, not to a remembered home
    // slot. A changer with no free slot is reported as CC_IO_FAILED, like a failed request.
    std::uint16_t slot = 0;
    if (get_empty_slot(changer.driver, &slot) != 0) {
        demount->cc = CC_IO_FAILED;
        return EIO;
    }
    if (changer.driver.move_medium(drive.address, slot) != 0) {
        demount->cc = CC_IO_FAILED;
        unsigned ascq = 0;
        // The sense is read before get_drive_status, whose own requests could replace it. If the
        // source was called empty but the drive's status still shows it full, the volume is
        // reported as still loaded; a status that cannot be read counts as not full.
        if (moveSense(changer.driver, &ascq) && ascq == SOURCE_EMPTY) {
            ElementEntry status;
            const bool stillFull = get_drive_status(changer.driver, drive.address, &status) == 0 && status.full;
            demount->cc = stillFull ? CC_VOLUME_STILL_LOADED : CC_CANCELLED_ORDER_SEQUENCE;
        }
        return EIO;
    }
    // As in smc_mount, the move has been made when this EIO is returned.
    if (demount->targetCategory != 0) {
        demount->cc = CC_COMPLETE_CATEGORY_NOT_CHANGED;
        return EIO;
    }
    return 0;
}

int smc_change_cat(const SmcContext& changer, SetVolumeCatArg* change)
{
    change->cc = CC_COMPLETE;
    // Checked here so that a blank volser is reported as an empty category; find_volser would make
    // it a volume not in the inventory.
    if (change->sourceCategory != 0 || !volserGiven(change->volser)) {
        change->cc = CC_FAILED_CATEGORY_EMPTY;
        return EIO;
    }
    ElementEntry volume;
    const int error = find_volser(changer.driver, change->volser, &volume);
    if (error != 0) {
        change->cc = findVolserCc(error);
        return EIO;
    }
    // Reached only once the volume is found, so an unknown volser is reported ahead of a category
    // that cannot be set.
    if (change->targetCategory != EJECT_CATEGORY && change->targetCategory != EJECT_CATEGORY_BULK) {
        change->cc = CC_COMPLETE_CATEGORY_NOT_CHANGED;
        return EIO;
    }
    std::uint16_t station = 0;
    const int stationError = get_empty_ie(changer.driver, &station);
    if (stationError != 0) {
        // ENXIO means that all stations are full; a changer without stations gives EIO and so
        // CC_IO_FAILED.
        change->cc = stationError == ENXIO ? CC_CANCELLED_ORDER_SEQUENCE : CC_IO_FAILED;
        return EIO;
    }
    if (changer.driver.move_medium(volume.address, station) != 0) {
        change->cc = volumeMoveCc(changer.driver);
        return EIO;
    }
    return 0;
}

int smc_audit(const SmcContext& changer, AuditArg* audit)
{
    audit->cc = CC_COMPLETE;
    // Has the changer renew its element status before the lookup, so that find_volser searches the
    // new status. The request names no element and is not limited to the audited volume.
    if (changer.driver.init_elem_status() != 0) {
        audit->cc = CC_IO_FAILED;
        return EIO;
    }
    ElementEntry volume;
    const int error = find_volser(changer.driver, audit->volser, &volume);
    if (error != 0) {
        audit->cc = findVolserCc(error);
        return EIO;
    }
    return 0;
}

int smc_devinfo(const SmcContext& changer, DevInfoArg* info)
{
    std::memset(info, 0, sizeof *info);
    // Marks the entries as unused first; those that no listed drive fills keep the mark, also when
    // the driver fails.
    for (DevInfoEntry& entry : info->entries) {
        entry.deviceNumber = ORV_UNUSED_DEVICE;
    }
    return forEachListedDrive(
        changer.driver, [&](std::size_t entry, std::size_t position, const DriveEntry& drive, std::uint32_t number) {
            DevInfoEntry& e = info->entries[entry];
            e.deviceNumber = number;
            std::snprintf(e.deviceName, sizeof e.deviceName, position <= 9 ? "%s%s%02d" : "%s%s%d",
                          deviceType(drive).c_str(), deviceModel(drive).c_str(), static_cast<int>(entry));
        });
}

int smc_devlist(const SmcContext& changer, DevListArg* list)
{
    // The zeroing also pads the text fields, which copyText fills without a terminator.
    std::memset(list, 0, sizeof *list);
    for (DevListEntry& entry : list->entries) {
        entry.deviceNumber = ORV_UNUSED_DEVICE;
    }
    return forEachListedDrive(changer.driver,
                              [&](std::size_t entry, std::size_t, const DriveEntry& drive, std::uint32_t number) {
                                  DevListEntry& e = list->entries[entry];
                                  copyText(e.deviceType, sizeof e.deviceType, deviceType(drive));
                                  copyText(e.model, sizeof e.model, deviceModel(drive));
                                  copyText(e.serial, sizeof e.serial, deviceSerial(drive));
                                  // Numbered from 1 in list order, so the first listed drive gets
                                  // 1.
                                  e.cuid = static_cast<std::uint8_t>(entry + 1);
                                  e.dev = 0;
                                  e.zmfNumber = 0;
                                  e.deviceNumber = number;
                              });
}

int smc_addrlist(const SmcContext& changer, AddrListArg* list)
{
    // The product identification, bytes 16-31 of the inquiry data, serves as the library name; it
    // is copied at full width without a terminator.
    std::memcpy(list->libraryName, changer.inquiry.data + 16, 16);
    list->primaryState = ORV_ADDRESS_IN_USE;
    smc_control_paths paths;
    // Path data are optional: without them the call still succeeds, with the primary address
    // marked in use and the address fields as the caller passed them.
    if (changer.driver.get_lib_paths(&paths) != 0 || paths.count == 0) {
        return 0;
    }
    struct Slot {
        char* address;
        std::uint8_t* state;
    };
    // Position in this table is the path's index in the driver's array, so reordering the rows
    // would assign paths to other addresses.
    const Slot slots[] = {{list->primaryAddress, &list->primaryState},
                          {list->primaryLan2Address, &list->primaryLan2State},
                          {list->alternateAddress, &list->alternateState},
                          {list->alternateLan2Address, &list->alternateLan2State}};
    // The driver's count may exceed its array; the table's four rows are the tighter limit, so a
    // count of 20 still reads paths 0 to 3.
    for (std::size_t i = 0; i < paths.count && i < sizeof slots / sizeof slots[0]; ++i) {
        const char* name = paths.paths[i].name;
        // A later path without a name leaves its address and state untouched. Path 0 is exempt, so
        // its state replaces the default set above.
        if (i > 0 && name[0] == '\0') {
            continue;
        }
        std::memcpy(slots[i].address, name, SMC_PATH_NAME_SIZE);
        *slots[i].state = paths.paths[i].in_use != 0 ? ORV_ADDRESS_IN_USE : ORV_ADDRESS_CONFIGURED;
    }
    return 0;
}

} // namespace liborv
