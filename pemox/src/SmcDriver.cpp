/*
 * Wraps the medium changer driver's ioctls, each sent through request, which turns the outcome
 * into 0 or an errno value. The inventory and drive id calls size their record buffers from the
 * counts in info, pass them by address, and copy the results into the caller's types only on
 * success. Hence info must describe the same library, as filled by get_lib_elements.
 */
#include "SmcDriver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace liborv {

namespace {

// The driver's record holds addresses as integers, with 0 for an empty list. The vector must not
// be resized or destroyed while a request uses the address.
smc_pointer pointerOf(std::vector<smc_element_record>& records)
{
    return records.empty() ? 0 : static_cast<smc_pointer>(reinterpret_cast<std::uintptr_t>(records.data()));
}

std::vector<ElementEntry> entriesOf(const std::vector<smc_element_record>& records)
{
    std::vector<ElementEntry> entries(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        entries[i].address = records[i].address;
        entries[i].full = (records[i].flags & SMC_ELEMENT_FULL) != 0 ? 1 : 0;
        // The whole fixed-size field is copied and no terminator is added.
        std::memcpy(entries[i].volume, records[i].volume, SMC_VOLUME_ID_SIZE);
    }
    return entries;
}

} // namespace

// The driver's result is the errno it leaves; a failure that leaves none is an I/O failure.
int SmcDriver::request(unsigned long code, void* record) const
{
    // A successful ioctl need not clear errno, so an ENOENT left by an earlier call would
    // otherwise be returned as this request's failure.
    errno = 0;
    const int result = io_.ioctl(fd_, code, record);
    const int error = errno;
    if (result < 0 && error == 0) {
        return EIO;
    }
    return error;
}

int SmcDriver::inquiry(smc_inquiry_data* data) const
{
    return request(SMC_INQUIRY, data);
}

int SmcDriver::get_sense(smc_request_sense* sense) const
{
    return request(SMC_REQUEST_SENSE, sense);
}

int SmcDriver::get_lib_elements(smc_element_info* info) const
{
    return request(SMC_ELEMENT_INFO, info);
}

int SmcDriver::move_medium(std::uint16_t source, std::uint16_t destination) const
{
    smc_move_medium move{};
    move.robot = 0;
    move.source = source;
    move.destination = destination;
    move.invert = 0;
    return request(SMC_MOVE_MEDIUM, &move);
}

int SmcDriver::init_elem_status() const
{
    return request(SMC_INIT_ELEMENT_STATUS, nullptr);
}

int SmcDriver::test_unit_ready() const
{
    return request(SMC_TEST_UNIT_READY, nullptr);
}

// Replaces all four lists of inventory, with empty ones for kinds not asked for; on an error
// inventory is left unchanged. With kinds.slots false, for example, slots has no records and its
// address goes out as 0.
int SmcDriver::get_lib_inventory(const smc_element_info& info, ElementKinds kinds, Inventory* inventory) const
{
    std::vector<smc_element_record> robots(kinds.robots ? info.robot_count : 0);
    std::vector<smc_element_record> slots(kinds.slots ? info.slot_count : 0);
    std::vector<smc_element_record> ies(kinds.ies ? info.ie_count : 0);
    std::vector<smc_element_record> drives(kinds.drives ? info.drive_count : 0);
    smc_element_status status{};
    status.robots = pointerOf(robots);
    status.slots = pointerOf(slots);
    status.ies = pointerOf(ies);
    status.drives = pointerOf(drives);
    const int error = request(SMC_ELEMENT_STATUS, &status);
    if (error != 0) {
        return error;
    }
    inventory->robots = entriesOf(robots);
    inventory->slots = entriesOf(slots);
    inventory->ies = entriesOf(ies);
    inventory->drives = entriesOf(drives);
    return 0;
}

int SmcDriver::get_lib_devids(const smc_element_info& info, std::vector<DriveEntry>* drives) const
{
    std::vector<smc_drive_id_record> records(info.drive_count);
    smc_drive_ids ids{};
    ids.first_address = info.drive_address;
    ids.count = info.drive_count;
    ids.records = records.empty() ? 0 : static_cast<smc_pointer>(reinterpret_cast<std::uintptr_t>(records.data()));
    const int error = request(SMC_DRIVE_IDS, &ids);
    if (error != 0) {
        return error;
    }
    drives->assign(records.size(), DriveEntry{});
    for (std::size_t i = 0; i < records.size(); ++i) {
        DriveEntry& d = (*drives)[i];
        d.address = records[i].address;
        // Caps the reported length at the size of the id field, so that code going by idLength
        // stays within the bytes copied.
        d.idLength = std::min<std::uint8_t>(records[i].id_length, SMC_DEVICE_ID_SIZE);
        std::memcpy(d.id, records[i].id, SMC_DEVICE_ID_SIZE);
    }
    return 0;
}

int SmcDriver::get_lib_paths(smc_control_paths* paths) const
{
    std::memset(paths, 0, sizeof *paths);
    const int error = request(SMC_CONTROL_PATHS, paths);
    // Capped even on an error, so that a caller looping up to count stays within SMC_PATHS
    // entries.
    paths->count = std::min<std::uint32_t>(paths->count, SMC_PATHS);
    return error;
}

} // namespace liborv
