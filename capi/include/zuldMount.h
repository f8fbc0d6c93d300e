/* Requests that move cartridges: mounting volumes and cartridges, unmounting,
 * cancelling mounts, scratching and deleting volumes and cartridges,
 * ejecting and taking an eject back; the state of tasks sent without waiting;
 * and sending a request the caller has built. Callable from C and C++.
 *
 * Common arguments: wait not 0 waits for the task's final answer, 0 returns
 * once the server has accepted it and files the task for
 * zuldGetTaskIdStatus; blocking not 0 lets the mount wait in the server for a
 * free drive; taskId is the caller's task id (at most 511 characters are
 * used), NULL for a fresh one; where and drive are optional; accessMode not
 * 0 mounts read-only; f, when given, receives the failure details of a
 * waited-for request; handleBuf or driveBuf with *buflen bytes receives the
 * first value of the final answer (the logical mount handle, or the drive of
 * a cartridge mount), and *buflen its full length when it was cut. */
#ifndef ZULDMOUNT_H
#define ZULDMOUNT_H

#include <stddef.h>

#include "zuldRecords.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The same type zuldcapi.h declares with the handle's fields. */
typedef struct zuldHandle* ZULDHandle;

int zuldMountVolume(ZULDHandle h, const char* name, const char* drive, char* handleBuf, size_t* buflen,
                    const char* where, int blocking, int wait, const char* taskId, zuldFailure* f);
int zuldMountVolumeAcc(ZULDHandle h, const char* name, const char* drive, char* handleBuf, size_t* buflen,
                       const char* where, int blocking, int wait, const char* taskId, zuldFailure* f, int accessMode);
int zuldMountVolumeDirect(ZULDHandle h, const char* name, const char* drive, char* handleBuf, size_t* buflen,
                          const char* where, int blocking, int wait, const char* taskId, zuldFailure* f);
int zuldMountVolumeDirectAcc(ZULDHandle h, const char* name, const char* drive, char* handleBuf, size_t* buflen,
                             const char* where, int blocking, int wait, const char* taskId, zuldFailure* f,
                             int accessMode);
int zuldMountVolumeHandle(ZULDHandle h, const char* name, const char* accessHandle, const char* where, int blocking,
                          int wait, const char* taskId, zuldFailure* f);
int zuldMountVolumeHandleAcc(ZULDHandle h, const char* name, const char* accessHandle, const char* where, int blocking,
                             int wait, const char* taskId, zuldFailure* f, int accessMode);
int zuldMountCartridgeDirect(ZULDHandle h, const char* pcl, const char* drive, char* driveBuf, size_t* buflen,
                             const char* where, int blocking, int wait, const char* taskId, zuldFailure* f);
int zuldMountCartridgeDirectAcc(ZULDHandle h, const char* pcl, const char* drive, char* driveBuf, size_t* buflen,
                                const char* where, int blocking, int wait, const char* taskId, zuldFailure* f,
                                int accessMode);

/* The state of a task from the task-status cache after reading at most one
 * waiting answer: 0 unknown, 3 accepted, 5 success, 6 error, 7 cancelled.
 * *errorCode receives the status of an error's message id; volbuf and
 * drivebuf receive at most *vbuflen and *dbuflen bytes of the task's volume
 * and drive, without terminator when the text fills the buffer, and the
 * lengths the number of bytes copied. */
int zuldGetTaskIdStatus(ZULDHandle h, const char* taskId, int* errorCode, int* operation, char* volbuf, size_t* vbuflen,
                        char* drivebuf, size_t* dbuflen);
int zuldGetTasks(ZULDHandle h, long start, long* nTasks, zuldTask* tasks, const char* match, const char* order);
int zuldGetNumTasks(ZULDHandle h, long* nTasks, const char* match);

int zuldUnmountVolume(ZULDHandle h, const char* name, zuldDCA* dca, int wait, const char* taskId, zuldFailure* f);
int zuldUnmountDrive(ZULDHandle h, const char* name, int wait, const char* taskId, zuldFailure* f);
/* dca is not filled. */
int zuldUnmountHandle(ZULDHandle h, const char* access, zuldDCA* dca, int wait, const char* taskId, zuldFailure* f);

/* taskId is the client task id the mount was sent with. */
int zuldCancelMount(ZULDHandle h, const char* taskId);
int zuldCancelBlockedMount(ZULDHandle h, const char* taskId);
int zuldCancelMountVD(ZULDHandle h, const char* volume, const char* drive);
int zuldCancelMountVH(ZULDHandle h, const char* volume, const char* access);

int zuldDeleteVolume(ZULDHandle h, const char* volume, int delcart);
int zuldDeleteCartridge(ZULDHandle h, const char* cartPCL, int dealloc);
int zuldScratchVolume(ZULDHandle h, const char* volume, int eject);
int zuldScratchCartridge(ZULDHandle h, const char* pcl, int eject);
int zuldEject(ZULDHandle h, const char* cartPCL, zuldFailure* f);
int zuldCancelEject(ZULDHandle h, const char* cartPCL);

/* Sends the first cmdlen bytes of cmd, a complete request, unchanged and
 * waits for the final answer of the task its task clause names. */
int zuldIEEECommand(ZULDHandle h, const char* cmd, size_t cmdlen);

#ifdef __cplusplus
}
#endif

#endif
