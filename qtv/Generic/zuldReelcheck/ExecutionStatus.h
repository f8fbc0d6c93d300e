// Execution statuses both SCSI back ends return and the command line maps
// to its result lines.
#pragma once

namespace ExecutionStatus {
constexpr int SUCCESS = 0;
constexpr int IO_FAILED = 5;
constexpr int BUSY = 16;
constexpr int CHECK_CONDITION = 46;
constexpr int TIMED_OUT = 110;
} // namespace ExecutionStatus
