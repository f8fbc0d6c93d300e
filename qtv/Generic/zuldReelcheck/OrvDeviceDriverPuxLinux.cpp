/*
 * Turns driver requests into typed results or exceptions. Most operations pass their ioctl result
 * through checkError, which on failure asks the driver for sense data over the same descriptor and
 * throws it. The descriptor is the only state that changes between calls, so open has to succeed
 * before any request is useful.
 */
#include "OrvDeviceDriver.h"
#include "OrvDriverRecords.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

// Writes the high byte first whatever the host's order: 0x00000200 becomes 00 00 02 00.
void putBe32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    }
}

} // namespace

ScsiException::ScsiException(const SenseError& sense) : bufferLength(sense.bufferLength)
{
    std::memcpy(buffer, sense.buffer, sizeof buffer);
}

OpenException::OpenException(int number) : error(number), errorString(std::strerror(number))
{
}

SystemException::SystemException(int number) : error(number), errorString(std::strerror(number))
{
}

// The record numbers its bit fields from the low end, while SCSI sense bytes place the first field
// at the high end, so each flag byte is rebuilt instead of copied. A flags_key of 0x31 means fm 1
// and key 3 and becomes 0x83, from which ScsiException::key() reads 3.
SenseError senseFromRecord(const orv_request_sense& r)
{
    SenseError s;
    unsigned char* b = s.buffer;
    b[0] = static_cast<unsigned char>(orv_sense_valid(&r) << 7 | orv_sense_err_code(&r));
    b[1] = r.segnum;
    b[2] = static_cast<unsigned char>(orv_sense_fm(&r) << 7 | orv_sense_eom(&r) << 6 | orv_sense_ili(&r) << 5 |
                                      orv_sense_reserved(&r) << 4 | orv_sense_key(&r));
    putBe32(b + 3, static_cast<std::uint32_t>(r.info));
    b[7] = r.addlen;
    putBe32(b + 8, r.cmdinfo);
    b[12] = r.asc;
    b[13] = r.ascq;
    b[14] = r.fru;
    b[15] = static_cast<unsigned char>(orv_sense_sksv(&r) << 7 | orv_sense_cd(&r) << 6 | orv_sense_reserved2(&r) << 4 |
                                       orv_sense_bpv(&r) << 3 | orv_sense_sim(&r));
    b[16] = r.field[0];
    b[17] = r.field[1];
    // The 109 vendor bytes fill positions 18 to 126, which leaves only the last byte to be set by
    // hand.
    std::memcpy(b + 18, r.vendor, sizeof r.vendor);
    b[127] = 0;
    // Reports the full 128 bytes, whatever the additional length in byte 7 says.
    s.bufferLength = sizeof s.buffer;
    return s;
}

OrvDeviceDriver::OrvDeviceDriver() : io(&systemDeviceIo())
{
}

OrvDeviceDriver::OrvDeviceDriver(DeviceIo& deviceIo) : io(&deviceIo)
{
}

OrvDeviceDriver::~OrvDeviceDriver()
{
    close();
}

void OrvDeviceDriver::open(const char* path)
{
    if (fd >= 0) {
        return;
    }
    fd = io->open(path != nullptr ? path : "", O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        // Saved at once, before another call can overwrite errno.
        const int number = errno;
        fd = -1;
        throw OpenException(number);
    }
}

void OrvDeviceDriver::close()
{
    if (fd >= 0) {
        io->close(fd);
    }
    // Marks the driver closed, so a second close, or the destructor after it, does nothing and
    // open can be used again.
    fd = -1;
}

// When fetching the sense fails as well, requestSense throws SystemException and no ScsiException
// is made, so callers have to expect both.
int OrvDeviceDriver::checkError(int rc)
{
    if (rc < 0) {
        throw ScsiException(requestSense());
    }
    return rc;
}

int OrvDeviceDriver::tapeOp(short op)
{
    orv_stop stop{};
    stop.st_op = static_cast<std::uint16_t>(op);
    stop.st_count = 1;
    return io->ioctl(fd, ORV_TAPE_OPERATION, &stop);
}

void OrvDeviceDriver::rewind()
{
    checkError(tapeOp(ORV_OP_REWIND));
}

void OrvDeviceDriver::unload()
{
    checkError(tapeOp(ORV_OP_UNLOAD));
}

void OrvDeviceDriver::load()
{
    checkError(tapeOp(ORV_OP_LOAD));
}

int OrvDeviceDriver::erase()
{
    return checkError(tapeOp(ORV_OP_ERASE));
}

void OrvDeviceDriver::reserve()
{
    checkError(io->ioctl(fd, ORV_RESERVE, nullptr));
}

int OrvDeviceDriver::release()
{
    return checkError(io->ioctl(fd, ORV_RELEASE, nullptr));
}

void OrvDeviceDriver::tur()
{
    checkError(io->ioctl(fd, ORV_TEST_UNIT_READY, nullptr));
}

SenseError OrvDeviceDriver::requestSense()
{
    orv_request_sense record{};
    // Not routed through checkError, which would call back into this method and recurse for as
    // long as the request kept failing.
    if (io->ioctl(fd, ORV_REQUEST_SENSE, &record) < 0) {
        throw SystemException(errno);
    }
    return senseFromRecord(record);
}

InquiryData OrvDeviceDriver::inquiry()
{
    orv_inquiry_data record{};
    checkError(io->ioctl(fd, ORV_INQUIRY, &record));
    InquiryData data;
    // Copies by width because the fields need not end in a NUL; padding blanks stay in the
    // strings.
    data.vendor.assign(record.vid, sizeof record.vid);
    data.product.assign(record.pid, 8);
    data.vendorSpecific.assign(record.revision, sizeof record.revision);
    return data;
}

InquiryPage OrvDeviceDriver::inquiryPage(int page)
{
    orv_inquiry_page record{};
    record.page_code = static_cast<std::uint8_t>(page);
    checkError(io->ioctl(fd, ORV_INQUIRY_PAGE, &record));
    InquiryPage result;
    std::memcpy(result.data, record.data, sizeof result.data);
    result.length = sizeof result.data;
    return result;
}

LogsensePage OrvDeviceDriver::logsense(unsigned char page)
{
    orv_log_sense_page record{};
    record.page_code = page;
    record.len = 0;
    record.parm_pointer = 0;
    checkError(io->ioctl(fd, ORV_LOG_SENSE, &record));
    LogsensePage result;
    // The big-endian length in bytes 2 and 3 leaves out the 4-byte header: 01 00 gives 256 + 4 =
    // 260. A claim of FF FF gives 65539 and is cut to the 1024 bytes the record holds.
    const std::size_t length = (static_cast<std::size_t>(record.data[2]) << 8 | record.data[3]) + 4;
    result.length = length < sizeof result.data ? length : sizeof result.data;
    std::memcpy(result.data, record.data, result.length);
    return result;
}

ssize_t OrvDeviceDriver::read(void* buffer, std::size_t count)
{
    // Bypasses checkError, so a failure comes back as -1 with errno and no sense is fetched.
    return io->read(fd, buffer, count);
}
