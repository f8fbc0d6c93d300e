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
#include "zuldMount.h"

namespace {

// A device error of the 3000 range: the cartridge may still be on its way
// back to a slot.
constexpr int kDeviceError = 50;
constexpr std::size_t kPrivateHandleSize = 512;

// Every text a mount puts between double quotes, tested before the first of
// its requests goes out.
bool mountTextsQuotable(const char* object, const char* drive, const char* where,
                        const char* taskId) {
  return isQuotable(object) && isQuotableOrAbsent(drive) && isQuotableOrAbsent(where) &&
         isQuotableOrAbsent(taskId);
}

void finishPlacement(Request& request, const char* drive, const char* where, int blocking) {
  if (drive != nullptr) request.clause("drive", drive);
  request.clause("when", blocking != 0 ? "blocking" : "immediate");
  if (where != nullptr) request.clause("where", where);
  request.finish();
}

using RecoveryWait = bool (*)(ZULDHandle, const char*);

int runMount(ZULDHandle h, Request& request, const char* object, const char* drive, char* buf,
             std::size_t* buflen, int wait, zuldFailure* f, RecoveryWait recover) {
  if (wait == 0) {
    const int rc = request.sendAndWaitAccepted(h);
    if (rc == ZULD_OK) {
      TaskIdKeeper().addTaskId(request.taskId(), TaskIdKeeper::kMount, object,
                               drive != nullptr ? drive : "", ResponseParser::TYPE_ACCEPTED);
    }
    return rc;
  }
  const int rc = request.sendAndWait(h);
  if (rc == ZULD_OK) {
    copyFirstValue(h, buf, buflen);
    return rc;
  }
  copyFailure(h, request.taskId(), f);
  if (rc == kDeviceError) recover(h, object);
  return rc;
}

bool waitForSlotOf(ZULDHandle h, const std::string& match) {
  for (int poll = 0; poll < kRecoveryPolls; ++poll) {
    long n = 0;
    const int rc = zuldGetNumSlots(h, &n, match.c_str());
    if (rc == ZULD_OK && n > 0) return true;
    if (rc != ZULD_OK && rc != ZULD_NOT_FOUND) return false;
    apiSleep(kRecoveryPollSleep);
  }
  return false;
}

int mountVolume(ZULDHandle h, const char* name, const char* drive, char* handleBuf,
                std::size_t* buflen, const char* where, int blocking, int wait, const char* taskId,
                zuldFailure* f, int accessMode) {
  if (h == nullptr) return ZULD_INVALID_HANDLE;
  if (!mountTextsQuotable(name, drive, where, taskId)) return ZULD_INVALID_PARAMETER;
  if (f != nullptr) {
    std::memset(f, 0, sizeof *f);
    Request lookup("show");
    lookup.append(" report[Slot.\"SlotName\"] match[streq(Volume.\"VolumeName\" \"")
        .appendQuotable(name)
        .append("\")]")
        .finish();
    const int rc = lookup.sendAndWait(h);
    if (rc != ZULD_OK) return rc;
    std::size_t len = sizeof f->slot;
    copyFirstValue(h, f->slot, &len);
  }
  return zuldMountVolumeKernel(h, name, drive, handleBuf, buflen, where, blocking, wait, taskId, f,
                               accessMode);
}

int mountVolumeDirect(ZULDHandle h, const char* name, const char* drive, char* handleBuf,
                      std::size_t* buflen, const char* where, int blocking, int wait,
                      const char* taskId, zuldFailure* f, int accessMode) {
  if (h == nullptr) return ZULD_INVALID_HANDLE;
  if (!mountTextsQuotable(name, drive, where, taskId)) return ZULD_INVALID_PARAMETER;
  if (f != nullptr) std::memset(f, 0, sizeof *f);
  return zuldMountVolumeKernel(h, name, drive, handleBuf, buflen, where, blocking, wait, taskId, f,
                               accessMode);
}

int mountVolumeHandle(ZULDHandle h, const char* name, const char* accessHandle, const char* where,
                      int blocking, int wait, const char* taskId, zuldFailure* f, int accessMode) {
  if (h == nullptr) return ZULD_INVALID_HANDLE;
  if (!isQuotable(accessHandle) || !mountTextsQuotable(name, nullptr, where, taskId)) {
    return ZULD_INVALID_PARAMETER;
  }
  resetRetries(h);
  zuldDriveManager dm{};
  const int rc = lookupDriveManager(h, accessHandle, where, &dm);
  if (rc != ZULD_OK) return rc;
  char mountHandle[kPrivateHandleSize];
  std::size_t len = sizeof mountHandle;
  return mountVolume(h, name, dm.drive, mountHandle, &len, where, blocking, wait, taskId, f,
                     accessMode);
}

int mountCartridgeDirect(ZULDHandle h, const char* pcl, const char* drive, char* driveBuf,
                         std::size_t* buflen, const char* where, int blocking, int wait,
                         const char* taskId, zuldFailure* f, int accessMode) {
  if (h == nullptr) return ZULD_INVALID_HANDLE;
  if (!mountTextsQuotable(pcl, drive, where, taskId)) return ZULD_INVALID_PARAMETER;
  if (f != nullptr) std::memset(f, 0, sizeof *f);
  return zuldMountCartridge_(h, pcl, drive, driveBuf, buflen, where, blocking, wait, taskId, f,
                             accessMode);
}

// The task's text into the caller's buffer of *len bytes; the copy fills
// the buffer without a terminator when the text is that long.
void copyTaskText(const std::string& text, char* buf, std::size_t* len) {
  if (buf == nullptr || len == nullptr || *len == 0) return;
  std::memset(buf, 0, *len);
  const std::size_t n = text.size() < *len ? text.size() : *len;
  std::memcpy(buf, text.data(), n);
  *len = n;
}

}  // namespace

int zuldMountVolumeKernel(ZULDHandle h, const char* name, const char* drive, char* handleBuf,
                          std::size_t* buflen, const char* where, int blocking, int wait,
                          const char* taskId, zuldFailure* f, int accessMode) {
  if (h == nullptr) return ZULD_INVALID_HANDLE;
  if (!mountTextsQuotable(name, drive, where, taskId)) return ZULD_INVALID_PARAMETER;
  Request request("mount", taskId);
  if (accessMode != 0) request.clause("accessmode", "readonly");
  request.clause("volname", name).append(" report[MountLogical.\"MountLogicalHandle\"]");
  finishPlacement(request, drive, where, blocking);
  return runMount(h, request, name, drive, handleBuf, buflen, wait, f, waitForErrorRecovery);
}

int zuldMountCartridge_(ZULDHandle h, const char* pcl, const char* drive, char* driveBuf,
                        std::size_t* buflen, const char* where, int blocking, int wait,
                        const char* taskId, zuldFailure* f, int accessMode) {
  if (h == nullptr) return ZULD_INVALID_HANDLE;
  if (!mountTextsQuotable(pcl, drive, where, taskId)) return ZULD_INVALID_PARAMETER;
  Request request("mount", taskId);
  if (accessMode != 0) request.clause("accessmode", "readonly");
  request.append(" match[")
      .append(cartridgePrefixMatch(pcl).c_str())
      .append("] type[PARTITION] report[MountPhysical.\"DriveName\"]");
  finishPlacement(request, drive, where, blocking);
  return runMount(h, request, pcl, drive, driveBuf, buflen, wait, f, waitForCartridgeSlot);
}

bool waitForErrorRecovery(ZULDHandle h, const char* vol) {
  if (h == nullptr || !isQuotable(vol)) return false;
  return waitForSlotOf(h, volumeNameMatch(vol));
}

bool waitForCartridgeSlot(ZULDHandle h, const char* pcl) {
  if (h == nullptr || !isQuotable(pcl)) return false;
  return waitForSlotOf(h, cartridgePrefixMatch(pcl));
}

extern "C" int zuldMountVolume(ZULDHandle h, const char* name, const char* drive, char* handleBuf,
                               size_t* buflen, const char* where, int blocking, int wait,
                               const char* taskId, zuldFailure* f) {
  return mountVolume(h, name, drive, handleBuf, buflen, where, blocking, wait, taskId, f, 0);
}

extern "C" int zuldMountVolumeAcc(ZULDHandle h, const char* name, const char* drive,
                                  char* handleBuf, size_t* buflen, const char* where, int blocking,
                                  int wait, const char* taskId, zuldFailure* f, int accessMode) {
  return mountVolume(h, name, drive, handleBuf, buflen, where, blocking, wait, taskId, f,
                     accessMode);
}

extern "C" int zuldMountVolumeDirect(ZULDHandle h, const char* name, const char* drive,
                                     char* handleBuf, size_t* buflen, const char* where,
                                     int blocking, int wait, const char* taskId, zuldFailure* f) {
  return mountVolumeDirect(h, name, drive, handleBuf, buflen, where, blocking, wait, taskId, f, 0);
}

extern "C" int zuldMountVolumeDirectAcc(ZULDHandle h, const char* name, const char* drive,
                                        char* handleBuf, size_t* buflen, const char* where,
                                        int blocking, int wait, const char* taskId, zuldFailure* f,
                                        int accessMode) {
  return mountVolumeDirect(h, name, drive, handleBuf, buflen, where, blocking, wait, taskId, f,
                           accessMode);
}

extern "C" int zuldMountVolumeHandle(ZULDHandle h, const char* name, const char* accessHandle,
                                     const char* where, int blocking, int wait, const char* taskId,
                                     zuldFailure* f) {
  return mountVolumeHandle(h, name, accessHandle, where, blocking, wait, taskId, f, 0);
}

extern "C" int zuldMountVolumeHandleAcc(ZULDHandle h, const char* name, const char* accessHandle,
                                        const char* where, int blocking, int wait,
                                        const char* taskId, zuldFailure* f, int accessMode) {
  return mountVolumeHandle(h, name, accessHandle, where, blocking, wait, taskId, f, accessMode);
}

extern "C" int zuldMountCartridgeDirect(ZULDHandle h, const char* pcl, const char* drive,
                                        char* driveBuf, size_t* buflen, const char* where,
                                        int blocking, int wait, const char* taskId,
                                        zuldFailure* f) {
  return mountCartridgeDirect(h, pcl, drive, driveBuf, buflen, where, blocking, wait, taskId, f, 0);
}

extern "C" int zuldMountCartridgeDirectAcc(ZULDHandle h, const char* pcl, const char* drive,
                                           char* driveBuf, size_t* buflen, const char* where,
                                           int blocking, int wait, const char* taskId,
                                           zuldFailure* f, int accessMode) {
  return mountCartridgeDirect(h, pcl, drive, driveBuf, buflen, where, blocking, wait, taskId, f,
                              accessMode);
}

extern "C" int zuldGetTaskIdStatus(ZULDHandle h, const char* taskId, int* errorCode, int* operation,
                                   char* volbuf, size_t* vbuflen, char* drivebuf, size_t* dbuflen) {
  if (h == nullptr) return ZULD_INVALID_HANDLE;
  if (taskId == nullptr) return ZULD_INVALID_PARAMETER;
  checkAsyncResponse(h);
  std::string response, volume, drive;
  const int status = TaskIdKeeper().getTaskIdStatus(taskId, operation, response, volume, drive);
  copyTaskText(volume, volbuf, vbuflen);
  copyTaskText(drive, drivebuf, dbuflen);
  if (errorCode != nullptr && status == ResponseParser::TYPE_ERROR) {
    *errorCode = translateErrorCode(response.c_str());
  }
  return status;
}

extern "C" int zuldGetTasks(ZULDHandle h, long start, long* nTasks, zuldTask* tasks,
                            const char* match, const char* order) {
  static const RangeReport report{
      R"(report[Task."TaskID" Task."TaskPriority" Task."TaskState" Task."UserHelpState" )"
      R"(Task."TaskDispatchTime" Task."ApplicationName" Library."LibraryName" )"
      R"(Task."theTaskDriveName" Task."theTaskCartridgePCL" Task."TaskArrivalTime" )"
      R"(Task."TaskHandle" Task."clientTaskID"] number)"};
  return getRange(h, "show", report, start, nTasks, tasks, match, order,
                  "strlohi(Task.\"TaskPriority\")", &ResponseParser::parseTaskResponse);
}

extern "C" int zuldGetNumTasks(ZULDHandle h, long* nTasks, const char* match) {
  if (h == nullptr) return ZULD_INVALID_HANDLE;
  return getNumObjects(h, "Task.\"TaskId\"", nTasks, match, false);
}
