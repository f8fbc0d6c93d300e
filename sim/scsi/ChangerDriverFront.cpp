/*
 * Answers the ioctl requests of a media changer driver by running SCSI commands on a simulated
 * changer. changerDriverIoctl checks the argument and calls request, which picks the command for
 * the code and copies the reply into the caller's record. Commands go through run, where a bad
 * reply leaves its sense in the device's lastSense and throws Failed, which ends as -1 with errno
 * set. A later SMC_REQUEST_SENSE hands that sense out, so the state kept between calls lives in
 * the device, not here.
 */
#include "ChangerDriverFront.h"

#include "MediumChanger.h"
#include "ModelBytes.h"
#include "ScsiDevice.h"
#include "ServedDevices.h"
#include "SmcDriverRecords.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// The narrowing loses nothing, as the fields read here are at most four bytes wide.
unsigned int be(const std::vector<unsigned char>& d, std::size_t at, std::size_t width)
{
    return static_cast<unsigned int>(ModelBytes::be(d, at, width));
}

// The largest value the three-byte allocation length of the element status command can hold, so
// that long replies aren't cut short.
constexpr std::size_t STATUS_DATA = 0xFFFFFF;
constexpr std::size_t SENSE_DATA = 18;

// Carries the errno value for the caller: EIO when a command failed, ENOTTY for an unknown request
// code.
struct Failed {
    int error = EIO;
};

// One CDB; a reply that is not clean keeps its sense and fails the request.
std::vector<unsigned char> run(const ServedDevices& devices, const ServedDevice& device, const ScsiRequest& request)
{
    const ScsiReply reply = devices.execute(device, request);
    if (!reply.good()) {
        // Must happen before the throw, because the reply and its sense are gone afterwards.
        device.lastSense = reply.sense;
        throw Failed{};
    }
    return reply.data;
}

smc_element_info elementInfo(const ServedDevices& devices, const ServedDevice& device)
{
    // MODE SENSE for page 0x1D, the element addresses. The 0x08 bit turns block descriptors off,
    // so the page follows the 4-byte header directly and its first address is at offset 6, after
    // the page code and length.
    const std::vector<unsigned char> d = run(devices, device, cdbRequest({0x1A, 0x08, 0x1D, 0, 255, 0}, 255));
    smc_element_info info{};
    // The order is that of the page: a first address and a count for each kind, two bytes each.
    // Slot_address, at index 2, is therefore read from offset 10.
    std::uint16_t* fields[] = {&info.robot_address, &info.robot_count, &info.slot_address,  &info.slot_count,
                               &info.ie_address,    &info.ie_count,    &info.drive_address, &info.drive_count};
    for (std::size_t i = 0; i < 8; ++i) {
        *fields[i] = static_cast<std::uint16_t>(be(d, 6 + 2 * i, 2));
    }
    return info;
}

// The element status pages of one kind, as (address, descriptor offset) walks.
template <typename Visit>
void walkStatus(const ServedDevices& devices, const ServedDevice& device, MediumChanger::Kind kind, std::uint16_t first,
                std::uint16_t count, bool identifiers, Visit visit)
{
    // READ ELEMENT STATUS: 0x10 asks for volume tags, the low bits choose the kind, and the last
    // bit of byte 6 asks for device identifiers.
    const std::vector<unsigned char> d =
        run(devices, device,
            cdbRequest({0xB8, static_cast<unsigned char>(0x10 | static_cast<unsigned char>(kind)),
                        static_cast<unsigned char>(first >> 8), static_cast<unsigned char>(first),
                        static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count),
                        static_cast<unsigned char>(identifiers ? 1 : 0), static_cast<unsigned char>(STATUS_DATA >> 16),
                        static_cast<unsigned char>(STATUS_DATA >> 8), static_cast<unsigned char>(STATUS_DATA), 0, 0},
                       STATUS_DATA));
    std::size_t at = 8;
    // Runs on across pages and stays below count, which keeps the visitors inside the caller's
    // array.
    std::size_t index = 0;
    while (at + 8 <= d.size() && index < count) {
        // After the 8-byte reply header, each page has its own 8-byte header with the descriptor
        // length and the total of descriptor bytes. With a page at 8, a length of 52 and a total
        // of 104, descriptors start at 16 and 68 and the next page at 120.
        const std::size_t length = be(d, at + 2, 2);
        const std::size_t bytes = be(d, at + 5, 3);
        const bool tags = (d[at + 1] & 0x80) != 0;
        // The minimum of 12 covers the fixed part of a descriptor and keeps a length of 0 from
        // looping forever. A descriptor has to fit both its page and the data really received.
        for (std::size_t p = at + 8;
             length >= 12 && p + length <= at + 8 + bytes && p + length <= d.size() && index < count; p += length) {
            visit(index++, d, p, tags);
        }
        at += 8 + bytes;
    }
}

void elementRecords(const ServedDevices& devices, const ServedDevice& device, MediumChanger::Kind kind,
                    std::uint16_t first, std::uint16_t count, smc_pointer array)
{
    // A zero array address means the caller doesn't want this kind, so no command is sent for it.
    if (array == 0 || count == 0) {
        return;
    }
    smc_element_record* records = reinterpret_cast<smc_element_record*>(static_cast<std::uintptr_t>(array));
    // Clears all count records first, so elements missing from the reply read as zero. The
    // caller's array must have room for that many.
    std::memset(records, 0, sizeof *records * count);
    walkStatus(devices, device, kind, first, count, false,
               [&](std::size_t i, const std::vector<unsigned char>& d, std::size_t p, bool tags) {
                   records[i].address = static_cast<std::uint16_t>(be(d, p, 2));
                   records[i].flags = (d[p + 2] & 0x01) != 0 ? SMC_ELEMENT_FULL : 0;
                   // The volume tag follows the 12 fixed bytes, and only when the page says it has
                   // tags.
                   if (tags && p + 12 + SMC_VOLUME_ID_SIZE <= d.size()) {
                       std::memcpy(records[i].volume, d.data() + p + 12, SMC_VOLUME_ID_SIZE);
                   }
               });
}

void elementStatus(const ServedDevices& devices, const ServedDevice& device, const smc_element_status& request)
{
    // The ranges come from the changer, not from the request, so the caller has to size its arrays
    // by the same counts, which SMC_ELEMENT_INFO gives.
    const smc_element_info info = elementInfo(devices, device);
    elementRecords(devices, device, MediumChanger::Kind::Robot, info.robot_address, info.robot_count, request.robots);
    elementRecords(devices, device, MediumChanger::Kind::Slot, info.slot_address, info.slot_count, request.slots);
    elementRecords(devices, device, MediumChanger::Kind::ImportExport, info.ie_address, info.ie_count, request.ies);
    elementRecords(devices, device, MediumChanger::Kind::Drive, info.drive_address, info.drive_count, request.drives);
}

void driveIds(const ServedDevices& devices, const ServedDevice& device, const smc_drive_ids& request)
{
    if (request.records == 0 || request.count == 0) {
        return;
    }
    smc_drive_id_record* records = reinterpret_cast<smc_drive_id_record*>(static_cast<std::uintptr_t>(request.records));
    std::memset(records, 0, sizeof *records * request.count);
    walkStatus(devices, device, MediumChanger::Kind::Drive, request.first_address, request.count, true,
               [&](std::size_t i, const std::vector<unsigned char>& d, std::size_t p, bool tags) {
                   records[i].address = static_cast<std::uint16_t>(be(d, p, 2));
                   // The identifier comes after the volume tag when there is one, otherwise right
                   // after the fixed part. Its 4-byte header holds the length in the last byte.
                   const std::size_t id = p + 12 + (tags ? SMC_VOLUME_ID_SIZE : 0);
                   if (id + 4 + SMC_DEVICE_ID_SIZE <= d.size()) {
                       records[i].id_length = d[id + 3];
                       std::memcpy(records[i].id, d.data() + id + 4, SMC_DEVICE_ID_SIZE);
                   }
               });
}

void controlPaths(const ServedDevices& devices, const ServedDevice& device, smc_control_paths& record)
{
    const std::vector<unsigned char> d =
        run(devices, device, cdbRequest({MediumChanger::REPORT_PATHS, 0, 0, 0, 0, 0}, 4096));
    std::memset(&record, 0, sizeof record);
    record.count = be(d, 0, 4);
    // Stops at the record's SMC_PATHS places or at the last entry that is whole in the reply,
    // whichever comes first.
    for (std::size_t i = 0; i < SMC_PATHS && 4 + (i + 1) * MediumChanger::PATH_ENTRY <= d.size(); ++i) {
        const std::size_t at = 4 + i * MediumChanger::PATH_ENTRY;
        std::memcpy(record.paths[i].name, d.data() + at, SMC_PATH_NAME_SIZE);
        record.paths[i].in_use = d[at + 16];
    }
}

// The sense of the last failure in the driver's record, else what the changer reports now.
void requestSense(const ServedDevices& devices, const ServedDevice& device, smc_request_sense& record)
{
    std::vector<unsigned char> sense = device.lastSense;
    // Stored sense is handed out once; the next request without a new failure asks the changer
    // itself.
    device.lastSense.clear();
    if (sense.empty()) {
        sense = run(devices, device, cdbRequest({0x03, 0, 0, 0, SENSE_DATA, 0}, SENSE_DATA));
    }
    // Short or empty sense is padded with zeros, so that the reads up to index 13 below stay in
    // range.
    sense.resize(std::max<std::size_t>(sense.size(), 14), 0);
    std::memset(&record, 0, sizeof record);
    record.data[0] = sense[0];
    // The driver's record keeps the sense key in the upper half of the byte: key 5 becomes 0x50.
    // The additional code and its qualifier move from 12 and 13 to 16 and 17.
    record.data[2] = static_cast<std::uint8_t>((sense[2] & 0x0F) << 4);
    record.data[16] = sense[12];
    record.data[17] = sense[13];
}

// The code alone decides which record type argument is cast to, so the caller must pass the
// matching one.
void request(const ServedDevices& devices, const ServedDevice& device, unsigned long code, void* argument)
{
    switch (code) {
    case SMC_INQUIRY: {
        const std::vector<unsigned char> d =
            run(devices, device, cdbRequest({0x12, 0, 0, 0, SMC_INQUIRY_SIZE, 0}, SMC_INQUIRY_SIZE));
        smc_inquiry_data& record = *static_cast<smc_inquiry_data*>(argument);
        std::memset(&record, 0, sizeof record);
        // Copies no more than the reply holds; the rest of the record stays zero.
        std::memcpy(record.data, d.data(), std::min(d.size(), sizeof record.data));
        return;
    }
    case SMC_REQUEST_SENSE:
        return requestSense(devices, device, *static_cast<smc_request_sense*>(argument));
    case SMC_ELEMENT_INFO:
        *static_cast<smc_element_info*>(argument) = elementInfo(devices, device);
        return;
    case SMC_MOVE_MEDIUM: {
        const smc_move_medium& m = *static_cast<const smc_move_medium*>(argument);
        // MOVE MEDIUM takes each address high byte first, so 0x0102 goes out as 0x01, 0x02.
        run(devices, device,
            cdbRequest({0xA5, 0, static_cast<unsigned char>(m.robot >> 8), static_cast<unsigned char>(m.robot),
                        static_cast<unsigned char>(m.source >> 8), static_cast<unsigned char>(m.source),
                        static_cast<unsigned char>(m.destination >> 8), static_cast<unsigned char>(m.destination), 0, 0,
                        static_cast<unsigned char>(m.invert ? 1 : 0), 0}));
        return;
    }
    case SMC_INIT_ELEMENT_STATUS:
        run(devices, device, cdbRequest({0x07, 0, 0, 0, 0, 0}));
        return;
    case SMC_TEST_UNIT_READY:
        // A changer that isn't ready fails this like any other command, and the reason waits in
        // lastSense.
        run(devices, device, cdbRequest({0x00, 0, 0, 0, 0, 0}));
        return;
    case SMC_ELEMENT_STATUS:
        return elementStatus(devices, device, *static_cast<const smc_element_status*>(argument));
    case SMC_DRIVE_IDS:
        return driveIds(devices, device, *static_cast<const smc_drive_ids*>(argument));
    case SMC_CONTROL_PATHS:
        return controlPaths(devices, device, *static_cast<smc_control_paths*>(argument));
    default:
        throw Failed{ENOTTY};
    }
}

} // namespace

int changerDriverIoctl(const ServedDevices& devices, const ServedDevice& device, unsigned long code, void* argument)
{
    // The two codes let through take no record. An unknown code with a null argument ends here
    // with EFAULT, before request could answer ENOTTY.
    if (argument == nullptr && code != SMC_INIT_ELEMENT_STATUS && code != SMC_TEST_UNIT_READY) {
        errno = EFAULT;
        return -1;
    }
    try {
        request(devices, device, code, argument);
        return 0;
    } catch (const Failed& failed) {
        // Failed isn't a std::exception, so it needs its own handler to keep its errno value.
        errno = failed.error;
        return -1;
    } catch (const std::exception& e) {
        // Other errors come from the model rather than from a SCSI reply, so they leave no sense;
        // the text goes to stderr and the caller sees just EIO.
        std::fprintf(stderr, "scsi model: %s\n", e.what());
        errno = EIO;
        return -1;
    }
}
