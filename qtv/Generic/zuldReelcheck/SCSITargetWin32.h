// Details of the Windows SCSI pass-through back end that its tests check
// directly: the request buffer, the address names and the status mapping.
#pragma once

#include "ExecutionStatus.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <ntddscsi.h>

#include <cstddef>
#include <string>

namespace PassThrough {
// The command was not sent: no device is open.
constexpr int NOT_OPEN = 11;
// Any other SCSI status, a failed request or a time-out; also a failed open.
constexpr int FAILED = 2;
constexpr int BUSY = ExecutionStatus::BUSY;
constexpr int CHECK_CONDITION = ExecutionStatus::CHECK_CONDITION;
// The host status a command is given when it ran out of time, else this.
constexpr unsigned char HOST_TIMED_OUT = 5;
constexpr unsigned char HOST_NO_STATUS = 255;
// Seconds the driver gets beyond the command's own time-out.
constexpr unsigned long EXTRA_SECONDS = 3;
constexpr unsigned char SENSE_OFFSET = 60;
constexpr std::size_t REQUEST_SIZE = 192;
} // namespace PassThrough

// The buffer of one execution: the direct pass-through record, then the
// sense bytes the driver fills.
struct PassThroughRequest {
    SCSI_PASS_THROUGH_DIRECT record;
    unsigned char unused[PassThrough::SENSE_OFFSET - sizeof(SCSI_PASS_THROUGH_DIRECT)];
    unsigned char sense[PassThrough::REQUEST_SIZE - PassThrough::SENSE_OFFSET];
};
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 56, "pass-through record is 56 bytes");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, ScsiStatus) == 2, "ScsiStatus at 2");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, PathId) == 3, "PathId at 3");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TargetId) == 4, "TargetId at 4");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Lun) == 5, "Lun at 5");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, CdbLength) == 6, "CdbLength at 6");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoLength) == 7, "SenseInfoLength at 7");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataIn) == 8, "DataIn at 8");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == 12, "DataTransferLength at 12");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TimeOutValue) == 16, "TimeOutValue at 16");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == 24, "DataBuffer at 24");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == 32, "SenseInfoOffset at 32");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == 36, "Cdb at 36");
static_assert(offsetof(PassThroughRequest, sense) == PassThrough::SENSE_OFFSET, "sense bytes at 60");
static_assert(sizeof(PassThroughRequest) == PassThrough::REQUEST_SIZE, "request buffer is 192 bytes");
static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == 0x4D014, "direct pass-through request number");

// A SCSI address named by "MT", "LB" or "OP" and one to four numbers.
struct AddressName {
    int targetId = 0;
    int lun = 0;
    int bus = 0;
    int port = 0;
};

// True when `name` is an address name; `address` then holds its numbers.
bool parseAddressName(const std::string& name, AddressName& address);

// The registry key of the SCSI device map for one logical unit.
std::string deviceMapKey(const AddressName& address);

// Reads the unit's "DeviceName" from the device map: 0 and the name, or
// the registry error of the open or of the last query.
long readScsiDeviceName(const AddressName& address, std::string& deviceName);

// The name to open: an address name becomes "//./" and the device name
// of the map; every other name, or one the map does not hold, stays.
std::string resolveDeviceName(const char* name);

// The execution status from the request's outcome and the SCSI status.
int passThroughStatus(bool sent, unsigned char scsiStatus);

class ScsiCommand;
// Stores the outcome of one sent (or failed) request in `cmd` and returns
// its execution status: a request that took longer than the command's
// time-out failed whatever the device said. The failure code kept is the
// Windows error of the request.
int storeOutcome(ScsiCommand& cmd, bool sent, unsigned char scsiStatus, long long elapsedSeconds,
                 unsigned long windowsError);

// The open's status from the Windows error of a failed CreateFileA.
int openFailureStatus(unsigned long windowsError);
