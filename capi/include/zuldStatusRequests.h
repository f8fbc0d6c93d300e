/* Requests about the physical state of the libraries: inventory audits of a
 * library or of single slots, drives and cartridges, where a cartridge is and
 * whether it can be reached, the status of slots, drives, libraries and
 * mounts, attention summaries, library statistics over a time window, the
 * capacity page of a cartridge, cartridge selection marks, and the library
 * monitor program of the local host. Callable from C and C++.
 *
 * Names, PCLs, markers and times must not hold a double quote, a backslash
 * or ';' (status 2, nothing is sent); match and order are expressions of the
 * server's query language, sent as written. Results beyond those of the
 * exchange: 2 or 13 a missing argument, 10 nothing found, 26 more than one
 * cartridge answers a PCL prefix, and the values 31 and 84 to 88 of
 * zuldStatus.h. */
#ifndef ZULDSTATUSREQUESTS_H
#define ZULDSTATUSREQUESTS_H

#include <stddef.h>

#include "zuldRecords.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The same type zuldcapi.h declares with the handle's fields. */
typedef struct zuldHandle* ZULDHandle;

/* What zuldAudit looks at in the library; for 4 to 8 the argument after
 * what names the element: a drive, a slot group, a slot (6 and 7) or a
 * cartridge PCL. */
enum zuldAuditWhat {
    ZULD_AUDIT_ALL = 1,
    ZULD_AUDIT_LIBRARY = 2,
    ZULD_AUDIT_DRIVES = 3,
    ZULD_AUDIT_DRIVE = 4,
    ZULD_AUDIT_SLOTGROUP = 5,
    ZULD_AUDIT_SLOT = 6,
    ZULD_AUDIT_FROMSLOT = 7, /* from that slot on */
    ZULD_AUDIT_CARTRIDGE = 8,
    ZULD_AUDIT_DELTA = 9
};

/* Where the audit functions found a cartridge. */
enum zuldCartridgeWhere {
    ZULD_WHERE_NONE = 0,  /* in no library, or neither a slot nor a drive holds it */
    ZULD_WHERE_MOVED = 1, /* the element that held it does not hold it after the audit */
    ZULD_WHERE_SLOT = 2,
    ZULD_WHERE_DRIVE = 3
};

/* what 0 is refused; values other than 1 to 9 audit as 2. f, when given,
 * receives the details of an error answer. */
int zuldAudit(ZULDHandle h, const char* libName, int what, const char* spec, zuldFailure* f);
/* Audits the slot and reads it as zuldGetSlotStatus does. */
int zuldAuditSlot(ZULDHandle h, const char* libraryName, const char* slotName, zuldSlot* slot, zuldFailure* failure);
/* Finds the one cartridge whose PCL begins with cartPCL, audits the slot or
 * drive that holds it and reads that element again; *where tells the
 * outcome. */
int zuldAuditCartridge(ZULDHandle h, const char* cartPCL, zuldCartridge* cart, zuldSlot* slot, zuldDrive* drive,
                       int* where, zuldFailure* f);
/* As zuldAuditCartridge, auditing the cartridge in the given library. */
int zuldAuditCartridgeLibrary(ZULDHandle h, const char* cartPCL, const char* library, zuldCartridge* cart,
                              zuldSlot* slot, zuldDrive* drive, int* where, zuldFailure* f);
/* Where the one cartridge whose PCL begins with cartPCL is: pcl (17 bytes),
 * lib, slot and drive (193 bytes each) receive its PCL, library and the slot
 * or drive that holds it (the other one empty). 31 when it is in a library
 * but neither a slot nor a drive reports it, 9 when the slot name did not fit
 * the reading buffer. f is not used. */
int zuldGetPCLRegexPos(ZULDHandle h, const char* cartPCL, char* pcl, char* lib, char* slot, char* drive,
                       zuldFailure* f);
/* *inLibrary and *accessible for the cartridge whose PCL begins with
 * cartPCL; a cartridge that no slot reports is looked for again after a
 * delta audit and then after a full audit of its library. */
int zuldGetCartridgeStatus(ZULDHandle h, const char* cartPCL, int* inLibrary, int* accessible, zuldFailure* f);

/* With audit not 0 the element is audited first; an audit failure is
 * reported after the record was read. */
int zuldGetSlotStatus(ZULDHandle h, const char* libName, const char* slotName, zuldSlot* slot, int audit);
int zuldGetSlotStatusVolume(ZULDHandle h, const char* libName, const char* volume, zuldSlot* slot, int audit);
int zuldGetLibraryStatus(ZULDHandle h, const char* libName, zuldLibrary* lib, int audit, zuldFailure* f);
int zuldGetDriveStatus(ZULDHandle h, const char* driveName, zuldDrive* drive, int audit);
/* The drive of the drive manager whose handle is access. */
int zuldGetDriveStatusHandle(ZULDHandle h, const char* access, zuldDrive* drive, int audit);
/* The logical mount of accessHandle, with the home slot and library of its
 * drive's physical mount. */
int zuldGetMountStatus(ZULDHandle h, const char* accessHandle, zuldMount* mount);

/* restartMonitor 0 checks only, 1 starts the monitor when it does not run,
 * 2 starts it in its second mode: 84 running or started, 85 not running and
 * not started, 86 it could not be started, 2 any other mode. The program
 * and its pid file are taken from the environment variables
 * ZULD_LIBMON_PROGRAM and ZULD_LIBMON_PIDFILE when set. */
int zuldCheckLibMonitor(int restartMonitor);

/* Attention summaries of a library. The flags must not be NULL; they are
 * cleared first and set to 1 (*cartAttention: the number of cartridges
 * waiting) for whatever needs attention. A library failure the server
 * reports is copied into *f, when given, and cleared on the server. The
 * result is that of the library audit. */
int zuldGetVorneStatus(ZULDHandle h, const char* libName, int* libAttention, int* cartAttention, int* monitorAttention,
                       zuldLibrary* lib, zuldFailure* f);
int zuldGetPTStatus(ZULDHandle h, const char* libName, int* libAttention, zuldLibrary* lib, zuldFailure* f);
/* 87 when the library audit succeeded. */
int zuldHealthCheck(ZULDHandle h, const char* libName);

/* Marks the first cartridge that match selects in that order with the
 * marker and returns it in *selectedCart (10 when none carries the marker). */
int zuldK48CartridgeSelection(ZULDHandle h, const char* marker, zuldCartridge* selectedCart, const char* match,
                              const char* order);
int zuldK48ClearCartridgeSelection(ZULDHandle h, const char* marker);

/* Statistics of one library between two statistics timestamps; 10 when the
 * server reports none. */
int zuldGetLibStatsMount(ZULDHandle h, const char* libName, const char* beginTime, const char* endTime,
                         zuldStatsMount* stats);
int zuldGetLibStatsUnmount(ZULDHandle h, const char* libName, const char* beginTime, const char* endTime,
                           zuldStatsUnmount* stats);
int zuldGetLibStatsAudit(ZULDHandle h, const char* libName, const char* beginTime, const char* endTime,
                         zuldStatsAudit* stats);
int zuldGetLibStatsEjectK48(ZULDHandle h, const char* libName, const char* beginTime, const char* endTime,
                            zuldStatsEjectK48* stats);
/* All four kinds into *ls; without beginTime or endTime the last hour. */
int zuldGetLibStatsK48(ZULDHandle h, const char* libName, zuldLibStats* ls, const char* beginTime, const char* endTime);
/* The last hour as two statistics timestamps (UTC, "2026-01-05-07.08.09.120000");
 * each buffer holds at least 27 bytes. */
int createK48ReportingTimestamps(char* beginTime, char* endTime);

/* The capacity page of the cartridge whose PCL begins with cartPCL. */
int zuldGetCartridgeTCED(ZULDHandle h, const char* cartPCL, pt_tced_page* tced, zuldFailure* f);

/* "YYYY MM DD hh mm ss mmm" one millisecond later, in the first 23 bytes of
 * out (no terminator); 2 for text that is no valid time, out unchanged. */
int zuldTimestampInc(char* out, const char* in);

#ifdef __cplusplus
}
#endif

#endif
