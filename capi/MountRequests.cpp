// Mounting volumes and cartridges, and what is known of the tasks that were
// sent without waiting for their end.
#include <cstring>
#include <string>

#include "CatalogueInternal.h"
#include "ErrorCodes.h"
#include "MountInternal.h"
#include "MountLookups.h"
#include "Request.h"
#include "ResponseParser.h"
#include "TaskIdKeeper.h"
#include "Utils.h"
#include "zuldMount.h"
#include "zuldService.h"

namespace {

// A device error of the 3000 range: the cartridge may still be on its way
// back to a slot.
constexpr int kDeviceError = 50;
// Room for the mount handle that zuldMountVolumeHandleAcc has to receive but has no parameter to
// hand back.
constexpr std::size_t kPrivateHandleSize = 512;

// Every text a mount puts between double quotes, tested before the first of
// its requests goes out.
bool mountTextsQuotable(const char* object, const char* drive, const char* where, const char* taskId)
{
    // Only the object is required; drive, where and taskId may be null, and their clauses are then
    // left out or, for the task id, settled by the request.
    return Utils::isQuotable(object) && isQuotableOrAbsent(drive) && isQuotableOrAbsent(where) &&
           isQuotableOrAbsent(taskId);
}

using RecoveryWait = bool (*)(ZULDHandle, const char*);

// What a mount names its object by, and how it waits for the cartridge to
// get back to a slot after a device error.
struct MountTarget {
    // Adds to the request the part that names the object and the report whose first value ends up
    // in the caller's buffer.
    void (*select)(Request&, const char*);
    // Called after kDeviceError only. Its result is not used, so it delays the error but does not
    // change it.
    RecoveryWait recover;
};

void selectVolume(Request& request, const char* name)
{
    // The volume goes in as a clause of its own, and the reported logical mount handle is what
    // copyFirstValue later puts into handleBuf.
    request.clause("volname", name).append(" report[MountLogical.\"MountLogicalHandle\"]");
}

void selectCartridge(Request& request, const char* pcl)
{
    // A cartridge is picked by a match on its PCL instead of a name clause. The report asks for
    // the drive name, so driveBuf gets the drive and not a handle.
    request.append(" match[")
        .append(cartridgePrefixMatch(pcl).c_str())
        .append("] type[PARTITION] report[MountPhysical.\"DriveName\"]");
}

// The pairs must stay together: the wait uses the same kind of name, volume or PCL, that the
// selection put into the request.
const MountTarget kVolume{selectVolume, waitForErrorRecovery};
const MountTarget kCartridge{selectCartridge, waitForCartridgeSlot};

// Common kernel of volume and cartridge mounts. It builds one request from the target's selection
// and the optional clauses, then either returns on acceptance and files the task, or waits for the
// end and copies out the result or the failure details. It does not clear f, which is
// mountAfresh's work.
int sendMount(const MountTarget& target, ZULDHandle h, const char* object, const char* drive, char* buf,
              std::size_t* buflen, const char* where, int blocking, int wait, const char* taskId, zuldFailure* f,
              int accessMode)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    // Tested here as well as in mountAfresh, because the two kernels built on this function can be
    // called without passing through mountAfresh.
    if (!mountTextsQuotable(object, drive, where, taskId))
        return ZULD_INVALID_PARAMETER;
    // taskId may be null, so the code below asks the request for its id instead of using the
    // parameter.
    Request request("mount", taskId);
    // Any value but 0 asks for read-only; with 0 the clause is left out altogether.
    if (accessMode != 0)
        request.clause("accessmode", "readonly");
    target.select(request, object);
    if (drive != nullptr)
        request.clause("drive", drive);
    // blocking is told to the server, while wait decides which answer this call returns on. The
    // two are independent, so an immediate mount can still be waited for.
    request.clause("when", blocking != 0 ? "blocking" : "immediate");
    if (where != nullptr)
        request.clause("where", where);
    request.finish();
    if (wait == 0) {
        // On this path buf, buflen and f are left as they are: acceptance carries neither a result
        // nor a failure of the mount itself.
        const int rc = request.sendAndWaitAccepted(h);
        if (rc == ZULD_OK) {
            // Filed only once the server has accepted the task, so a refused mount leaves no
            // record. The record is what the task status calls below read. For a cartridge mount
            // the object filed is the PCL, and a drive left open is filed as empty text.
            TaskIdKeeper().addTaskId(request.taskId(), TaskIdKeeper::kMount, object, drive != nullptr ? drive : "",
                                     responsetype::TYPE_ACCEPTED);
        }
        return rc;
    }
    const int rc = request.sendAndWait(h);
    if (rc == ZULD_OK) {
        copyFirstValue(h, buf, buflen);
        return rc;
    }
    // Has to come before the recovery wait. The wait sends requests of its own, after which the
    // answer in hand would no longer be the error answer of this task.
    copyFailure(h, request.taskId(), f);
    // The caller still gets the device error, but only after the cartridge is seen in a slot or
    // the wait gives up, so a retry does not start while it is on its way.
    if (rc == kDeviceError)
        target.recover(h, object);
    return rc;
}

// Asks again and again how many slots match, up to kRecoveryPolls times. True means that at least
// one was found; false covers both a wait that ran out and a query that failed.
bool waitForSlotOf(ZULDHandle h, const std::string& match)
{
    for (int poll = 0; poll < kRecoveryPolls; ++poll) {
        long n = 0;
        const int rc = zuldGetNumSlots(h, &n, match.c_str());
        if (rc == ZULD_OK && n > 0)
            return true;
        // Not found only means that the cartridge is not back yet, so the polling goes on. Any
        // other error would not be cured by waiting and ends it at once.
        if (rc != ZULD_OK && rc != ZULD_NOT_FOUND)
            return false;
        apiSleep(kRecoveryPollSleep);
    }
    return false;
}

using MountKernel = int (*)(ZULDHandle, const char*, const char*, char*, std::size_t*, const char*, int, int,
                            const char*, zuldFailure*, int);

// The public mounts start the caller's failure details afresh; the kernels
// leave them as they find them.
int mountAfresh(MountKernel kernel, ZULDHandle h, const char* object, const char* drive, char* buf, std::size_t* buflen,
                const char* where, int blocking, int wait, const char* taskId, zuldFailure* f, int accessMode)
{
    // Both checks come before the reset, so a call refused here leaves the caller's f as it was.
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (!mountTextsQuotable(object, drive, where, taskId))
        return ZULD_INVALID_PARAMETER;
    if (f != nullptr)
        std::memset(f, 0, sizeof *f);
    return kernel(h, object, drive, buf, buflen, where, blocking, wait, taskId, f, accessMode);
}

// A caller who wants the failure details is told the slot the volume was in
// before the mount moved it.
int mountVolumeFromSlot(ZULDHandle h, const char* name, const char* drive, char* handleBuf, std::size_t* buflen,
                        const char* where, int blocking, int wait, const char* taskId, zuldFailure* f, int accessMode)
{
    // The lookup costs one more request, so it is made only when there is an f to hold the slot
    // name.
    if (f != nullptr) {
        Request lookup("show");
        lookup.append(" report[Slot.\"SlotName\"] match[streq(Volume.\"VolumeName\" \"")
            .appendQuotable(name)
            .append("\")]")
            .finish();
        // With f given, a lookup that does not succeed ends the call before the mount request goes
        // out. f is then still in its cleared state.
        const int rc = lookup.sendAndWait(h);
        if (rc != ZULD_OK)
            return rc;
        // Going in, len is the room of the slot field; a longer name is cut to fit with its NUL,
        // and the full length that comes back is not used.
        std::size_t len = sizeof f->slot;
        copyFirstValue(h, f->slot, &len);
    }
    return zuldMountVolumeKernel(h, name, drive, handleBuf, buflen, where, blocking, wait, taskId, f, accessMode);
}

// The task's text into the caller's buffer of *len bytes; the copy fills
// the buffer without a terminator when the text is that long.
void copyTaskText(const std::string& text, char* buf, std::size_t* len)
{
    // Zero room is refused along with the null pointers, which lets a caller ask for the status
    // alone.
    if (buf == nullptr || len == nullptr || *len == 0)
        return;
    std::memset(buf, 0, *len);
    // For a text of six characters and *len 8, six are copied, two NULs follow and *len becomes 6.
    // With *len 4, four are copied, no NUL follows and *len stays 4. Unlike copyFirstValue, *len
    // tells what was copied and not the full length.
    const std::size_t n = text.size() < *len ? text.size() : *len;
    std::memcpy(buf, text.data(), n);
    *len = n;
}

} // namespace

// Neither clears f nor looks up the slot, so a slot name already in f is still there when the
// mount is sent.
int zuldMountVolumeKernel(ZULDHandle h, const char* name, const char* drive, char* handleBuf, std::size_t* buflen,
                          const char* where, int blocking, int wait, const char* taskId, zuldFailure* f, int accessMode)
{
    return sendMount(kVolume, h, name, drive, handleBuf, buflen, where, blocking, wait, taskId, f, accessMode);
}

int zuldMountCartridge_(ZULDHandle h, const char* pcl, const char* drive, char* driveBuf, std::size_t* buflen,
                        const char* where, int blocking, int wait, const char* taskId, zuldFailure* f, int accessMode)
{
    return sendMount(kCartridge, h, pcl, drive, driveBuf, buflen, where, blocking, wait, taskId, f, accessMode);
}

bool waitForErrorRecovery(ZULDHandle h, const char* vol)
{
    if (h == nullptr || !Utils::isQuotable(vol))
        return false;
    return waitForSlotOf(h, volumeNameMatch(vol));
}

// Uses the same prefix match with which selectCartridge chose the cartridge, so the wait looks at
// the cartridges the mount could have picked.
bool waitForCartridgeSlot(ZULDHandle h, const char* pcl)
{
    if (h == nullptr || !Utils::isQuotable(pcl))
        return false;
    return waitForSlotOf(h, cartridgePrefixMatch(pcl));
}

extern "C" int zuldMountVolume(ZULDHandle h, const char* name, const char* drive, char* handleBuf, size_t* buflen,
                               const char* where, int blocking, int wait, const char* taskId, zuldFailure* f)
{
    return zuldMountVolumeAcc(h, name, drive, handleBuf, buflen, where, blocking, wait, taskId, f, 0);
}

// Runs through mountAfresh, which checks and clears, then mountVolumeFromSlot, which notes the
// slot, and last the kernel.
extern "C" int zuldMountVolumeAcc(ZULDHandle h, const char* name, const char* drive, char* handleBuf, size_t* buflen,
                                  const char* where, int blocking, int wait, const char* taskId, zuldFailure* f,
                                  int accessMode)
{
    return mountAfresh(mountVolumeFromSlot, h, name, drive, handleBuf, buflen, where, blocking, wait, taskId, f,
                       accessMode);
}

extern "C" int zuldMountVolumeDirect(ZULDHandle h, const char* name, const char* drive, char* handleBuf, size_t* buflen,
                                     const char* where, int blocking, int wait, const char* taskId, zuldFailure* f)
{
    return zuldMountVolumeDirectAcc(h, name, drive, handleBuf, buflen, where, blocking, wait, taskId, f, 0);
}

// Goes from mountAfresh straight to the kernel, so no slot lookup is made even when f is given.
extern "C" int zuldMountVolumeDirectAcc(ZULDHandle h, const char* name, const char* drive, char* handleBuf,
                                        size_t* buflen, const char* where, int blocking, int wait, const char* taskId,
                                        zuldFailure* f, int accessMode)
{
    return mountAfresh(zuldMountVolumeKernel, h, name, drive, handleBuf, buflen, where, blocking, wait, taskId, f,
                       accessMode);
}

extern "C" int zuldMountVolumeHandle(ZULDHandle h, const char* name, const char* accessHandle, const char* where,
                                     int blocking, int wait, const char* taskId, zuldFailure* f)
{
    return zuldMountVolumeHandleAcc(h, name, accessHandle, where, blocking, wait, taskId, f, 0);
}

// Turns the access handle into a drive name and then mounts as zuldMountVolumeAcc does, with where
// limiting both the lookup and the mount.
extern "C" int zuldMountVolumeHandleAcc(ZULDHandle h, const char* name, const char* accessHandle, const char* where,
                                        int blocking, int wait, const char* taskId, zuldFailure* f, int accessMode)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    // The drive is not known yet, hence the null. The access handle is tested by itself because it
    // may not be absent.
    if (!Utils::isQuotable(accessHandle) || !mountTextsQuotable(name, nullptr, where, taskId)) {
        return ZULD_INVALID_PARAMETER;
    }
    zuldDriveManager dm{};
    // When this fails, f has not been cleared yet, since the reset happens in mountAfresh.
    const int rc = lookupDriveManager(h, accessHandle, where, &dm);
    if (rc != ZULD_OK)
        return rc;
    char mountHandle[kPrivateHandleSize];
    std::size_t len = sizeof mountHandle;
    // The drive name comes from a server answer, so mountAfresh tests it for quoting like a
    // caller's text. The mount handle is dropped on return.
    return mountAfresh(mountVolumeFromSlot, h, name, dm.drive, mountHandle, &len, where, blocking, wait, taskId, f,
                       accessMode);
}

extern "C" int zuldMountCartridgeDirect(ZULDHandle h, const char* pcl, const char* drive, char* driveBuf,
                                        size_t* buflen, const char* where, int blocking, int wait, const char* taskId,
                                        zuldFailure* f)
{
    return zuldMountCartridgeDirectAcc(h, pcl, drive, driveBuf, buflen, where, blocking, wait, taskId, f, 0);
}

extern "C" int zuldMountCartridgeDirectAcc(ZULDHandle h, const char* pcl, const char* drive, char* driveBuf,
                                           size_t* buflen, const char* where, int blocking, int wait,
                                           const char* taskId, zuldFailure* f, int accessMode)
{
    return mountAfresh(zuldMountCartridge_, h, pcl, drive, driveBuf, buflen, where, blocking, wait, taskId, f,
                       accessMode);
}

namespace {

// Reads the record filed for the task without asking the server. The return value is the response
// type on record, not a ZULD status, and *errorCode is written only when that type is TYPE_ERROR.
int filedTaskStatus(const char* taskId, int* errorCode, int* operation, char* volbuf, size_t* vbuflen, char* drivebuf,
                    size_t* dbuflen)
{
    std::string response, volume, drive;
    const int status = TaskIdKeeper().getTaskIdStatus(taskId, operation, response, volume, drive);
    copyTaskText(volume, volbuf, vbuflen);
    copyTaskText(drive, drivebuf, dbuflen);
    if (errorCode != nullptr && status == responsetype::TYPE_ERROR) {
        *errorCode = translateErrorCode(response.c_str());
    }
    return status;
}

} // namespace

extern "C" int zuldGetTaskIdStatus(ZULDHandle h, const char* taskId, int* errorCode, int* operation, char* volbuf,
                                   size_t* vbuflen, char* drivebuf, size_t* dbuflen)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (taskId == nullptr)
        return ZULD_INVALID_PARAMETER;
    // Must run before the record is read, so that the status reflects whatever this call takes in.
    // zuldGetFiledTaskStatus differs by leaving this step out.
    checkAsyncResponse(h);
    return filedTaskStatus(taskId, errorCode, operation, volbuf, vbuflen, drivebuf, dbuflen);
}

int zuldGetFiledTaskStatus(ZULDHandle h, const char* taskId, int* errorCode, int* operation)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (taskId == nullptr)
        return ZULD_INVALID_PARAMETER;
    // The null buffers make copyTaskText return at once, so only the status, the error code and
    // the operation come back.
    return filedTaskStatus(taskId, errorCode, operation, nullptr, nullptr, nullptr, nullptr);
}

extern "C" int zuldGetTasks(ZULDHandle h, long start, long* nTasks, zuldTask* tasks, const char* match,
                            const char* order)
{
    // Built on the first call and shared afterwards. parseTaskResponse reads the answer to this
    // report, so a change to the fields has to be checked against it.
    static const RangeReport report{R"(report[Task."TaskID" Task."TaskPriority" Task."TaskState" Task."UserHelpState" )"
                                    R"(Task."TaskDispatchTime" Task."ApplicationName" Library."LibraryName" )"
                                    R"(Task."theTaskDriveName" Task."theTaskCartridgePCL" Task."TaskArrivalTime" )"
                                    R"(Task."TaskHandle" Task."clientTaskID"] number)"};
    return getRange(h, "show", report, start, nTasks, tasks, match, order, "strlohi(Task.\"TaskPriority\")",
                    &ResponseParser::parseTaskResponse);
}

extern "C" int zuldGetNumTasks(ZULDHandle h, long* nTasks, const char* match)
{
    return getNumObjects(h, "Task.\"TaskId\"", nTasks, match, false);
}
