// Details of the SCSI generic back end that its tests check directly.
#pragma once

#include "ExecutionStatus.h"

// The driver's host_status (low byte) as the utilities report it.
unsigned char translateHostadapterStatus(unsigned int hostStatus);

// Execution status of one SG_IO from its provisional result and the
// header's status fields.
int sgExecutionStatus(int provisional, unsigned int maskedStatus, unsigned int hostStatus);

namespace ScsiGeneric {
// The command was not sent: no driver, one too old, or no open device.
constexpr int NO_DRIVER = 8;
constexpr int CHECK_CONDITION = ExecutionStatus::CHECK_CONDITION;
constexpr int BUSY = ExecutionStatus::BUSY;
constexpr int TIMED_OUT = ExecutionStatus::TIMED_OUT;
constexpr int FAILED = ExecutionStatus::IO_FAILED;
constexpr int OPEN_FAILED = 2;
constexpr int LOWEST_VERSION = 30000;
constexpr unsigned int SG_MAJOR = 21;
constexpr int LAST_NODE = 254;
} // namespace ScsiGeneric
