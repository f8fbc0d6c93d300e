/* The records in which the client API hands the server's objects to its
 * callers, their enumerations, and the place of each attribute in the data
 * clause of an object (the order of the request's report clause). The caller
 * owns every record; the API zeroes and fills it. Text fields are always
 * NUL-terminated. Callable from C and C++. */
#ifndef ZULDRECORDS_H
#define ZULDRECORDS_H

#include <assert.h>
#include <stddef.h>
#include <sys/time.h>

#include "DeviceDataElement.h"
#include "DeviceDataLibrary.h"
#include "DeviceDataSense.h"

/* The text a data block's marker view holds when the server sent no data. */
#define ZULD_BLOCK_INVALID "INVALID"

/* TapeAlert flag numbers the drive-cartridge access record keeps: 0 to 54. */
#define ZULD_TAPEALERT_FLAGS 55

/* Zero is the unknown state here, as in the task and failure enumerations, so a record the API has
   only zeroed reads as unknown, not as a real state. */
typedef enum zuldCartridgeState {
    ZULD_CS_UNKNOWN = 0,
    ZULD_CS_DEFINED = 1,
    ZULD_CS_IDENTIFIED = 2,
    ZULD_CS_ALLOCATABLE = 3,
    ZULD_CS_ALLOCATED = 4
} zuldCartridgeState;

/* Zero is the standard privilege, so a zeroed zuldAi record never reads as an administrator. */
typedef enum zuldAiPrivilege { ZULD_PRIVILEGE_STANDARD = 0, ZULD_PRIVILEGE_ADMIN = 1 } zuldAiPrivilege;

/* One of two independent states in a zuldTask: this one goes into dstate, while taskProcessState
   goes into pstate and follows the mount or unmount itself. */
typedef enum taskDispatchState {
    ZULD_TDS_UNKNOWN = 0,
    ZULD_TDS_DISPATCHED = 1,
    ZULD_TDS_BLOCKED = 2
} taskDispatchState;

typedef enum taskProcessState {
    ZULD_TPS_UNKNOWN = 0,
    ZULD_TPS_MOUNTPENDING = 1,
    ZULD_TPS_MOUNTINPROCESS = 2,
    ZULD_TPS_MOUNTED = 3,
    ZULD_TPS_UNMOUNTPENDING = 4,
    ZULD_TPS_UNMOUNTINPROCESS = 5
} taskProcessState;

/* Tells which view of the union in zuldFailure to read, so test it first: the views overlay the
   same bytes. The union has no view named for ZULD_FI_MOUNT or ZULD_FI_UNMOUNT. */
typedef enum ZULD_FAILURE_IND {
    ZULD_FI_UNKNOWN = 0,
    ZULD_FI_SYSTEM = 1,
    ZULD_FI_6261 = 2,
    ZULD_FI_7244 = 3,
    ZULD_FI_DRIVE = 4,
    ZULD_FI_MOUNT = 5,
    ZULD_FI_UNMOUNT = 6
} ZULD_FAILURE_IND;

/* Details of a failed operation. Its byte layout is fixed: a library's last
 * failure arrives as these 344 bytes. */
typedef struct zuldFailure {
    ZULD_FAILURE_IND fi;
    /* Room for 192 characters and the NUL, as in the other 193-byte names of these records. The
       field ends at byte 4 + 193 = 197, so three padding bytes follow before the union at 200. */
    char slot[193];
    /* All views start at byte 200, and the largest fix the size at 144: four 4-byte integers and
       128 sense bytes. A larger view would move the end of the record and break the 344-byte
       layout. */
    union {
        struct {
            int rc;
        } syserror;
        struct {
            int cc;
            int era;
            int error;
            int numsense;
            char sd6261[128];
        } e6261;
        struct {
            /* The same type as sensedata7244 in zuldLibrary. It is at most 128 bytes there, so it
               fits this union without enlarging it. */
            sdl7244 sd;
        } e7244;
        struct {
            int error;
            int sensekey;
            int asc;
            int ascq;
            /* The same two sense types as the sd block of zuldDrive, but without a marker view;
               ZULD_BLOCK_INVALID cannot be looked for here. */
            union {
                sddgen sd;
                sdd7252 sd7252;
            } s;
        } d;
    } u;
} zuldFailure;

/* The fields stand in the order of zuldCartridgeValue. PCLs have 16 characters at most, times 24
   and user attributes 36, each plus the NUL. */
typedef struct zuldCartridge {
    char pcl[17];
    char type[17];
    char library[193];
    char group[193];
    char application[193];
    char mountedlast[25];
    char movedlast[25];
    zuldCartridgeState state;
    unsigned int nummounts;
    int hasDup;
    int ejectPending;
    char cartridgecreation[25];
    char UserAttribute1[37];
    char UserAttribute2[37];
    char UserAttribute3[37];
    char UserAttribute4[37];
    char UserAttribute5[37];
} zuldCartridge;

/* Positions count from 0 in the report clause, so inserting an attribute there shifts all later
   values here. User attributes 2 to 4 have no names of their own: attribute n is at
   ZULD_CARTRIDGE_V_USERATTRIBUTE1 + n - 1, so attribute 3 is at 14. */
enum zuldCartridgeValue {
    ZULD_CARTRIDGE_V_PCL = 0,
    ZULD_CARTRIDGE_V_TYPE = 1,
    ZULD_CARTRIDGE_V_LIBRARY = 2,
    ZULD_CARTRIDGE_V_GROUP = 3,
    ZULD_CARTRIDGE_V_APPLICATION = 4,
    ZULD_CARTRIDGE_V_MOUNTEDLAST = 5,
    ZULD_CARTRIDGE_V_MOVEDLAST = 6,
    ZULD_CARTRIDGE_V_STATE = 7,
    ZULD_CARTRIDGE_V_NUMMOUNTS = 8,
    /* Stands at the place where the record has hasDup; the record has no field for a number of
       volumes. */
    ZULD_CARTRIDGE_V_NUMVOLUMES = 9,
    ZULD_CARTRIDGE_V_EJECTPENDING = 10,
    ZULD_CARTRIDGE_V_CREATION = 11,
    ZULD_CARTRIDGE_V_USERATTRIBUTE1 = 12,
    ZULD_CARTRIDGE_V_USERATTRIBUTE5 = 16
};

/* Field order and zuldVolumeValue agree from name to UserAttribute5. The pcl links the volume to a
   zuldCartridge, whose pcl field has the same size. */
typedef struct zuldVolume {
    char name[193];
    char pcl[17];
    char group[193];
    char application[193];
    char mountedlast[25];
    char creationdate[25];
    unsigned int nummounts;
    char UserAttribute1[37];
    char UserAttribute2[37];
    char UserAttribute3[37];
    char UserAttribute4[37];
    char UserAttribute5[37];
} zuldVolume;

enum zuldVolumeValue {
    ZULD_VOLUME_V_NAME = 0,
    ZULD_VOLUME_V_PCL = 1,
    ZULD_VOLUME_V_GROUP = 2,
    ZULD_VOLUME_V_APPLICATION = 3,
    ZULD_VOLUME_V_MOUNTEDLAST = 4,
    ZULD_VOLUME_V_CREATIONDATE = 5,
    ZULD_VOLUME_V_NUMMOUNTS = 6,
    ZULD_VOLUME_V_USERATTRIBUTE1 = 7,
    ZULD_VOLUME_V_USERATTRIBUTE5 = 11
};

typedef struct zuldDrive {
    char name[193];
    char manufacturer[193];
    char type[193];
    char serialnumber[193];
    char library[193];
    char group[193];
    char pcl[17];
    int loaded;
    /* Opposite in sense to the attribute at ZULD_DRIVE_V_DISABLED, so the two must not be equated:
       a drive that is not disabled is enabled. */
    int enabled;
    int broken;
    unsigned int nummounts;
    char UserAttribute1[37];
    char UserAttribute2[37];
    char UserAttribute3[37];
    char UserAttribute4[37];
    char UserAttribute5[37];
    /* Belongs to the sense block below, as statusTime belongs to the element status block. Each
       pair is separate, so the two blocks can come from different moments. */
    struct timeval senseTime;
    /* The views share 128 bytes. Compare sdmarker with ZULD_BLOCK_INVALID before reading sense
       data; otherwise the letters of the marker would be taken for sense bytes. */
    union {
        char sdmarker[32];
        sddgen sensedata;
        sdd7252 sensedata7252;
    } sd;
    struct timeval statusTime;
    /* Same scheme as the sense block, with 52 bytes. It has its own marker, so one block can be
       invalid while the other holds data. */
    union {
        char esmarker[32];
        elementStatus status;
    } es;
} zuldDrive;

/* The drive manager's drive listing asks for the same attributes from
 * DRIVE_V_NAME to DRIVE_V_NUMMOUNTS and then the four device attributes, but
 * no user attributes. */
enum zuldDriveValue {
    ZULD_DRIVE_V_NAME = 0,
    ZULD_DRIVE_V_MANUFACTURER = 1,
    ZULD_DRIVE_V_TYPE = 2,
    ZULD_DRIVE_V_SERIALNUMBER = 3,
    ZULD_DRIVE_V_LIBRARY = 4,
    ZULD_DRIVE_V_GROUP = 5,
    ZULD_DRIVE_V_PCL = 6,
    ZULD_DRIVE_V_LOADED = 7,
    ZULD_DRIVE_V_DISABLED = 8,
    ZULD_DRIVE_V_BROKEN = 9,
    ZULD_DRIVE_V_NUMMOUNTS = 10,
    ZULD_DRIVE_V_USERATTRIBUTE1 = 11,
    ZULD_DRIVE_V_USERATTRIBUTE5 = 15,
    /* From here on the positions do not follow the record, which holds the sense data before the
       element status. */
    ZULD_DRIVE_V_STATUSTIME = 16,
    ZULD_DRIVE_V_STATUS = 17,
    ZULD_DRIVE_V_SENSETIME = 18,
    ZULD_DRIVE_V_SENSEDATA = 19
};

typedef struct zuldDMDrive {
    char dmname[193];
    char host[193];
    char handle[193];
    /* The drive listing asks for no user attributes, so those fields stay empty in this nested
       record, as zeroing left them. */
    zuldDrive driveattrs;
} zuldDMDrive;

/* Three attributes precede the drive's own, so a position from name to number of mounts is the
   zuldDriveValue plus 3: NUMMOUNTS is 10 + 3 = 13. After that the five user attributes are absent,
   which makes the shift 3 - 5 = -2: STATUSTIME is 16 - 2 = 14 and SENSEDATA 19 - 2 = 17. */
enum zuldDMDriveValue {
    ZULD_DMDRIVE_V_DMNAME = 0,
    ZULD_DMDRIVE_V_HOST = 1,
    ZULD_DMDRIVE_V_HANDLE = 2,
    ZULD_DMDRIVE_V_DRIVENAME = 3,
    ZULD_DMDRIVE_V_NUMMOUNTS = 13,
    ZULD_DMDRIVE_V_STATUSTIME = 14,
    ZULD_DMDRIVE_V_STATUS = 15,
    ZULD_DMDRIVE_V_SENSETIME = 16,
    ZULD_DMDRIVE_V_SENSEDATA = 17
};

/* All six fields are text, the two states included, and they stand in the order of
   zuldDriveManagerValue. */
typedef struct zuldDriveManager {
    char name[193];
    char drive[193];
    char host[193];
    char handle[193];
    char statesoft[193];
    char statehard[193];
} zuldDriveManager;

enum zuldDriveManagerValue {
    ZULD_DRIVEMANAGER_V_NAME = 0,
    ZULD_DRIVEMANAGER_V_DRIVE = 1,
    ZULD_DRIVEMANAGER_V_HOST = 2,
    ZULD_DRIVEMANAGER_V_HANDLE = 3,
    ZULD_DRIVEMANAGER_V_STATESOFT = 4,
    ZULD_DRIVEMANAGER_V_STATEHARD = 5
};

typedef struct zuldLibrary {
    char name[193];
    char lmname[193];
    int online;
    /* Opposite in sense to the attribute at ZULD_LIBRARY_V_DISABLED, as in zuldDrive. */
    int enabled;
    int broken;
    int needsAttention;
    char UserAttribute1[37];
    char UserAttribute2[37];
    char UserAttribute3[37];
    char UserAttribute4[37];
    char UserAttribute5[37];
    struct timeval senseTime;
    /* This union and the three after it each have a marker view of their own, to be compared with
       ZULD_BLOCK_INVALID before the data views are read. One valid block says nothing about the
       others. */
    union {
        char sdmarker[32];
        sdlgen sensedata;
        sdl7244 sensedata7244;
    } sd;
    union {
        char sdmarker[32];
        pt_capacity_statistics vcs;
    } capStat;
    /* Two layouts of the element data share 236 bytes, and nothing in the union tells which
       applies; the caller has to know the kind of library. */
    union {
        char eimarker[16];
        elementInfo eleminfo;
        elementInfoKESTRA_VTL eleminfoKESTRA_VTL;
    } ei;
    union {
        char ldmarker[16];
        libraryData libdata;
    } ld;
    /* Embedded by value with the fixed 344-byte layout, so a change to zuldFailure also changes
       the size of this record. */
    zuldFailure lastFailure;
} zuldLibrary;

/* The data blocks come in another order than in the record: element data (13), sense data (14) and
   capacity (15), while the record has sense, capacity and then elements. Address them by these
   names, not by counting fields. */
enum zuldLibraryValue {
    ZULD_LIBRARY_V_NAME = 0,
    ZULD_LIBRARY_V_LMNAME = 1,
    ZULD_LIBRARY_V_ONLINE = 2,
    ZULD_LIBRARY_V_DISABLED = 3,
    ZULD_LIBRARY_V_BROKEN = 4,
    ZULD_LIBRARY_V_NEEDSATTENTION = 5,
    ZULD_LIBRARY_V_USERATTRIBUTE1 = 6,
    ZULD_LIBRARY_V_USERATTRIBUTE5 = 10,
    ZULD_LIBRARY_V_SENSETIME = 11,
    ZULD_LIBRARY_V_INQUIRY = 12,
    ZULD_LIBRARY_V_ELEMENTDATA = 13,
    ZULD_LIBRARY_V_SENSEDATA = 14,
    ZULD_LIBRARY_V_CAPACITY = 15,
    ZULD_LIBRARY_V_FAILURE = 16
};

typedef struct zuldSlot {
    char slotid[193];
    char slotName[193];
    char library[193];
    char lm[193];
    char bay[193];
    char slotGroup[193];
    char slotType[193];
    char cartridgeId[193];
    /* Wider than the 17-byte pcl of zuldCartridge, so check the length before copying a value from
       here into that field. */
    char cartridgePCL[193];
    /* One byte seen as a whole (uc) or as single flags. It has no marker view, and which bit a
       flag occupies depends on how the compiler lays out bit-fields. */
    union {
        struct {
            unsigned char uc;
        } a;
        struct {
            ZULD_ELEMENT_FLAG_FIELDS
        } b;
    } ei;
} zuldSlot;

enum zuldSlotValue {
    ZULD_SLOT_V_SLOTID = 0,
    ZULD_SLOT_V_SLOTNAME = 1,
    ZULD_SLOT_V_LIBRARY = 2,
    ZULD_SLOT_V_LM = 3,
    ZULD_SLOT_V_BAY = 4,
    ZULD_SLOT_V_SLOTGROUP = 5,
    ZULD_SLOT_V_SLOTTYPE = 6,
    ZULD_SLOT_V_CARTRIDGEID = 7,
    ZULD_SLOT_V_CARTRIDGEPCL = 8,
    /* Positions 9 and 10 have no name here, so the flags do not directly follow the PCL at 8. */
    ZULD_SLOT_V_ELEMENTFLAGS = 11
};

typedef struct zuldTask {
    char taskid[193];
    int priority;
    taskDispatchState dstate;
    taskProcessState pstate;
    char dispatched[25];
    char application[193];
    char library[193];
    char drive[193];
    char cartpcl[193];
    char handle[193];
    char creationtime[25];
    char clienttaskid[193];
} zuldTask;

/* HANDLE (10) comes after CREATIONTIME (9), though the record holds handle first. Filling the
   record by counting positions would swap the two. */
enum zuldTaskValue {
    ZULD_TASK_V_TASKID = 0,
    ZULD_TASK_V_PRIORITY = 1,
    ZULD_TASK_V_DSTATE = 2,
    ZULD_TASK_V_PSTATE = 3,
    ZULD_TASK_V_DISPATCHED = 4,
    ZULD_TASK_V_APPLICATION = 5,
    ZULD_TASK_V_LIBRARY = 6,
    ZULD_TASK_V_DRIVE = 7,
    ZULD_TASK_V_CARTPCL = 8,
    ZULD_TASK_V_CREATIONTIME = 9,
    ZULD_TASK_V_HANDLE = 10,
    ZULD_TASK_V_CLIENTTASKID = 11
};

/* The drive-cartridge access of one mount. */
typedef struct zuldDCA {
    char drive[193];
    char pcl[17];
    char application[193];
    char ai[193];
    char mounted[25];
    char unmounted[25];
    long MBTransferedFromHost;
    long MBWrittenToTape;
    long MBTransferedToHost;
    long MBReadFromTape;
    long ReadCompression;
    long WriteCompression;
    long LifetimeLoadCycles;
    long LifetimeCleaningCycles;
    long HardReadErrorCount;
    long SoftReadErrorCount;
    long HardWriteErrorCount;
    long SoftWriteErrorCount;
    long NonMediumErrors;
    int CleaningRequired;
    long NominalCapacity;
    long RemainingCapacity;
    /* One byte for each flag number, 0 to 54, with no room for a terminator: do not treat it as a
       string. */
    char TapeAlertFlags[ZULD_TAPEALERT_FLAGS];
} zuldDCA;

/* The four error counts and the non-medium errors (12 to 16) come before the load and cleaning
   cycles (17 and 18); the record has them the other way round. */
enum zuldDCAValue {
    ZULD_DCA_V_DRIVE = 0,
    ZULD_DCA_V_PCL = 1,
    ZULD_DCA_V_APPLICATION = 2,
    ZULD_DCA_V_AI = 3,
    ZULD_DCA_V_MOUNTED = 4,
    ZULD_DCA_V_UNMOUNTED = 5,
    ZULD_DCA_V_FROMHOST = 6,
    ZULD_DCA_V_WRITTEN = 7,
    ZULD_DCA_V_TOHOST = 8,
    ZULD_DCA_V_READ = 9,
    ZULD_DCA_V_READCOMPRESSION = 10,
    ZULD_DCA_V_WRITECOMPRESSION = 11,
    ZULD_DCA_V_HARDREADERRORS = 12,
    ZULD_DCA_V_SOFTREADERRORS = 13,
    ZULD_DCA_V_HARDWRITEERRORS = 14,
    ZULD_DCA_V_SOFTWRITEERRORS = 15,
    ZULD_DCA_V_NONMEDIUMERRORS = 16,
    ZULD_DCA_V_LOADCYCLES = 17,
    ZULD_DCA_V_CLEANINGCYCLES = 18,
    ZULD_DCA_V_CLEANINGREQUIRED = 19,
    ZULD_DCA_V_NOMINALCAPACITY = 20,
    ZULD_DCA_V_REMAININGCAPACITY = 21,
    ZULD_DCA_V_TAPEALERTFLAGS = 22
};

typedef struct zuldCartridgeGroup {
    char name[193];
    int priority;
    int isScratchPool;
} zuldCartridgeGroup;

enum zuldCartridgeGroupValue {
    ZULD_CARTRIDGEGROUP_V_NAME = 0,
    ZULD_CARTRIDGEGROUP_V_PRIORITY = 1,
    ZULD_CARTRIDGEGROUP_V_SCRATCHPOOL = 2
};

/* The record has two direction fields, but the request has one attribute for them,
   ZULD_SLOTGROUP_V_DIRECTION. */
typedef struct zuldSlotGroup {
    char name[193];
    char libname[193];
    int sgimport;
    int sgexport;
} zuldSlotGroup;

enum zuldSlotGroupValue { ZULD_SLOTGROUP_V_NAME = 0, ZULD_SLOTGROUP_V_LIBNAME = 1, ZULD_SLOTGROUP_V_DIRECTION = 2 };

typedef struct zuldApplication {
    char name[193];
    /* Keeps the sense of the server's attribute, unlike zuldDrive and zuldLibrary, which hold
       enabled. */
    int disabled;
} zuldApplication;

enum zuldApplicationValue { ZULD_APPLICATION_V_NAME = 0, ZULD_APPLICATION_V_DISABLED = 1 };

/* An application instance. */
typedef struct zuldAi {
    char name[193];
    char app[193];
    int disabled;
    zuldAiPrivilege privilege;
    int priority;
} zuldAi;

enum zuldAiValue {
    ZULD_AI_V_NAME = 0,
    ZULD_AI_V_APP = 1,
    ZULD_AI_V_DISABLED = 2,
    ZULD_AI_V_PRIVILEGE = 3,
    ZULD_AI_V_PRIORITY = 4
};

/* The link of a cartridge group to an application. */
typedef struct zuldCGA {
    char id[193];
    char cgName[193];
    char app[193];
    int priority;
} zuldCGA;

/* The link of a drive group to an application. */
typedef struct zuldDGA {
    char id[193];
    char dgName[193];
    char app[193];
    int priority;
} zuldDGA;

/* Serves both link records: ZULD_GA_V_GROUP is cgName in zuldCGA and dgName in zuldDGA, so the two
   requests must report their attributes in the same order. */
enum zuldGroupApplicationValue { ZULD_GA_V_ID = 0, ZULD_GA_V_GROUP = 1, ZULD_GA_V_APP = 2, ZULD_GA_V_PRIORITY = 3 };

/* library and homeSlot come from further requests of the mount status. */
typedef struct zuldMount {
    char mlid[193];
    char library[193];
    char drive[193];
    char handle[193];
    char volume[193];
    char homeSlot[193];
} zuldMount;

/* No position exists for library or homeSlot, so DRIVE is 1 although library precedes drive in the
   record. */
enum zuldMountValue { ZULD_MOUNT_V_MLID = 0, ZULD_MOUNT_V_DRIVE = 1, ZULD_MOUNT_V_HANDLE = 2, ZULD_MOUNT_V_VOLUME = 3 };

typedef struct zuldAttributeFromCartridges {
    char pcl[17];
    char attrdata[2049];
} zuldAttributeFromCartridges;

typedef struct zuldAttributeFromDrives {
    /* Larger than the 193-byte drive names elsewhere; a name from here may not fit those fields. */
    char drivename[256];
    char attrdata[2049];
} zuldAttributeFromDrives;

/* Shared by the cartridge and drive attribute records: position 0 is the PCL in one and the drive
   name in the other. */
enum zuldAttributeValue { ZULD_ATTRIBUTE_V_OBJECT = 0, ZULD_ATTRIBUTE_V_DATA = 1 };

/* The caller's array for zuldGetPRSD5 needs ZULD_PRSD5_PAGE (100) of these. Pages are ordered by
   the last move, the time movedlast holds. */
typedef struct zuldPRSD5 {
    char pcl[17];
    char mountedlast[25];
    char movedlast[25];
    unsigned int nummounts;
    char cartridgecreation[25];
    char UserAttribute2[37];
} zuldPRSD5;

enum zuldPRSD5Value {
    ZULD_PRSD5_V_PCL = 0,
    ZULD_PRSD5_V_MOUNTEDLAST = 1,
    ZULD_PRSD5_V_MOVEDLAST = 2,
    ZULD_PRSD5_V_NUMMOUNTS = 3,
    ZULD_PRSD5_V_CREATION = 4,
    ZULD_PRSD5_V_USERATTRIBUTE2 = 5
};

typedef struct zuldStatsMount {
    long maxNumberDrivesMounted;
    long minNumberDrivesMounted;
    long avgNumberDrivesMounted;
    long maxPendingMountRequests;
    long minPendingMountRequests;
    long avgPendingMountRequests;
    long totalNumberMountRequests;
    char timeOfLastMount[25];
    long maxMountTime;
    long minMountTime;
    long avgMountTime;
} zuldStatsMount;

/* The time of the last mount (6) comes before the total (7), the reverse of the record. */
enum zuldStatsMountValue {
    ZULD_STATSMOUNT_V_MAXDRIVES = 0,
    ZULD_STATSMOUNT_V_MINDRIVES = 1,
    ZULD_STATSMOUNT_V_AVGDRIVES = 2,
    ZULD_STATSMOUNT_V_MAXPENDING = 3,
    ZULD_STATSMOUNT_V_MINPENDING = 4,
    ZULD_STATSMOUNT_V_AVGPENDING = 5,
    ZULD_STATSMOUNT_V_LASTMOUNT = 6,
    ZULD_STATSMOUNT_V_TOTAL = 7,
    ZULD_STATSMOUNT_V_MAXTIME = 8,
    ZULD_STATSMOUNT_V_MINTIME = 9,
    ZULD_STATSMOUNT_V_AVGTIME = 10
};

typedef struct zuldStatsUnmount {
    long maxTimeMounted;
    long minTimeMounted;
    long avgTimeMounted;
    long maxUnmountTime;
    long minUnmountTime;
    long avgUnmountTime;
    long totalNumberUnmounts;
    long maxPendingUnmounts;
    long minPendingUnmounts;
    long avgPendingUnmounts;
    char timeOfLastUnmount[25];
} zuldStatsUnmount;

/* Unmount times come first (0 to 2) and mounted times next (3 to 5), while the record starts with
   the mounted times. Both groups are plain longs, so a mix-up would compile unnoticed. */
enum zuldStatsUnmountValue {
    ZULD_STATSUNMOUNT_V_MAXUNMOUNTTIME = 0,
    ZULD_STATSUNMOUNT_V_MINUNMOUNTTIME = 1,
    ZULD_STATSUNMOUNT_V_AVGUNMOUNTTIME = 2,
    ZULD_STATSUNMOUNT_V_MAXMOUNTED = 3,
    ZULD_STATSUNMOUNT_V_MINMOUNTED = 4,
    ZULD_STATSUNMOUNT_V_AVGMOUNTED = 5,
    ZULD_STATSUNMOUNT_V_MAXPENDING = 6,
    ZULD_STATSUNMOUNT_V_MINPENDING = 7,
    ZULD_STATSUNMOUNT_V_AVGPENDING = 8,
    ZULD_STATSUNMOUNT_V_LASTUNMOUNT = 9,
    ZULD_STATSUNMOUNT_V_TOTAL = 10
};

typedef struct zuldStatsAudit {
    long maxAuditTime;
    long minAuditTime;
    long avgAuditTime;
    long totalNumberAudits;
    char timeOfLastAudit[25];
} zuldStatsAudit;

/* As with mounts, the last time (3) precedes the total (4), in contrast to the record. */
enum zuldStatsAuditValue {
    ZULD_STATSAUDIT_V_MAXTIME = 0,
    ZULD_STATSAUDIT_V_MINTIME = 1,
    ZULD_STATSAUDIT_V_AVGTIME = 2,
    ZULD_STATSAUDIT_V_LASTAUDIT = 3,
    ZULD_STATSAUDIT_V_TOTAL = 4
};

typedef struct zuldStatsEjectK48 {
    long numberOfEjects;
    char timeOfLastEject[25];
} zuldStatsEjectK48;

enum zuldStatsEjectValue { ZULD_STATSEJECT_V_NUMBER = 0, ZULD_STATSEJECT_V_LASTEJECT = 1 };

/* One library's statistics over a time window. */
typedef struct zuldLibStats {
    char library[193];
    /* Holds 24 characters and the NUL. A full timestamp of createK48ReportingTimestamps has 26, so
       do not pass this field or endTime as its buffer. */
    char beginTime[25];
    char endTime[25];
    char collectionTime[25];
    zuldStatsMount statsMount;
    zuldStatsUnmount statsUnmount;
    zuldStatsAudit statsAudit;
    zuldStatsEjectK48 statsEject;
} zuldLibStats;

typedef struct pt_tced_page {
    unsigned int remaining_capacity;
    unsigned int maximum_capacity;
    unsigned int datasize;
} pt_tced_page;

/* The size of an enumeration is the compiler's choice. With a one-byte fi, slot would start at 1
   and end at 194, the union would start at 196, and the record would no longer match the bytes
   received. */
static_assert(sizeof(ZULD_FAILURE_IND) == 4, "failure indicator is 4 bytes");
static_assert(sizeof(zuldFailure) == 344, "zuldFailure size");
static_assert(offsetof(zuldFailure, slot) == 4, "zuldFailure slot");
static_assert(offsetof(zuldFailure, u) == 200, "zuldFailure union");
/* The null pointer is never followed: sizeof only looks at the type of its operand. */
static_assert(sizeof(((zuldFailure*)0)->u) == 144, "zuldFailure union size");
static_assert(offsetof(zuldFailure, u.syserror.rc) == 200, "zuldFailure rc");
static_assert(offsetof(zuldFailure, u.e6261.cc) == 200, "zuldFailure cc");
static_assert(offsetof(zuldFailure, u.e6261.era) == 204, "zuldFailure era");
static_assert(offsetof(zuldFailure, u.e6261.error) == 208, "zuldFailure 6261 error");
static_assert(offsetof(zuldFailure, u.e6261.numsense) == 212, "zuldFailure numsense");
static_assert(offsetof(zuldFailure, u.e6261.sd6261) == 216, "zuldFailure sd6261");
static_assert(offsetof(zuldFailure, u.e7244.sd) == 200, "zuldFailure 7244 sense");
static_assert(offsetof(zuldFailure, u.d.error) == 200, "zuldFailure drive error");
static_assert(offsetof(zuldFailure, u.d.sensekey) == 204, "zuldFailure sensekey");
static_assert(offsetof(zuldFailure, u.d.asc) == 208, "zuldFailure asc");
static_assert(offsetof(zuldFailure, u.d.ascq) == 212, "zuldFailure ascq");
static_assert(offsetof(zuldFailure, u.d.s) == 216, "zuldFailure drive sense");

/* The block sizes are fixed because the data views are filled with binary data; a changed member
   or packing then stops the build instead of shifting fields at run time. */
static_assert(sizeof(((zuldDrive*)0)->sd) == 128, "drive sense block");
static_assert(sizeof(((zuldDrive*)0)->es) == 52, "drive element status block");
static_assert(sizeof(((zuldLibrary*)0)->sd) == 128, "library sense block");
static_assert(sizeof(((zuldLibrary*)0)->capStat) == 88, "library capacity block");
static_assert(sizeof(((zuldLibrary*)0)->ei) == 236, "library element block");
/* An odd size is only possible when no member needs more than byte alignment, so adding an aligned
   integer to libraryData would break this check. */
static_assert(sizeof(((zuldLibrary*)0)->ld) == 55, "library data block");
static_assert(sizeof(((zuldSlot*)0)->ei) == 1, "slot element flags");

#endif
