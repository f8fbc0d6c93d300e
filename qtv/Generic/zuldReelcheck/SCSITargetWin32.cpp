/*
 * Sends SCSI commands to a Windows device through the direct pass-through request and turns the
 * replies into execution statuses. openDevice resolves the given name, by way of the registry's
 * device map when it is an address name, keeps the handle in deviceHandle and ends with the
 * initial inquiry. scsiExecCDB needs that handle: it fills one request, times it and passes the
 * outcome to storeOutcome, which records it in the command. INVALID_HANDLE_VALUE in deviceHandle
 * marks a closed device, and closeDevice puts it back.
 */
#include "SCSITargetWin32.h"

#include "SCSITargetCommon.h"
#include "WinDeviceAccess.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace PassThrough;

namespace {

constexpr std::size_t NAME_LIMIT = 255;
constexpr DWORD VALUE_BUFFER = 512;
constexpr int QUERY_TRIES = 5;
constexpr unsigned char DATA_UNSPECIFIED = SCSI_IOCTL_DATA_UNSPECIFIED;

} // namespace

bool parseAddressName(const std::string& name, AddressName& address)
{
    // A two-letter prefix and one digit, such as "mt0", is the shortest address name.
    if (name.size() < 3) {
        return false;
    }
    std::string prefix = name.substr(0, 2);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (prefix != "MT" && prefix != "LB" && prefix != "OP") {
        return false;
    }
    // The numbers go into a local first, so a refused name leaves the caller's address untouched.
    // Numbers not given stay 0: "MT3.1" means target 3, unit 1, bus 0, port 0.
    AddressName read;
    const int numbers = std::sscanf(name.c_str() + 2, "%d.%d.%d.%d", &read.targetId, &read.lun, &read.bus, &read.port);
    if (numbers < 1 || numbers > 4) {
        return false;
    }
    address = read;
    return true;
}

std::string deviceMapKey(const AddressName& a)
{
    // The fixed text takes 72 characters and each of the four numbers at most 11, so 116
    // characters and the terminator fit.
    char key[160];
    std::snprintf(key, sizeof key,
                  "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port %d\\Scsi Bus %d\\Target Id %d\\Logical Unit Id %d", a.port,
                  a.bus, a.targetId, a.lun);
    return key;
}

long readScsiDeviceName(const AddressName& address, std::string& deviceName)
{
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, deviceMapKey(address).c_str(), 0, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // The extra byte leaves room for a terminator, because a registry string may be stored without
    // one.
    char value[VALUE_BUFFER + 1];
    DWORD type = 0;
    DWORD size = 0;
    for (int attempt = 0; attempt < QUERY_TRIES; ++attempt) {
        // The query overwrites size with the length it found, so the full capacity has to be set
        // again before each try.
        size = VALUE_BUFFER;
        status = RegQueryValueExA(key, "DeviceName", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        if (status == ERROR_SUCCESS) {
            break;
        }
    }
    RegCloseKey(key);
    // A value of another type leaves deviceName unchanged although the status is success, which is
    // why resolveDeviceName also tests for an empty name.
    if (status == ERROR_SUCCESS && type == REG_SZ) {
        value[std::min<DWORD>(size, VALUE_BUFFER)] = '\0';
        deviceName = value;
    }
    return status;
}

std::string resolveDeviceName(const char* given)
{
    const std::string name = std::string(given).substr(0, NAME_LIMIT);
    AddressName address;
    if (name[0] == '/' || !parseAddressName(name, address)) {
        return name;
    }
    std::string deviceName;
    if (readScsiDeviceName(address, deviceName) != ERROR_SUCCESS || deviceName.empty()) {
        return name;
    }
    // A map entry "Tape0" becomes "//./Tape0", which opens the device rather than a file of that
    // name.
    return "//./" + deviceName;
}

int passThroughStatus(bool sent, unsigned char scsiStatus)
{
    if (!sent) {
        return FAILED;
    }
    switch (scsiStatus) {
    // 0x10 is the intermediate status of a linked command and counts as good; 0x18 below is a
    // reservation conflict and is reported like busy.
    case 0x00:
    case 0x10:
        return ExecutionStatus::SUCCESS;
    case 0x02:
        return CHECK_CONDITION;
    case 0x08:
    case 0x18:
        return BUSY;
    default:
        return FAILED;
    }
}

int openFailureStatus(unsigned long windowsError)
{
    switch (windowsError) {
    case ERROR_BUSY:
        return BUSY;
    case ERROR_NOT_READY:
        return CHECK_CONDITION;
    default:
        return FAILED;
    }
}

int storeOutcome(ScsiCommand& cmd, bool sent, unsigned char scsiStatus, long long elapsedSeconds,
                 unsigned long windowsError)
{
    int result = passThroughStatus(sent, scsiStatus);
    // The driver gets a few seconds more than the command, so a request can succeed and still be
    // late. With a time-out of 60, an answer after 60 seconds is on time, and one after 62 becomes
    // FAILED even with SCSI status 0x00.
    const bool late = elapsedSeconds > static_cast<long long>(cmd.getTimeOut());
    cmd.setTimeoutOccured(late);
    cmd.setHostStatus(late ? HOST_TIMED_OUT : HOST_NO_STATUS);
    if (late) {
        result = FAILED;
    }
    cmd.setTargetStatus(scsiStatus);
    cmd.setExecutionStatus(result);
    cmd.setAdditionalFailureCode(result != 0 ? windowsError : 0);
    return result;
}

// The address arguments do not select the device here: it is named.
int ScsiTarget::openDevice(unsigned char, unsigned long long, unsigned char, unsigned long long, char* name)
{
    if (name == nullptr || name[0] == '\0') {
        return FAILED;
    }
    driverName = name;
    const HANDLE handle = winDevice::open(resolveDeviceName(name).c_str());
    if (handle == INVALID_HANDLE_VALUE) {
        deviceHandle = INVALID_HANDLE_VALUE;
        // The last error is read before another Win32 call can replace it.
        return openFailureStatus(GetLastError());
    }
    deviceHandle = handle;
    return retrieveInitialInquiryData();
}

int ScsiTarget::scsiExecCDB(ScsiCommand& cmd)
{
    PassThroughRequest request;
    std::memset(&request, 0, sizeof request);
    // Sense data is cleared before the handle check, so a command refused with NOT_OPEN does not
    // keep the sense of an earlier run.
    cmd.clearSenseData();
    if (deviceHandle == INVALID_HANDLE_VALUE) {
        return NOT_OPEN;
    }
    SCSI_PASS_THROUGH_DIRECT& r = request.record;
    r.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    r.CdbLength = static_cast<UCHAR>(std::min<std::size_t>(cmd.getCdbLength(), sizeof r.Cdb));
    // The request has 192 - 60 = 132 bytes for sense data. A command with room for 252 therefore
    // asks for 132, which also fits the one-byte length field.
    const std::size_t senseLength = std::min(cmd.getSenseDataLength(), sizeof request.sense);
    r.SenseInfoLength = static_cast<UCHAR>(senseLength);
    switch (cmd.getDataDirection()) {
    case SCSI_DATA_IN:
        r.DataIn = SCSI_IOCTL_DATA_IN;
        break;
    case SCSI_DATA_OUT:
        r.DataIn = SCSI_IOCTL_DATA_OUT;
        break;
    case SCSI_DATA_NO_XFER:
        r.DataIn = DATA_UNSPECIFIED;
        break;
    }
    r.DataTransferLength = static_cast<ULONG>(cmd.getIoDataLength());
    r.TimeOutValue = static_cast<ULONG>(cmd.getTimeOut() + EXTRA_SECONDS);
    r.DataBuffer = cmd.getIoData();
    r.SenseInfoOffset = SENSE_OFFSET;
    std::memcpy(r.Cdb, cmd.getCdb(), r.CdbLength);

    DWORD returned = 0;
    const std::time_t before = std::time(nullptr);
    // The input is the record alone, while the output size spans the whole request so that the
    // sense bytes behind the record can come back.
    const BOOL sent = winDevice::control(deviceHandle, IOCTL_SCSI_PASS_THROUGH_DIRECT, &request,
                                         sizeof(SCSI_PASS_THROUGH_DIRECT), sizeof request, &returned);
    const DWORD windowsError = sent ? ERROR_SUCCESS : GetLastError();
    const std::time_t after = std::time(nullptr);

    // The driver may claim more sense than the command holds: copy only what fits.
    std::memcpy(cmd.getSenseData(), request.sense, senseLength);
    const int result =
        storeOutcome(cmd, sent != FALSE, r.ScsiStatus, static_cast<long long>(after - before), windowsError);
    return result;
}

int ScsiTarget::closeDevice()
{
    // A second close finds the invalid handle and does nothing.
    if (deviceHandle != INVALID_HANDLE_VALUE) {
        winDevice::close(deviceHandle);
    }
    deviceHandle = INVALID_HANDLE_VALUE;
    return 0;
}
