/*
 * Answers control requests and reads on served devices by running device models. The table is
 * fixed at construction; find() picks an entry from it, and ioctl() and read() branch on that
 * entry's front. Requests that reach a model here go through changeDeviceState, which loads it
 * from its state file, runs one action and saves it, so no model lives on between calls. On the
 * generic path a model exception becomes a message on standard error and EIO, while execute() lets
 * it pass to its caller.
 */
#include "ServedDevices.h"

#include "ChangerDriverFront.h"
#include "OrvDriverFront.h"
#include "ScsiDevice.h"
#include "StateFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <scsi/sg.h>
#include <stdexcept>

namespace {

// Driver status the SCSI generic driver adds when it returns sense data.
constexpr unsigned short DRIVER_SENSE = 0x08;
// scsiIo refuses longer command blocks with EINVAL.
constexpr unsigned int MAX_CDB = 16;

// Gives "" for an unset variable, so callers can build a std::string from it. secure_getenv also
// hides variables from a process in secure execution mode, such as a set-user-ID program, which
// therefore gets an empty table and the defaults.
const char* environment(const char* name)
{
    const char* value = secure_getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

ServedDevices::ServedDevices(std::vector<ServedDevice> devices, unsigned int initiator, int sgVersion)
    : devices_(std::move(devices)), initiator_(initiator), sgVersion_(sgVersion)
{
}

// Base 0 lets the initiator be written in hexadecimal, "0x10" being 16; the version is read as
// decimal. An empty variable counts as unset.
ServedDevices ServedDevices::fromEnvironment()
{
    const std::string initiator = environment("ZULD_SCSI_INITIATOR");
    const std::string version = environment("ZULD_SCSI_SG_VERSION");
    return ServedDevices(parseTable(environment("ZULD_SCSI_DEVICES")),
                         initiator.empty() ? 1u
                                           : static_cast<unsigned int>(std::strtoul(initiator.c_str(), nullptr, 0)),
                         version.empty() ? DEFAULT_SG_VERSION : std::atoi(version.c_str()));
}

// Compares the path text exactly, without resolving links or relative names; the first of two
// equal entries wins. The result points into devices_, so it is valid only as long as this object.
const ServedDevice* ServedDevices::find(const char* path) const
{
    if (path == nullptr) {
        return nullptr;
    }
    for (const ServedDevice& device : devices_) {
        if (device.path == path) {
            return &device;
        }
    }
    return nullptr;
}

int ServedDevices::ioctl(const ServedDevice& device, unsigned long request, void* argument) const
{
    // The maker's fronts come before the null check, so their handlers receive the argument
    // unchecked.
    if (device.front == DeviceFront::OrvTapeDriver) {
        return orvDriverIoctl(*this, device, request, argument);
    }
    if (device.front == DeviceFront::OrvChangerDriver) {
        return changerDriverIoctl(*this, device, request, argument);
    }
    // A reset never looks at its argument, so null is accepted for that request alone.
    if (argument == nullptr && request != SG_SCSI_RESET) {
        errno = EFAULT;
        return -1;
    }
    switch (request) {
    case SG_GET_VERSION_NUM:
        *static_cast<int*>(argument) = sgVersion_;
        return 0;
    case SG_GET_SCSI_ID:
        return scsiId(device, argument);
    case SG_IO:
        return scsiIo(device, argument);
    case SG_SCSI_RESET:
        try {
            // Whatever sort of reset was asked for, the whole model is reset, and its new state is
            // saved for other processes too.
            changeDeviceState(device.kind, device.stateFile, [](ScsiDevice& d) { d.reset(); });
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "scsi model: %s\n", e.what());
            errno = EIO;
            return -1;
        }
    default:
        errno = ENOTTY;
        return -1;
    }
}

// Only the maker's tape driver serves plain reads; the other fronts fail with EINVAL.
ssize_t ServedDevices::read(const ServedDevice& device, void* buffer, std::size_t count) const
{
    if (device.front == DeviceFront::OrvTapeDriver) {
        return orvDriverRead(*this, device, buffer, count);
    }
    errno = EINVAL;
    return -1;
}

// Takes the request by value because the initiator is overwritten with this process's own,
// whatever the caller set. The reply is returned only after the state is saved; a failed save
// throws and the reply is lost.
ScsiReply ServedDevices::execute(const ServedDevice& device, ScsiRequest request) const
{
    request.initiator = initiator_;
    ScsiReply reply;
    changeDeviceState(device.kind, device.stateFile, [&](ScsiDevice& d) { reply = d.execute(request); });
    return reply;
}

int ServedDevices::scsiId(const ServedDevice& device, void* argument) const
{
    try {
        sg_scsi_id id;
        // Filled in a local copy and handed over at the end, so a failure leaves the caller's
        // structure untouched; the zeroing covers the fields not set below.
        std::memset(&id, 0, sizeof id);
        changeDeviceState(device.kind, device.stateFile, [&](ScsiDevice& d) {
            const ScsiAddress a = d.address();
            id.host_no = a.host;
            id.channel = a.channel;
            id.scsi_id = a.id;
            id.lun = a.lun;
            id.scsi_type = d.scsiType();
        });
        id.h_cmd_per_lun = 1;
        id.d_queue_depth = 1;
        std::memcpy(argument, &id, sizeof id);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scsi model: %s\n", e.what());
        errno = EIO;
        return -1;
    }
}

// As the SCSI generic driver: the status byte and its masked form, the
// adapter and driver status, at most mx_sb_len sense bytes, at most
// dxfer_len data bytes with the rest as the residual, and the check flag
// whenever any of these is not clean.

int ServedDevices::scsiIo(const ServedDevice& device, void* argument) const
{
    sg_io_hdr_t& h = *static_cast<sg_io_hdr_t*>(argument);
    // A missing data buffer is accepted when the length is 0 or the direction says no data moves.
    if (h.interface_id != 'S' || h.cmdp == nullptr || h.cmd_len == 0 || h.cmd_len > MAX_CDB ||
        (h.dxfer_len != 0 && h.dxferp == nullptr && h.dxfer_direction != SG_DXFER_NONE)) {
        errno = EINVAL;
        return -1;
    }
    ScsiRequest request;
    request.cdb.assign(h.cmdp, h.cmdp + h.cmd_len);
    request.initiator = initiator_;
    const unsigned char* data = static_cast<const unsigned char*>(h.dxferp);
    if (h.dxfer_direction == SG_DXFER_TO_DEV) {
        request.dataOut.assign(data, data + h.dxfer_len);
    } else if (h.dxfer_direction == SG_DXFER_FROM_DEV) {
        request.allocation = h.dxfer_len;
    }
    ScsiReply reply;
    try {
        reply = execute(device, request);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scsi model: %s\n", e.what());
        errno = EIO;
        return -1;
    }
    std::size_t delivered = 0;
    if (h.dxfer_direction == SG_DXFER_FROM_DEV) {
        // With 96 bytes asked for and 36 answered, 36 are copied and the residual is 60; a longer
        // answer is cut to the buffer and leaves 0.
        delivered = std::min<std::size_t>(reply.data.size(), h.dxfer_len);
        if (delivered != 0) {
            std::memcpy(h.dxferp, reply.data.data(), delivered);
        }
        h.resid = static_cast<int>(h.dxfer_len - delivered);
    } else {
        h.resid = 0;
    }
    const std::size_t sense = std::min<std::size_t>(reply.sense.size(), h.mx_sb_len);
    if (sense != 0 && h.sbp != nullptr) {
        std::memcpy(h.sbp, reply.sense.data(), sense);
    }
    // Without a sense buffer, or with mx_sb_len 0, this is 0, which also keeps DRIVER_SENSE out of
    // the driver status below.
    h.sb_len_wr = static_cast<unsigned char>(h.sbp != nullptr ? sense : 0);
    h.status = reply.status;
    // The masked form drops bit 0: CHECK CONDITION 0x02 becomes 0x01, BUSY 0x08 becomes 0x04.
    h.masked_status = static_cast<unsigned char>((reply.status >> 1) & 0x7F);
    h.msg_status = 0;
    h.host_status = static_cast<unsigned short>(reply.hostStatus);
    h.driver_status = static_cast<unsigned short>(reply.driverStatus | (h.sb_len_wr != 0 ? DRIVER_SENSE : 0));
    h.duration = 0;
    // Has to follow the three status fields it tests.
    h.info = (h.status != 0 || h.host_status != 0 || h.driver_status != 0) ? SG_INFO_CHECK : 0;
    // A check condition or transport fault also returns 0, since the request itself was carried
    // out; callers must look at the header's status fields.
    return 0;
}
