/* smcclient: an application of liborv on a SCSI medium changer. It opens
 * one library, runs each step of its command line in turn and prints every
 * call with its result, errno and completion code:
 *   smcclient LIBRARY STEP...
 * steps: mount:DEV:VOLSER[:TARGET], demount:DEV[:TARGET],
 * setcat:VOLSER:TARGET[:SOURCE], audit:VOLSER, release:TOKEN,
 * reserve:TOKEN, setdevcat:DEV, cancel, setcatattr, qmid, eventwait,
 * devinfo, devlist, addrlist, query:SUB[:VOLSER[:DEV[:CATEGORY]]] (prints
 * the reply bytes 88-131 in hex), open:NAME (another library), close.
 * Numbers are hexadecimal. The exit status is 0 when every call succeeded. */
#include "AppSteps.h"
#include "orvatl.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The step's fields after its name, split at ':'; at most `count`. */
static int fields(const char* step, char out[][40], int count)
{
    const char* at = strchr(step, ':');
    int n = 0;
    /* Here `at` stands on the colon before the next field. "mount:1f0:JT0001:12" gives 3 fields,
       and "mount:1f0::12" also gives 3, the middle one empty. A step without a colon gives 0. */
    while (at != NULL && n < count) {
        const char* end = strchr(at + 1, ':');
        size_t length = end != NULL ? (size_t)(end - at - 1) : strlen(at + 1);
        /* A field keeps at most 39 characters plus the terminator. The rest is dropped without
           moving the later fields, because the loop goes on from the colon found above. */
        if (length >= 40) {
            length = 39;
        }
        memcpy(out[n], at + 1, length);
        out[n][length] = '\0';
        ++n;
        at = end;
    }
    return n;
}

/* Reads up to the first character that is not a hexadecimal digit. Text without a leading number
   gives 0, the same as a field left out. */
static unsigned hex(const char* text)
{
    return (unsigned)strtoul(text, NULL, 16);
}

/* Serves both orders, whose fields differ: a demount names no volume, so its target category is
   the second field and not the third. Fields left out stay zero. */
static int mount(int ld, const char* step, int demount)
{
    MountArg order;
    char f[3][40];
    int n = fields(step, f, 3);
    int rc;
    memset(&order, 0, sizeof order);
    order.deviceNumber = n > 0 ? hex(f[0]) : 0;
    if (demount) {
        /* Categories are 16 bits wide, so the cast keeps only the low four hexadecimal digits. */
        order.targetCategory = (uint16_t)(n > 1 ? hex(f[1]) : 0);
    } else {
        if (n > 1) {
            copyVolser(order.volser, f[1]);
        }
        order.targetCategory = (uint16_t)(n > 2 ? hex(f[2]) : 0);
    }
    rc = ioctl_orvatl(ld, demount ? MTIOCLDM : MTIOCLM, &order);
    return report(demount ? "demount" : "mount", rc, order.cc);
}

/* The target comes before the source on the command line, so that the source can be left out and
   stay 0. */
static int setcat(int ld, const char* step)
{
    SetVolumeCatArg change;
    char f[3][40];
    int n = fields(step, f, 3);
    int rc;
    memset(&change, 0, sizeof change);
    if (n > 0) {
        copyVolser(change.volser, f[0]);
    }
    change.targetCategory = (uint16_t)(n > 1 ? hex(f[1]) : 0);
    change.sourceCategory = (uint16_t)(n > 2 ? hex(f[2]) : 0);
    rc = ioctl_orvatl(ld, MTIOCLSVC, &change);
    return report("setcat", rc, change.cc);
}

static int audit(int ld, const char* step)
{
    AuditArg order;
    char f[1][40];
    int rc;
    memset(&order, 0, sizeof order);
    if (fields(step, f, 1) > 0) {
        copyVolser(order.volser, f[0]);
    }
    rc = ioctl_orvatl(ld, MTIOCLA, &order);
    return report("audit", rc, order.cc);
}

/* Both calls use one record type and differ only in the request code. */
static int reserve(int ld, const char* step, int release)
{
    static CategoryReserveArg order;
    char f[1][40];
    int rc;
    memset(&order, 0, sizeof order);
    if (fields(step, f, 1) > 0) {
        copyField(order.token, sizeof order.token, f[0]);
    }
    rc = ioctl_orvatl(ld, release ? MTIOCLRC : MTIOCLRSC, &order);
    /* Printed whether or not the call succeeded; the memset makes the list zeros where nothing was
       filled in. The precision stops the text after 8 characters even without a terminator. */
    printf("list %02x%02x%02x %.8s\n", order.reserveList[0], order.reserveList[1], order.reserveList[2],
           (const char*)order.reserveList + 3);
    return report(release ? "release" : "reserve", rc, order.cc);
}

/* Handles the steps that need at most a device number. They share one zeroed buffer, and each
   branch picks the request code and the place of the completion code in its own record type. */
static int fixed(int ld, const char* step)
{
    /* Sized by mtlewarg, so no record type used below may be larger than that one. */
    static unsigned char record[sizeof(mtlewarg)];
    unsigned code = 0;
    size_t ccAt = 0;
    unsigned cc;
    int rc;
    memset(record, 0, sizeof record);
    if (strncmp(step, "setdevcat", 9) == 0) {
        char f[1][40];
        SetDeviceCatArg* order = (SetDeviceCatArg*)record;
        order->deviceNumber = fields(step, f, 1) > 0 ? hex(f[0]) : 0;
        code = MTIOCLSDC;
        ccAt = offsetof(SetDeviceCatArg, cc);
    } else if (strcmp(step, "cancel") == 0) {
        code = MTIOCLC;
        ccAt = offsetof(CancelArg, cc);
    } else if (strcmp(step, "setcatattr") == 0) {
        code = MTIOCLSCA;
        ccAt = offsetof(SetCatAttrArg, cc);
    } else if (strcmp(step, "qmid") == 0) {
        code = MTIOCLQMID;
        ccAt = offsetof(QueryMessageArg, cc);
    } else {
        /* Only "eventwait" gets here, because main passes just the five names handled in this
           function. A new name let through there would be sent as an event wait. */
        code = MTIOCLEW;
        ccAt = offsetof(mtlewarg, cc);
    }
    rc = ioctl_orvatl(ld, code, record);
    /* The offset differs by record type, so the code is copied out of the raw bytes instead of
       being read through one struct. */
    memcpy(&cc, record + ccAt, sizeof cc);
    return report(step, rc, cc);
}

static int devinfo(int ld)
{
    static DevInfoArg info;
    int i;
    int rc = ioctl_orvatl(ld, MTIOCLDEVINFO, &info);
    for (i = 0; i < ORV_DEVINFO_ENTRIES; ++i) {
        /* Unused entries can stand anywhere in the table, so the loop skips them and does not stop
           at the first. */
        if (info.entries[i].deviceNumber != ORV_UNUSED_DEVICE) {
            printf("device %08X %s\n", info.entries[i].deviceNumber, info.entries[i].deviceName);
        }
    }
    /* No completion code is taken from this record, so 0 is passed. */
    return report("devinfo", rc, 0);
}

static int devlist(int ld)
{
    static DevListArg list;
    int i;
    int rc = ioctl_orvatl(ld, MTIOCLDEVLIST, &list);
    for (i = 0; i < ORV_DEVINFO_ENTRIES; ++i) {
        const DevListEntry* entry = &list.entries[i];
        if (entry->deviceNumber != ORV_UNUSED_DEVICE) {
            /* The precisions bound each text, so a field filled to its full width needs no
               terminator. */
            printf("listed %08X %.6s %.3s %.8s cuid %u\n", entry->deviceNumber, entry->deviceType, entry->model,
                   entry->serial, entry->cuid);
        }
    }
    return report("devlist", rc, 0);
}

static int addrlist(int ld)
{
    AddrListArg list;
    int rc;
    memset(&list, 0, sizeof list);
    rc = ioctl_orvatl(ld, MTIOCLADDR, &list);
    printf("address %.16s %.8s %.16s %u %.16s %u\n", list.libraryName, list.identifier, list.primaryAddress,
           list.primaryState, list.primaryLan2Address, list.primaryLan2State);
    return report("addrlist", rc, 0);
}

/* The subcommand is hexadecimal like the other numbers: "query:a" asks for 10, while "query:10"
   asks for 16. */
static int query(int ld, const char* step)
{
    static QueryArg request;
    char f[4][40];
    int n = fields(step, f, 4);
    const unsigned char* bytes = (const unsigned char*)&request;
    int rc;
    int i;
    memset(&request, 0, sizeof request);
    request.subcommand = n > 0 ? hex(f[0]) : 0;
    if (n > 1) {
        copyVolser(request.volser, f[1]);
    }
    request.deviceNumber = n > 2 ? hex(f[2]) : 0;
    request.category = (uint16_t)(n > 3 ? hex(f[3]) : 0);
    memcpy(request.token, "TOKEN001", 8);
    rc = ioctl_orvatl(ld, MTIOCLQ, &request);
    printf("reply");
    /* Prints 44 bytes in groups of four; the space falls before each offset divisible by 4,
       beginning with 88. A failed query prints them too. */
    for (i = 88; i < 132; ++i) {
        printf("%s%02x", i % 4 == 0 ? " " : "", bytes[i]);
    }
    printf("\n");
    return report("query", rc, request.cc);
}

/* The new descriptor is only printed, so later steps keep using the library from the command line.
   A failed open shows in the output but adds nothing to the failure count. */
static int other(const char* step)
{
    char f[1][40];
    int rc;
    if (fields(step, f, 1) < 1) {
        return 1;
    }
    rc = open_orvatl(f[0]);
    printf("open_orvatl(%s) = %d errno %d smc_open %d\n", f[0], rc, rc < 0 ? errno : 0, smc_open);
    return 0;
}

int main(int argc, char** argv)
{
    int failures = 0;
    int ld;
    int i;
    if (argc < 2) {
        fprintf(stderr, "usage: smcclient LIBRARY STEP...\n");
        return 2;
    }
    ld = open_orvatl(argv[1]);
    /* Prints a word in place of the descriptor, whose value may differ from run to run. */
    printf("open_orvatl = %s errno %d smc_open %d\n", ld < 0 ? "-1" : "changer", ld < 0 ? errno : 0, smc_open);
    /* Puts the line out before any step runs, so it can be seen even while a step waits. */
    fflush(stdout);
    if (ld < 0) {
        return 1;
    }
    /* A failed step is counted and the next one still runs. An unknown step ends the program with
       2, after the steps before it have taken effect. */
    for (i = 2; i < argc; ++i) {
        const char* step = argv[i];
        if (strncmp(step, "mount:", 6) == 0) {
            failures += mount(ld, step, 0);
        } else if (strncmp(step, "demount:", 8) == 0) {
            failures += mount(ld, step, 1);
        } else if (strncmp(step, "setcat:", 7) == 0) {
            failures += setcat(ld, step);
        } else if (strncmp(step, "audit:", 6) == 0) {
            failures += audit(ld, step);
        } else if (strncmp(step, "release:", 8) == 0 || strncmp(step, "reserve:", 8) == 0) {
            /* The third letter tells the two apart: 'l' in "release", 's' in "reserve". */
            failures += reserve(ld, step, step[2] == 'l');
        } else if (strncmp(step, "setdevcat", 9) == 0 || strcmp(step, "cancel") == 0 ||
                   strcmp(step, "setcatattr") == 0 || strcmp(step, "qmid") == 0 || strcmp(step, "eventwait") == 0) {
            failures += fixed(ld, step);
        } else if (strcmp(step, "devinfo") == 0) {
            failures += devinfo(ld);
        } else if (strcmp(step, "devlist") == 0) {
            failures += devlist(ld);
        } else if (strcmp(step, "addrlist") == 0) {
            failures += addrlist(ld);
        } else if (strncmp(step, "query:", 6) == 0) {
            failures += query(ld, step);
        } else if (strncmp(step, "open:", 5) == 0) {
            failures += other(step);
        } else if (strcmp(step, "close") == 0) {
            /* Closing doesn't end the loop, and `ld` keeps its value, so steps after this one are
               issued on the closed descriptor. */
            failures += report("close", close_orvatl(ld), 0);
            printf("smc_open %d\n", smc_open);
        } else {
            fprintf(stderr, "unknown step %s\n", step);
            return 2;
        }
    }
    return failures == 0 ? 0 : 1;
}
