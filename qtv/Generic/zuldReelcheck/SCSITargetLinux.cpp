/*
 * Drives a tape unit through the Linux SCSI generic driver. Opening either uses the given device
 * name or tries the sg nodes in turn until one reports the wanted address, then takes the address
 * from the driver and reads the drive's identity. Each command is copied into an sg_io_hdr_t, sent
 * with SG_IO, and its several status values are folded into one execution status. Calls on an open
 * descriptor go through the DeviceIo seam, while device nodes are looked up, made and removed
 * directly.
 */
#include "SCSITargetLinux.h"

#include "DeviceIo.h"
#include "SCSITargetCommon.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <scsi/sg.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace ScsiGeneric;

namespace {

// Driver status of a command the driver itself timed out.
constexpr unsigned int DRIVER_TIMEOUT = 6;

DeviceIo& ioOf(DeviceIo* io)
{
    return io != nullptr ? *io : systemDeviceIo();
}

// Only the low 32 bits of the LUN are compared, because the driver reports it as an int.
bool sameAddress(const sg_scsi_id& id, unsigned char host, unsigned long long target, unsigned char bus,
                 unsigned long long lun)
{
    return static_cast<unsigned long long>(id.host_no) == host && static_cast<unsigned long long>(id.channel) == bus &&
           static_cast<unsigned long long>(id.scsi_id) == target &&
           static_cast<unsigned int>(id.lun) == static_cast<unsigned int>(lun & 0xFFFFFFFFull);
}

} // namespace

// Looks the low byte up by position: 3 gives 5, and 9 or more lies behind the table and gives 12.
unsigned char translateHostadapterStatus(unsigned int hostStatus)
{
    static const unsigned char table[] = {0, 1, 10, 5, 1, 11, 8, 12, 7};
    const unsigned int low = hostStatus & 0xFF;
    return low < sizeof table ? table[low] : 12;
}

// A provisional 0 wins over the other two arguments. After that the device's status is judged
// before the host's, so a check condition is reported as such whatever the adapter says.
int sgExecutionStatus(int provisional, unsigned int maskedStatus, unsigned int hostStatus)
{
    if (provisional == 0) {
        return 0;
    }
    // The masked status is the SCSI status byte shifted right by one: check condition 0x02 arrives
    // as 1, busy 0x08 as 4 and reservation conflict 0x18 as 0x0C. Condition met, 0x04, arrives as
    // 2 and counts as success below.
    const unsigned int m = maskedStatus;
    if (m == 1) {
        return CHECK_CONDITION;
    }
    if ((m & 2) != 0 || ((m & 4) != 0 && (m & 1) != 0)) {
        return 0;
    }
    if ((m & 4) != 0 || m == 0x0C) {
        return BUSY;
    }
    switch (hostStatus) {
    case 2:
    case 11:
        return BUSY;
    case 3:
        return TIMED_OUT;
    default:
        return FAILED;
    }
}

int ScsiTarget::openDevice(unsigned char host, unsigned long long target, unsigned char bus, unsigned long long lunId,
                           char* name)
{
    DeviceIo& io = ioOf(deviceIo);
    driverName = name != nullptr ? name : "";
    // Nodes the scan made for other devices must not stay behind, the one
    // it found stays for the open below.
    for (int n = 0; driverName.empty() && n <= LAST_NODE; ++n) {
        const std::string path = "/dev/sg" + std::to_string(n);
        struct stat st;
        bool created = false;
        // A missing node is made just for the probe. `created` remembers this, so that nodes which
        // already existed are not removed.
        if (::stat(path.c_str(), &st) != 0) {
            created = ::mknod(path.c_str(), S_IFCHR | 0640, makedev(SG_MAJOR, n)) == 0;
        }
        const int fd = io.open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) {
            sg_scsi_id id;
            std::memset(&id, 0, sizeof id);
            const bool found = io.ioctl(fd, SG_GET_SCSI_ID, &id) == 0 && sameAddress(id, host, target, bus, lunId);
            // The probe's descriptor is closed on a match too; the open after the loop is the one
            // that is kept.
            io.close(fd);
            if (found) {
                driverName = path;
                break;
            }
        }
        if (created) {
            ::unlink(path.c_str());
        }
    }
    // When the search found nothing the name is still empty, and the system's open fails on an
    // empty path, so this ends in OPEN_FAILED.
    deviceHandle = io.open(driverName.c_str(), O_RDWR | O_NONBLOCK);
    if (deviceHandle < 0) {
        systemError = errno;
        deviceHandle = -1;
        return OPEN_FAILED;
    }
    sg_scsi_id id;
    std::memset(&id, 0, sizeof id);
    if (io.ioctl(deviceHandle, SG_GET_SCSI_ID, &id) != 0) {
        // errno must be saved before closeDevice(), because the close may overwrite it.
        systemError = errno;
        closeDevice();
        return OPEN_FAILED;
    }
    // From here on the address is what the driver reports. With a given device name this replaces
    // the host, target, bus and LUN the caller passed.
    hostAdapterId = static_cast<unsigned char>(id.host_no);
    busNumber = static_cast<unsigned char>(id.channel);
    targetId = static_cast<unsigned int>(id.scsi_id);
    lun = static_cast<unsigned int>(id.lun);
    return retrieveInitialInquiryData();
}

int ScsiTarget::scsiExecCDB(ScsiCommand& cmd)
{
    DeviceIo& io = ioOf(deviceIo);
    int version = 0;
    // Returns before the command is touched, so its status values and sense bytes are still those
    // from before the call.
    if (deviceHandle < 0 || io.ioctl(deviceHandle, SG_GET_VERSION_NUM, &version) != 0 || version < LOWEST_VERSION) {
        return NO_DRIVER;
    }
    sg_io_hdr_t header;
    std::memset(&header, 0, sizeof header);
    // A command object can be sent again; without this, sense bytes from the previous run could be
    // taken for the new result.
    cmd.clearSenseData();
    header.interface_id = 'S';
    switch (cmd.getDataDirection()) {
    case SCSI_DATA_IN:
        header.dxfer_direction = SG_DXFER_FROM_DEV;
        break;
    case SCSI_DATA_OUT:
        header.dxfer_direction = SG_DXFER_TO_DEV;
        break;
    case SCSI_DATA_NO_XFER:
        header.dxfer_direction = SG_DXFER_NONE;
        break;
    }
    // Without a transfer the length stays 0, which also forces the residual below to 0.
    if (header.dxfer_direction != SG_DXFER_NONE) {
        header.dxfer_len = static_cast<unsigned int>(cmd.getIoDataLength());
        header.dxferp = cmd.getIoData();
    }
    header.cmd_len = static_cast<unsigned char>(cmd.getCdbLength());
    header.mx_sb_len = static_cast<unsigned char>(cmd.getSenseDataLength());
    header.cmdp = cmd.getCdb();
    header.sbp = cmd.getSenseData();
    // SG_IO counts in milliseconds: an inquiry's 300 seconds become 300000.
    header.timeout = static_cast<unsigned int>(cmd.getTimeOut() * 1000);

    int result = io.ioctl(deviceHandle, SG_IO, &header) != 0 || (header.info & SG_INFO_CHECK) != 0 ? 2 : 0;
    cmd.setHostStatus(translateHostadapterStatus(header.host_status));
    // These cases set the time-out flag, and result 2 keeps sgExecutionStatus() from returning 0
    // at once. The flag and the status can differ: with no device status, host status 3 gives
    // TIMED_OUT, but 2 gives BUSY with the flag set.
    if (header.host_status == 1 || header.host_status == 2 || header.host_status == 3 ||
        header.driver_status == DRIVER_TIMEOUT) {
        cmd.setHostStatus(5);
        cmd.setTimeoutOccured(true);
        result = 2;
    } else {
        cmd.setTimeoutOccured(false);
    }
    result = sgExecutionStatus(result, header.masked_status, header.host_status);
    // A residual larger than the transfer can only be a driver's fault;
    // it then counts as nothing delivered.
    const unsigned int resid = header.resid > 0 ? static_cast<unsigned int>(header.resid) : 0;
    // 36 bytes asked for with a residual of 6 make getTransferredLength() return 30.
    cmd.setResidual(resid < header.dxfer_len ? resid : header.dxfer_len);
    cmd.setTargetStatus(header.status);
    cmd.setAdditionalFailureCode(header.driver_status);
    cmd.setExecutionStatus(result);
    return result;
}

// May be called repeatedly: the handle is reset to -1, so a second call closes nothing. Address
// and identity stay for a later open.
int ScsiTarget::closeDevice()
{
    if (deviceHandle >= 0) {
        ioOf(deviceIo).close(deviceHandle);
    }
    deviceHandle = -1;
    return 0;
}

// No command resets the drive; the request is the driver's device reset.
int ScsiTarget::resetDevice()
{
    if (deviceHandle < 0) {
        return NO_DRIVER;
    }
    int what = SG_SCSI_RESET_DEVICE;
    return ioOf(deviceIo).ioctl(deviceHandle, SG_SCSI_RESET, &what) == 0 ? 0 : FAILED;
}
