/*
 * Serves a tape driver's control requests and reads by turning them into CDBs for the served
 * device. orvDriverIoctl checks the argument and hands over to request, which builds the CDB and
 * copies the reply into the caller's record; orvDriverRead does the same for one block. Both go
 * through run, which keeps the sense of a failure in device.lastSense, where a later
 * ORV_REQUEST_SENSE picks it up. Failures reach the caller as -1 with errno, and exceptions are
 * turned into EIO.
 */
#include "OrvDriverFront.h"

#include "ModelBytes.h"
#include "OrvDriverRecords.h"
#include "ScsiDevice.h"
#include "SenseData.h"
#include "ServedDevices.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t LOG_DATA = 1024;
constexpr std::size_t PAGE_DATA = 255;
constexpr std::size_t INQUIRY_DATA = 128;
constexpr std::size_t SENSE_BLOCK = 128;

std::uint32_t be32(const std::vector<unsigned char>& s, std::size_t at)
{
    return static_cast<std::uint32_t>(ModelBytes::be(s, at, 4));
}

// The driver's record of fixed-format sense bytes.
orv_request_sense recordOf(std::vector<unsigned char> s)
{
    // Short sense is filled up with zeros, so the fixed offsets below can be read whatever the
    // device sent.
    s.resize(SENSE_BLOCK, 0);
    orv_request_sense r{};
    // The record counts its bit fields from the lowest bit, the sense bytes from the highest, so
    // the parts are regrouped: 0xF0 (valid, code 0x70) becomes 0xE1.
    r.valid_err_code = static_cast<std::uint8_t>((s[0] >> 7) | (s[0] & 0x7F) << 1);
    r.segnum = s[1];
    // File mark, end of medium, length mismatch and the reserved bit go to bits 0 to 3, the sense
    // key to the upper half: 0x85 becomes 0x51.
    r.flags_key = static_cast<std::uint8_t>((s[2] >> 7 & 1) | (s[2] >> 6 & 1) << 1 | (s[2] >> 5 & 1) << 2 |
                                            (s[2] >> 4 & 1) << 3 | (s[2] & 0x0F) << 4);
    r.info = static_cast<std::int32_t>(be32(s, 3));
    r.addlen = s[7];
    r.cmdinfo = be32(s, 8);
    r.asc = s[12];
    r.ascq = s[13];
    r.fru = s[14];
    r.sksv_cd_bpv_sim = static_cast<std::uint8_t>((s[15] >> 7 & 1) | (s[15] >> 6 & 1) << 1 | (s[15] >> 4 & 3) << 2 |
                                                  (s[15] >> 3 & 1) << 4 | (s[15] & 7) << 5);
    r.field[0] = s[16];
    r.field[1] = s[17];
    std::memcpy(r.vendor, s.data() + 18, sizeof r.vendor);
    return r;
}

// Runs one CDB; a reply that is not clean keeps its sense (none for a
// status or transport fault: request sense then asks the drive) and fails
// the request.
bool run(const ServedDevices& devices, const ServedDevice& device, const ScsiRequest& request, ScsiReply& reply)
{
    reply = devices.execute(device, request);
    if (reply.good()) {
        return true;
    }
    // A success leaves the kept sense alone, so an earlier failure can still be asked for after
    // later good commands.
    device.lastSense = reply.sense;
    return false;
}

// Load and unload share opcode 0x1B and differ in bit 0 of byte 4. An empty result marks an
// unknown operation, which the caller refuses with EINVAL before any command is sent.
std::vector<unsigned char> tapeOperation(const orv_stop& stop)
{
    switch (stop.st_op) {
    case ORV_OP_UNLOAD:
        return {0x1B, 0, 0, 0, 0, 0};
    case ORV_OP_REWIND:
        return {0x01, 0, 0, 0, 0, 0};
    case ORV_OP_ERASE:
        return {0x19, 1, 0, 0, 0, 0};
    case ORV_OP_LOAD:
        return {0x1B, 0, 0, 0, 1, 0};
    default:
        return {};
    }
}

int request(const ServedDevices& devices, const ServedDevice& device, unsigned long code, void* argument)
{
    ScsiReply reply;
    switch (code) {
    case ORV_TAPE_OPERATION: {
        const std::vector<unsigned char> c = tapeOperation(*static_cast<const orv_stop*>(argument));
        if (c.empty()) {
            errno = EINVAL;
            return -1;
        }
        return run(devices, device, cdbRequest(c), reply) ? 0 : (errno = EIO, -1);
    }
    case ORV_RESERVE:
        return run(devices, device, cdbRequest({0x16, 0, 0, 0, 0, 0}), reply) ? 0 : (errno = EIO, -1);
    case ORV_RELEASE:
        return run(devices, device, cdbRequest({0x17, 0, 0, 0, 0, 0}), reply) ? 0 : (errno = EIO, -1);
    case ORV_TEST_UNIT_READY:
        return run(devices, device, cdbRequest({0x00, 0, 0, 0, 0, 0}), reply) ? 0 : (errno = EIO, -1);
    case ORV_REQUEST_SENSE: {
        // The sense of the last failure, else what the drive reports now.
        std::vector<unsigned char> sense = device.lastSense;
        // Kept sense is handed out once; the next request asks the drive. If that command fails,
        // run stores its sense in turn.
        device.lastSense.clear();
        if (sense.empty()) {
            if (!run(devices, device, cdbRequest({0x03, 0, 0, 0, SENSE_BLOCK, 0}, SENSE_BLOCK), reply)) {
                errno = EIO;
                return -1;
            }
            sense = reply.data;
        }
        *static_cast<orv_request_sense*>(argument) = recordOf(sense);
        return 0;
    }
    case ORV_INQUIRY: {
        if (!run(devices, device, cdbRequest({0x12, 0, 0, 0, INQUIRY_DATA, 0}, INQUIRY_DATA), reply)) {
            errno = EIO;
            return -1;
        }
        orv_inquiry_data& record = *static_cast<orv_inquiry_data*>(argument);
        std::memset(&record, 0, sizeof record);
        // The record is cleared first and at most its own size is copied, so a short reply leaves
        // zeros behind it. After a failure the record is untouched.
        std::memcpy(&record, reply.data.data(), std::min(reply.data.size(), sizeof record));
        return 0;
    }
    case ORV_INQUIRY_PAGE: {
        orv_inquiry_page& record = *static_cast<orv_inquiry_page*>(argument);
        if (!run(devices, device, cdbRequest({0x12, 1, record.page_code, 0, PAGE_DATA, 0}, PAGE_DATA), reply)) {
            errno = EIO;
            return -1;
        }
        // Clears just the data, since page_code is the caller's input and stays in the record.
        std::memset(record.data, 0, sizeof record.data);
        std::memcpy(record.data, reply.data.data(), std::min(reply.data.size(), sizeof record.data));
        return 0;
    }
    case ORV_LOG_SENSE: {
        orv_log_sense_page& record = *static_cast<orv_log_sense_page*>(argument);
        // 0x40 asks for the current cumulative values; the mask keeps the page code out of those
        // two bits.
        const unsigned char page = static_cast<unsigned char>(0x40 | (record.page_code & 0x3F));
        if (!run(devices, device, cdbRequest({0x4D, 0, page, 0, 0, 0, 0, LOG_DATA >> 8, LOG_DATA & 0xFF, 0}, LOG_DATA),
                 reply)) {
            errno = EIO;
            return -1;
        }
        std::memset(record.data, 0, sizeof record.data);
        std::memcpy(record.data, reply.data.data(), std::min(reply.data.size(), sizeof record.data));
        return 0;
    }
    default:
        errno = ENOTTY;
        return -1;
    }
}

} // namespace

int orvDriverIoctl(const ServedDevices& devices, const ServedDevice& device, unsigned long code, void* argument)
{
    // These three requests carry no data. Any other code with a null argument gets EFAULT, even
    // one that request would refuse with ENOTTY.
    const bool needsRecord = code != ORV_RESERVE && code != ORV_RELEASE && code != ORV_TEST_UNIT_READY;
    if (needsRecord && argument == nullptr) {
        errno = EFAULT;
        return -1;
    }
    try {
        return request(devices, device, code, argument);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scsi model: %s\n", e.what());
        errno = EIO;
        return -1;
    }
}

// A variable-block read: the block's bytes (at most `count`), 0 at a file
// mark, -1 with EIO and the sense kept for any other failure.
ssize_t orvDriverRead(const ServedDevices& devices, const ServedDevice& device, void* buffer, std::size_t count)
{
    // The transfer length of a 6-byte READ has three bytes, so a larger count is lowered to
    // 0xFFFFFF.
    const std::size_t length = std::min<std::size_t>(count, 0xFFFFFF);
    try {
        ScsiReply reply;
        const bool good = run(devices, device, variableBlockRead(length), reply);
        // A file mark or a block of another size ends the read normally; the caller learns of it
        // from the byte count.
        if (!good && !isFilemarkOrLengthMismatch(reply.sense)) {
            errno = EIO;
            return -1;
        }
        if (!good) {
            // run has already stored this sense. It is dropped because the read counts as a
            // success and must not show up in a later sense request.
            device.lastSense.clear();
        }
        const std::size_t got = std::min(reply.data.size(), length);
        // With nothing to copy the buffer is not touched, so it may be null when count is 0.
        if (got != 0) {
            std::memcpy(buffer, reply.data.data(), got);
        }
        return static_cast<ssize_t>(got);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scsi model: %s\n", e.what());
        errno = EIO;
        return -1;
    }
}
