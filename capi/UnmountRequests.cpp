// Unmounting a volume, a drive, or the drive of a drive manager.
#include "MountLookups.h"
#include "Request.h"
#include "ResponseParser.h"
#include "TaskIdKeeper.h"
#include "Utils.h"
#include "zuldMount.h"

namespace {

// The attributes of a drive-cartridge access, in the order the record
// takes its values.
constexpr const char* kDcaReport =
    " report[DriveCartridgeAccess.\"DriveName\" DriveCartridgeAccess.\"CartridgePCL\" "
    "DriveCartridgeAccess.\"ApplicationName\" DriveCartridgeAccess.\"AIName\" "
    "DriveCartridgeAccess.\"DriveCartridgeAccessTimeMount\" "
    "DriveCartridgeAccess.\"DriveCartridgeAccessTimeUnmount\" "
    "DriveCartridgeAccess.\"BytesTransferedFromHost\" DriveCartridgeAccess.\"BytesWrittenToTape\" "
    "DriveCartridgeAccess.\"BytesTransferedToHost\" DriveCartridgeAccess.\"BytesReadFromTape\" "
    "DriveCartridgeAccess.\"ReadCompression\" DriveCartridgeAccess.\"WriteCompression\" "
    "DriveCartridgeAccess.\"DriveCartridgeAccessHardReadErrorCount\" "
    "DriveCartridgeAccess.\"DriveCartridgeAccessSoftReadErrorCount\" "
    "DriveCartridgeAccess.\"DriveCartridgeAccessHardWriteErrorCount\" "
    "DriveCartridgeAccess.\"DriveCartridgeAccessSoftWriteErrorCount\" "
    "DriveCartridgeAccess.\"NonMediumErrors\" DriveCartridgeAccess.\"LifeTimeLoadCycles\" "
    "DriveCartridgeAccess.\"LifeTimeCleaningCycles\" DriveCartridgeAccess.\"CleaningRequired\" "
    "DriveCartridgeAccess.\"NominalCapacity\" DriveCartridgeAccess.\"RemainingCapacity\" "
    "DriveCartridgeAccess.\"TapeAlertFlags\"]";

// Sends the unmount; without wait files it. The final answer is left in the
// parser for the caller to read.
int runUnmount(ZULDHandle h, Request& request, const char* volume, const char* drive, int wait, zuldFailure* f)
{
    // Without wait the call ends once the server has accepted the request. The task is then filed
    // as accepted under its id, so that its later status has an entry to go to; a refused request
    // is not filed.
    if (wait == 0) {
        const int rc = request.sendAndWaitAccepted(h);
        if (rc == ZULD_OK) {
            TaskIdKeeper().addTaskId(request.taskId(), TaskIdKeeper::kUnmount, volume, drive,
                                     responsetype::TYPE_ACCEPTED);
        }
        return rc;
    }
    const int rc = request.sendAndWait(h);
    // The failure details are looked up by this request's task id, and f is written only when a
    // waited unmount fails.
    if (rc != ZULD_OK)
        copyFailure(h, request.taskId(), f);
    return rc;
}

} // namespace

extern "C" int zuldUnmountVolume(ZULDHandle h, const char* name, zuldDCA* dca, int wait, const char* taskId,
                                 zuldFailure* f)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    // A null taskId is allowed, a null or unquotable one being told apart by the second check.
    if (!Utils::isQuotable(name) || !isQuotableOrAbsent(taskId))
        return ZULD_INVALID_PARAMETER;
    Request request("unmount", taskId);
    // The report is requested in every case, even when the caller does not wait or passes no dca.
    request.clause("volname", name).append(kDcaReport).finish();
    const int rc = runUnmount(h, request, name, "", wait, f);
    // The access values come with the final answer. Without wait only the acceptance has been
    // received, so dca is left untouched then, as it is after a failure.
    if (rc == ZULD_OK && wait != 0 && dca != nullptr)
        handleParser(h)->parseDCAResponse(dca);
    return rc;
}

// Selects by drive name instead of volume and asks for no report, so success is told by the status
// alone. Without wait the task is filed with an empty volume and this drive.
extern "C" int zuldUnmountDrive(ZULDHandle h, const char* name, int wait, const char* taskId, zuldFailure* f)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (!Utils::isQuotable(name) || !isQuotableOrAbsent(taskId))
        return ZULD_INVALID_PARAMETER;
    Request request("unmount", taskId);
    request.append(" type[DRIVE] match[streq(Drive.\"DriveName\" \"").appendQuotable(name).append("\")]").finish();
    return runUnmount(h, request, "", name, wait, f);
}

// Takes two steps: access is resolved to its drive manager, and the drive named in that record is
// then unmounted.
extern "C" int zuldUnmountHandle(ZULDHandle h, const char* access, zuldDCA*, int wait, const char* taskId,
                                 zuldFailure* f)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (!Utils::isQuotable(access) || !isQuotableOrAbsent(taskId))
        return ZULD_INVALID_PARAMETER;
    zuldDriveManager dm{};
    // A failed lookup returns its own status before any unmount is sent, and f is not filled.
    const int rc = lookupDriveManager(h, access, nullptr, &dm);
    if (rc != ZULD_OK)
        return rc;
    // The drive name found goes through the same quotable check as a caller's, so an unquotable
    // one ends in ZULD_INVALID_PARAMETER. wait, taskId and f apply to this request only.
    return zuldUnmountDrive(h, dm.drive, wait, taskId, f);
}
