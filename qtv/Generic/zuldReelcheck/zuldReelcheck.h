// The SCSI drive utility: one run opens the drive, runs one command as a
// short SCSI sequence, closes the drive, prints one result line and
// returns the exit status.
#pragma once

#include "ReelcheckCommandLine.h"
#include "SCSITargetCommon.h"

// What a command works on; a command that fails on a system call (not on
// the drive) leaves that call's error number in `systemError`.
struct ReelcheckRun {
    ScsiTarget& target;
    const ReelcheckOptions& options;
    int systemError = 0;
};

// Unknown command word.
constexpr int UNKNOWN_COMMAND = 22;

int tdLoad(ReelcheckRun& run);
int tdUnload(ReelcheckRun& run);
int tdInquiry(ReelcheckRun& run);
int tdLogPage(ReelcheckRun& run);
int tdLogSense(ReelcheckRun& run);
int tdErase(ReelcheckRun& run);
int tdRewind(ReelcheckRun& run);
int tdTur(ReelcheckRun& run);
int tdReserve(ReelcheckRun& run);
int tdRelease(ReelcheckRun& run);
int tdReadQelLabel(ReelcheckRun& run);
int tdReadDump(ReelcheckRun& run);
int tdForceDump(ReelcheckRun& run);
int tdStatus(ReelcheckRun& run);
// Ends the run itself: prints its result line, closes the drive and
// returns the exit status.
int tdCheckPcl(ReelcheckRun& run);

// The text a System Error line shows for an execution status.
const char* statusText(int status);

// Prints the result line of `status` and returns the exit status.
int reportResult(int status, const ReelcheckRun& run);

// The whole run on `target` (closed on entry, closed on return).
int zuldReelcheck(int argc, char** argv, ScsiTarget& target);
