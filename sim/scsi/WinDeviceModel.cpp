// The Windows device layer of the -sim builds: names listed in
// ZULD_SCSI_DEVICES (name=kind:statefile, kind "tape" behind the SCSI
// pass-through, "orvtape" behind the maker's tape driver) are served by the
// device models (the utilities are single-threaded); every other name goes to the system, so its failures are
// the real ones.
#include "QelDriverRecords.h"
#include "ScsiDevice.h"
#include "SenseData.h"
#include "ServedDevices.h"
#include "StateFile.h"
#include "WinDeviceAccess.h"

#include <ntddscsi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

namespace {

// This size and the next, like SENSE_REQUEST, go into a single CDB byte, so they must stay at or
// below 255.
constexpr std::size_t INQUIRY_DATA = 96;
constexpr std::size_t SERIAL_PAGE = 64;
// Taken from the record's own field, so the request asks for no more than the record can hold. It
// is split over two CDB bytes.
constexpr std::size_t LOG_DATA = sizeof(QelLogSense::data);
constexpr unsigned char SENSE_REQUEST = 252;

// The map points into the vector, so the device list must not change once a handle has been
// opened.
struct Served {
    std::vector<ServedDevice> devices;
    std::map<HANDLE, const ServedDevice*> open;
};

// Reads the environment once, on first use; later changes to the variable have no effect. A table
// that cannot be parsed is reported on stderr and leaves the list empty, so that every name then
// goes to the system.
Served& served()
{
    static Served table = [] {
        Served s;
        const char* value = std::getenv("ZULD_SCSI_DEVICES");
        try {
            s.devices = ServedDevices::parseTable(value != nullptr ? value : "");
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "scsi model: %s\n", e.what());
        }
        return s;
    }();
    return table;
}

// Null means the handle is not a served one, and callers then pass the call on to Windows.
const ServedDevice* deviceOf(HANDLE handle)
{
    Served& s = served();
    const auto found = s.open.find(handle);
    return found != s.open.end() ? found->second : nullptr;
}

// Lets a caller set the error and return FALSE in one statement, as the Windows calls do.
BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The command runs inside the callback, on the device that changeDeviceState hands it, so the
// reply is carried out through the captured variable.
ScsiReply execute(const ServedDevice& device, ScsiRequest request)
{
    ScsiReply reply;
    changeDeviceState(device.kind, device.stateFile, [&](ScsiDevice& d) { reply = d.execute(request); });
    return reply;
}

// With ZULD_SCSI_REQUEST_LOG set, every pass-through record received is
// appended to that file as it came, for tests of what the back end sends:
// "cdb <opcode> direction <DataIn> length <DataTransferLength> timeout
// <TimeOutValue> sense <SenseInfoLength> at <SenseInfoOffset>".
void logRequest(const SCSI_PASS_THROUGH_DIRECT& r)
{
    const char* path = std::getenv("ZULD_SCSI_REQUEST_LOG");
    if (path == nullptr) {
        return;
    }
    std::FILE* log = std::fopen(path, "ab");
    // A log that cannot be opened is skipped, so logging does not alter the outcome of a request.
    if (log != nullptr) {
        std::fprintf(log, "cdb 0x%02x direction %u length %lu timeout %lu sense %u at %lu\n", r.Cdb[0],
                     static_cast<unsigned>(r.DataIn), static_cast<unsigned long>(r.DataTransferLength),
                     static_cast<unsigned long>(r.TimeOutValue), static_cast<unsigned>(r.SenseInfoLength),
                     static_cast<unsigned long>(r.SenseInfoOffset));
        std::fclose(log);
    }
}

// As the SCSI port driver: status and sense in the record, data in the
// caller's buffer; an adapter fault fails the request itself.
BOOL passThrough(const ServedDevice& device, void* buffer, DWORD inSize, DWORD outSize, DWORD* returned)
{
    // The size is checked before the cast, because the fields tested next are read from the buffer
    // itself.
    if (buffer == nullptr || inSize < sizeof(SCSI_PASS_THROUGH_DIRECT)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    SCSI_PASS_THROUGH_DIRECT& r = *static_cast<SCSI_PASS_THROUGH_DIRECT*>(buffer);
    // The sense area has to end inside the output buffer: 32 bytes at offset 48 need an outSize of
    // at least 80. Checked here because the copy further down relies on it.
    if (r.Length != sizeof r || r.CdbLength == 0 || r.CdbLength > sizeof r.Cdb ||
        (r.DataTransferLength != 0 && r.DataBuffer == nullptr) ||
        static_cast<std::size_t>(r.SenseInfoOffset) + r.SenseInfoLength > outSize) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // Logged before the command runs, since the transfer and sense lengths are overwritten with
    // the results afterwards.
    logRequest(r);
    ScsiRequest request = cdbRequest(std::vector<unsigned char>(r.Cdb, r.Cdb + r.CdbLength));
    unsigned char* data = static_cast<unsigned char*>(r.DataBuffer);
    // Data out is copied into the request, and data in only sets the allocation. With any other
    // direction the buffer is not touched.
    if (r.DataIn == SCSI_IOCTL_DATA_OUT) {
        request.dataOut.assign(data, data + r.DataTransferLength);
    } else if (r.DataIn == SCSI_IOCTL_DATA_IN) {
        request.allocation = r.DataTransferLength;
    }
    const ScsiReply reply = execute(device, request);
    // Without an answer from the device there is no SCSI status to give, so the record is left as
    // the caller filled it.
    if (reply.transportFault()) {
        return fail(ERROR_IO_DEVICE);
    }
    // The length field becomes the count delivered: 96 asked and 36 returned leave 36. An empty
    // reply skips the copy, as its data pointer may be null.
    if (r.DataIn == SCSI_IOCTL_DATA_IN) {
        const std::size_t delivered = std::min<std::size_t>(reply.data.size(), r.DataTransferLength);
        if (delivered != 0) {
            std::memcpy(data, reply.data.data(), delivered);
        }
        r.DataTransferLength = static_cast<ULONG>(delivered);
    }
    const std::size_t sense = std::min<std::size_t>(reply.sense.size(), r.SenseInfoLength);
    if (sense != 0) {
        std::memcpy(static_cast<unsigned char*>(buffer) + r.SenseInfoOffset, reply.sense.data(), sense);
    }
    // Tells the caller how much sense was stored, 0 when there was none.
    r.SenseInfoLength = static_cast<UCHAR>(sense);
    // A check condition still makes the call succeed, so the caller has to look at this field to
    // learn that the drive refused.
    r.ScsiStatus = reply.status;
    *returned = outSize;
    return TRUE;
}

// The Windows error the maker's driver gives a request the drive refused.
DWORD refusal(const ScsiReply& reply)
{
    // Judged from the outside in: a lost device first, then the status, and the sense key only
    // when neither decides.
    if (reply.transportFault()) {
        return ERROR_IO_DEVICE;
    }
    if (reply.status == ScsiStatus::BUSY || reply.status == ScsiStatus::RESERVATION_CONFLICT) {
        return ERROR_BUSY;
    }
    // The sense key is the low four bits of byte 2 in fixed-format sense. With fewer than three
    // bytes it counts as 0 and ends in the general I/O error.
    const unsigned char key = reply.sense.size() > 2 ? reply.sense[2] & 0x0F : 0;
    switch (key) {
    case 0x02:
        return ERROR_NOT_READY;
    case 0x07:
        return ERROR_WRITE_PROTECT;
    // BLANK CHECK, which the tape model gives for a read at the end of data.
    case 0x08:
        return ERROR_NO_DATA_DETECTED;
    default:
        return ERROR_IO_DEVICE;
    }
}

// Runs one CDB for the maker's driver; a refused one keeps its sense for
// the driver's request sense and fails with the driver's error.
bool run(const ServedDevice& device, const ScsiRequest& request, ScsiReply& reply)
{
    reply = execute(device, request);
    if (reply.good()) {
        return true;
    }
    // Replaces whatever sense was kept, even with an empty one, so the next request sense speaks
    // of the latest refusal. A good command leaves the older sense in place.
    device.lastSense = reply.sense;
    // Set after the command has run, so that file work done for it cannot change the error the
    // caller sees.
    SetLastError(refusal(reply));
    return false;
}

// Gives the six-byte CDB for an operation of the driver. Load and unload differ only in bit 0 of
// byte 4. An empty result marks an unknown operation, which the caller must refuse before running
// it.
std::vector<unsigned char> tapeOperation(std::uint16_t operation)
{
    switch (operation) {
    case QelTapeOp::LOAD:
        return {0x1B, 0, 0, 0, 1, 0};
    case QelTapeOp::UNLOAD:
        return {0x1B, 0, 0, 0, 0, 0};
    case QelTapeOp::REWIND:
        return {0x01, 0, 0, 0, 0, 0};
    case QelTapeOp::ERASE:
        return {0x19, 1, 0, 0, 0, 0};
    case QelTapeOp::TEST_UNIT_READY:
        return {0x00, 0, 0, 0, 0, 0};
    default:
        return {};
    }
}

// Stops at the field width, the count or the end of the data, whichever comes first. It neither
// pads nor terminates, so the caller has to fill the field beforehand.
void copyText(char* to, std::size_t width, const std::vector<unsigned char>& from, std::size_t at, std::size_t count)
{
    for (std::size_t i = 0; i < width && i < count && at + i < from.size(); ++i) {
        to[i] = static_cast<char>(from[at + i]);
    }
}

// Serves one request of the maker's driver. The buffer is both input and output, so each case
// checks the size before treating it as its record.
BOOL qelRequest(const ServedDevice& device, DWORD code, void* buffer, DWORD size)
{
    ScsiReply reply;
    switch (code) {
    case QelRequest::TAPE_OPERATION: {
        if (size < sizeof(QelTapeOperation)) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        const std::vector<unsigned char> c = tapeOperation(static_cast<QelTapeOperation*>(buffer)->operation);
        if (c.empty()) {
            return fail(ERROR_INVALID_FUNCTION);
        }
        return run(device, cdbRequest(c), reply) ? TRUE : FALSE;
    }
    case QelRequest::INQUIRY: {
        if (size < sizeof(QelInquiry)) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        QelInquiry& record = *static_cast<QelInquiry*>(buffer);
        std::memset(&record, 0, sizeof record);
        if (!run(device, cdbRequest({0x12, 0, 0, 0, INQUIRY_DATA, 0}, INQUIRY_DATA), reply)) {
            return FALSE;
        }
        // Standard inquiry data holds the vendor at byte 8, the product at 16 and the revision at
        // 32. Whatever a short reply lacks stays zero from the memset.
        copyText(record.vendor, sizeof record.vendor, reply.data, 8, 8);
        copyText(record.product, sizeof record.product, reply.data, 16, 16);
        copyText(record.revision, sizeof record.revision, reply.data, 32, 4);
        // The driver's serial field is blank-filled to its width.
        std::memset(record.serialNumber, ' ', sizeof record.serialNumber);
        // The serial number is optional: if the drive refuses the page or sends less than a
        // header, the field stays blank and the request still succeeds. Byte 3 is the length of
        // the text after the four-byte header.
        if (run(device, cdbRequest({0x12, 1, 0x80, 0, SERIAL_PAGE, 0}, SERIAL_PAGE), reply) && reply.data.size() > 3) {
            copyText(record.serialNumber, sizeof record.serialNumber, reply.data, 4, reply.data[3]);
        }
        return TRUE;
    }
    case QelRequest::LOG_SENSE: {
        if (size < sizeof(QelLogSense)) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        QelLogSense& record = *static_cast<QelLogSense*>(buffer);
        // The page is an input, so only the data field is cleared later. The bit 0x40 asks for
        // cumulative values: page 0x3D is sent as 0x7D.
        const unsigned char page = static_cast<unsigned char>(0x40 | (record.page & 0x3F));
        if (!run(device, cdbRequest({0x4D, 0, page, 0, 0, 0, 0, LOG_DATA >> 8, LOG_DATA & 0xFF, 0}, LOG_DATA), reply)) {
            return FALSE;
        }
        // A page shorter than the field is followed by zeros rather than by the caller's old
        // bytes.
        std::memset(record.data, 0, sizeof record.data);
        std::memcpy(record.data, reply.data.data(), std::min(reply.data.size(), sizeof record.data));
        return TRUE;
    }
    case QelRequest::REQUEST_SENSE: {
        if (size < sizeof(QelRequestSense)) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        // Sense kept from a failed request is handed out once. Only when there is none does the
        // drive get a REQUEST SENSE of its own, which would by then no longer describe the earlier
        // failure.
        std::vector<unsigned char> sense = device.lastSense;
        device.lastSense.clear();
        if (sense.empty()) {
            if (!run(device, cdbRequest({0x03, 0, 0, 0, SENSE_REQUEST, 0}, SENSE_REQUEST), reply)) {
                return FALSE;
            }
            // REQUEST SENSE succeeds and returns the sense as its data, not in the reply's sense
            // field.
            sense = reply.data;
        }
        QelRequestSense& record = *static_cast<QelRequestSense*>(buffer);
        std::memset(&record, 0, sizeof record);
        const std::size_t count = std::min(sense.size(), sizeof record.sense);
        std::memcpy(record.sense, sense.data(), count);
        record.senseCount = static_cast<std::uint32_t>(count);
        return TRUE;
    }
    default:
        return fail(ERROR_INVALID_FUNCTION);
    }
}

// A variable-block read: the block's bytes (at most `size`), none at a
// file mark, a failure with the sense kept for anything else.
BOOL qelRead(const ServedDevice& device, void* buffer, DWORD size, DWORD* transferred)
{
    // The READ command has a three-byte transfer length, so a larger buffer is used only up to
    // 0xFFFFFF bytes.
    const std::size_t length = std::min<std::size_t>(size, 0xFFFFFF);
    ScsiReply reply;
    const bool good = run(device, variableBlockRead(length), reply);
    // A file mark and a block of another size are ordinary results here, though the drive reports
    // them as check conditions.
    if (!good && !isFilemarkOrLengthMismatch(reply.sense)) {
        return FALSE;
    }
    if (!good) {
        // run has stored the sense of this outcome; left there, a later request sense would report
        // a failure for a read that succeeded.
        device.lastSense.clear();
    }
    const std::size_t got = std::min(reply.data.size(), length);
    if (got != 0) {
        std::memcpy(buffer, reply.data.data(), got);
    }
    *transferred = static_cast<DWORD>(got);
    return TRUE;
}

// Callers expect Windows results, so an exception from the model is printed and becomes a device
// error instead of passing through them.
template <typename Request>
BOOL guarded(Request request)
{
    try {
        return request();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scsi model: %s\n", e.what());
        return fail(ERROR_IO_DEVICE);
    }
}

} // namespace

namespace winDevice {

HANDLE open(const char* name)
{
    Served& s = served();
    for (const ServedDevice& device : s.devices) {
        // The first entry with this exact path wins. A null name matches none and goes to the
        // system call below.
        if (name != nullptr && device.path == name) {
            // A handle of the system's own, so that it is unique and closable.
            const HANDLE handle = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, 0, nullptr);
            // A failed open is not recorded; the caller gets the invalid handle together with the
            // system's error.
            if (handle != INVALID_HANDLE_VALUE) {
                s.open[handle] = &device;
            }
            return handle;
        }
    }
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

// The handle decides the route: the system for a handle not in the map, otherwise the pass-through
// or the maker's driver, according to the device's front.
BOOL control(HANDLE handle, DWORD code, void* buffer, DWORD inSize, DWORD outSize, DWORD* returned)
{
    const ServedDevice* device = deviceOf(handle);
    if (device == nullptr) {
        return DeviceIoControl(handle, code, buffer, inSize, buffer, outSize, returned, nullptr);
    }
    if (device->front == DeviceFront::ScsiGeneric) {
        if (code != IOCTL_SCSI_PASS_THROUGH_DIRECT) {
            return fail(ERROR_INVALID_FUNCTION);
        }
        return guarded([&] { return passThrough(*device, buffer, inSize, outSize, returned); });
    }
    // The maker's driver answers in the record it was given, so both sizes must be the same.
    if (inSize != outSize) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    *returned = 0;
    return guarded([&] {
        // Reports the whole record on success and nothing on failure; there are no partial
        // results.
        const BOOL done = qelRequest(*device, code, buffer, outSize);
        *returned = done ? outSize : 0;
        return done;
    });
}

BOOL read(HANDLE handle, void* buffer, DWORD size, DWORD* transferred)
{
    const ServedDevice* device = deviceOf(handle);
    if (device == nullptr) {
        return ReadFile(handle, buffer, size, transferred, nullptr);
    }
    *transferred = 0;
    // Plain reads belong to the maker's tape driver; behind the pass-through, a read has to be
    // sent as a CDB.
    if (device->front != DeviceFront::OrvTapeDriver) {
        return fail(ERROR_INVALID_FUNCTION);
    }
    return guarded([&] { return qelRead(*device, buffer, size, transferred); });
}

BOOL write(HANDLE handle, const void* buffer, DWORD size, DWORD* transferred)
{
    if (deviceOf(handle) == nullptr) {
        return WriteFile(handle, buffer, size, transferred, nullptr);
    }
    *transferred = 0;
    return fail(ERROR_INVALID_FUNCTION); // no served device takes writes
}

BOOL close(HANDLE handle)
{
    Served& s = served();
    {
        // Removed before the handle is closed, because Windows may give the same value to the next
        // file opened, which would then be taken for the device. For a system handle this does
        // nothing.
        s.open.erase(handle);
    }
    return CloseHandle(handle);
}

} // namespace winDevice
