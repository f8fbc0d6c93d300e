// Cancelling a mount that has not happened yet, with an unmount of the drive
// when the server finds it too late to cancel.
#include "MountInternal.h"
#include "MountLookups.h"
#include "Request.h"
#include "Utils.h"
#include "zuldMount.h"

namespace {

void buildCancel(Request& request, const char* serverTaskId, bool blockedOnly)
{
    // For task "T1" the plain form is match[streq(Task."TaskId" "T1")]. With blockedOnly the same
    // test is wrapped in and(...) beside a test for the state "blocked", so both pieces around the
    // id must switch together to keep the brackets balanced.
    request.append(blockedOnly ? " match[and(streq(Task.\"TaskId\" \"" : " match[streq(Task.\"TaskId\" \"")
        .appendQuotable(serverTaskId)
        .append(blockedOnly ? "\") streq(Task.\"TaskState\" \"blocked\"))]" : "\")]")
        .finish();
}

// A refused cancel means the mount is under way: once it shows (or after
// the polls) the drive is unmounted instead.
int cancelOrUnmount(ZULDHandle h, const zuldTask& task, const char* driveToUnmount)
{
    // Both names are needed for the polling below, so they are checked before the cancel goes out.
    if (!Utils::isQuotable(task.drive) || !Utils::isQuotable(task.cartpcl))
        return ZULD_INVALID_PARAMETER;
    Request request("cancel");
    buildCancel(request, task.taskid, false);
    const int sent = request.send(h);
    if (sent != ZULD_OK)
        return sent;
    // Sending and waiting are separate steps so that a request that could not be sent returns its
    // error without touching the drive. Only a cancel that was sent but did not end in ZULD_OK
    // goes on to the unmount.
    if (getFinalResponse(h, request.taskId()) == ZULD_OK)
        return ZULD_OK;
    for (int poll = 0; poll < kCancelPolls; ++poll) {
        // A non-zero result ends the wait early. If it stays zero for kCancelPolls rounds the
        // unmount is tried all the same, and its status becomes the result.
        if (countPhysicalMounts(h, task.drive, task.cartpcl) != 0)
            break;
        apiSleep(kCancelPollSleep);
    }
    return zuldUnmountDrive(h, driveToUnmount, 1, nullptr, nullptr);
}

int findClientTask(ZULDHandle h, const char* taskId, zuldTask* task)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (!Utils::isQuotable(taskId))
        return ZULD_INVALID_PARAMETER;
    return lookupTaskOfClient(h, taskId, task);
}

// The server knows a mount by its drive and cartridge, not by the volume.
int cancelOnDrive(ZULDHandle h, const char* volume, const char* drive)
{
    // Goes from volume to cartridge PCL, then from drive and PCL to the task; a failed lookup
    // returns before anything is cancelled.
    zuldVolume vol{};
    int rc = lookupVolume(h, volume, &vol);
    if (rc != ZULD_OK)
        return rc;
    zuldTask task{};
    rc = lookupTaskOfDriveAndCartridge(h, drive, vol.pcl, &task);
    if (rc != ZULD_OK)
        return rc;
    return cancelOrUnmount(h, task, drive);
}

} // namespace

extern "C" int zuldCancelMount(ZULDHandle h, const char* taskId)
{
    zuldTask task{};
    const int rc = findClientTask(h, taskId, &task);
    if (rc != ZULD_OK)
        return rc;
    return cancelOrUnmount(h, task, task.drive);
}

// Leaves the decision to the server by matching on the task state too. A mount that is no longer
// blocked does not match, and there is no fallback to an unmount as in zuldCancelMount.
extern "C" int zuldCancelBlockedMount(ZULDHandle h, const char* taskId)
{
    zuldTask task{};
    const int rc = findClientTask(h, taskId, &task);
    if (rc != ZULD_OK)
        return rc;
    Request request("cancel");
    buildCancel(request, task.taskid, true);
    return request.sendAndWait(h);
}

extern "C" int zuldCancelMountVD(ZULDHandle h, const char* volume, const char* drive)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (!Utils::isQuotable(volume) || !Utils::isQuotable(drive))
        return ZULD_INVALID_PARAMETER;
    return cancelOnDrive(h, volume, drive);
}

// Resolves access to a drive name first, then follows the same path as zuldCancelMountVD.
extern "C" int zuldCancelMountVH(ZULDHandle h, const char* volume, const char* access)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (!Utils::isQuotable(volume) || !Utils::isQuotable(access))
        return ZULD_INVALID_PARAMETER;
    zuldDriveManager dm{};
    const int rc = lookupDriveManager(h, access, nullptr, &dm);
    if (rc != ZULD_OK)
        return rc;
    return cancelOnDrive(h, volume, dm.drive);
}
