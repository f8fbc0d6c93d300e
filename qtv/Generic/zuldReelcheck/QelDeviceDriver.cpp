/*
 * Runs tape requests through a Windows device handle and throws on failure. Control requests share
 * one helper that uses the same record for input and output; read and write have their own calls.
 * All three paths build their exception in failure(), which adds the drive's sense data to the
 * Windows error code.
 */
#include "QelDeviceDriver.h"

#include "WinDeviceAccess.h"

#include <cstring>

namespace {

std::string fieldText(const char* at, std::size_t width)
{
    // Stops at the first NUL or at the field's width, so an unterminated field is never read past
    // its end; blanks are kept.
    std::size_t length = 0;
    while (length < width && at[length] != '\0') {
        ++length;
    }
    return std::string(at, length);
}

} // namespace

unsigned long ScsiException::senseBytes() const
{
    // The count comes from the record, so it is capped at the size of the array it describes.
    return sense.senseCount < sizeof sense.sense ? sense.senseCount : sizeof sense.sense;
}

void QelDeviceDriver::open(const char* path)
{
    // Drops any handle already held, so opening again switches devices without leaking the old
    // one.
    close();
    handle_ = winDevice::open(path);
    if (handle_ == INVALID_HANDLE_VALUE) {
        throw OpenException{GetLastError()};
    }
}

void QelDeviceDriver::close()
{
    if (handle_ != INVALID_HANDLE_VALUE) {
        winDevice::close(handle_);
    }
    handle_ = INVALID_HANDLE_VALUE;
}

// Calls winDevice::control directly, because controlRequest would come back here on an error. If
// the sense request fails too, the exception still carries the first error.
ScsiException QelDeviceDriver::failure(DWORD error)
{
    ScsiException e{};
    e.error = error;
    QelRequestSense sense{};
    DWORD returned = 0;
    if (winDevice::control(handle_, QelRequest::REQUEST_SENSE, &sense, sizeof sense, sizeof sense, &returned)) {
        e.sense = sense;
    }
    return e;
}

void QelDeviceDriver::controlRequest(DWORD code, void* buffer, DWORD size)
{
    DWORD returned = 0;
    if (!winDevice::control(handle_, code, buffer, size, size, &returned)) {
        // The error code is read before failure() starts its own request, which could replace it.
        throw failure(GetLastError());
    }
}

void QelDeviceDriver::tapeOp(short operation)
{
    QelTapeOperation record{static_cast<std::uint16_t>(operation), 0, 1};
    controlRequest(QelRequest::TAPE_OPERATION, &record, sizeof record);
}

QelIdentity QelDeviceDriver::inquiry()
{
    QelInquiry record{};
    controlRequest(QelRequest::INQUIRY, &record, sizeof record);
    return {fieldText(record.vendor, sizeof record.vendor), fieldText(record.product, sizeof record.product),
            fieldText(record.revision, sizeof record.revision),
            fieldText(record.serialNumber, sizeof record.serialNumber)};
}

QelLogSense QelDeviceDriver::logsense(int page)
{
    QelLogSense record{};
    record.flags = 0x40;
    record.page = static_cast<std::uint32_t>(page);
    controlRequest(QelRequest::LOG_SENSE, &record, sizeof record);
    return record;
}

QelRequestSense QelDeviceDriver::requestSense()
{
    QelRequestSense record{};
    // On an error, failure() tries the sense request once more before the exception leaves.
    controlRequest(QelRequest::REQUEST_SENSE, &record, sizeof record);
    return record;
}

DWORD QelDeviceDriver::read(void* buffer, DWORD size)
{
    DWORD transferred = 0;
    if (!winDevice::read(handle_, buffer, size, &transferred)) {
        throw failure(GetLastError());
    }
    // The count actually moved, which can be smaller than size.
    return transferred;
}

DWORD QelDeviceDriver::write(const void* buffer, DWORD size)
{
    DWORD transferred = 0;
    if (!winDevice::write(handle_, buffer, size, &transferred)) {
        throw failure(GetLastError());
    }
    return transferred;
}
