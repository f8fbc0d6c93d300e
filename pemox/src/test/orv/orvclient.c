/* orvclient: an application of liborv. It opens one library, runs each
 * step of its command line in turn and prints every call with its result
 * and completion code:
 *   orvclient [-d] LIBRARY STEP...
 * steps: devinfo, devlist, addrlist, mount:DEV:VOLSER:WAIT,
 * demount:DEV:VOLSER:WAIT, setcat:VOLSER:TARGET:SOURCE,
 * audit:VOLSER:WAIT, query:SUBCOMMAND[:VOLSER], qmid:MESSAGEID (0: the
 * last order's id), close, closeld:DESCRIPTOR (another descriptor of the
 * daemon's), lew:TIMEOUT (an event wait; its event printed),
 * waitfile:PATH (until PATH exists, at most 30 s),
 * cancel:MESSAGEID:TYPE (0: the last order's id),
 * setdevcat:DEV:OPTIONS:FILL:MOUNT, releasecat:CATEGORY[:TOKEN],
 * reservecat:OPTION:CATEGORY[:TOKEN] (the reserve list's sequence number
 * and token printed), setcatattr:ATTRIBUTE:CATEGORY:NAME,
 * statistics (the library's statistics: identification and the nonzero
 * counters). The numbers of these steps are hexadecimal; each of their
 * orders prints its sense length and the 32 sense bytes (the error
 * recovery record of an initial response with an action).
 * passthru:CUID:MINUTES:WAIT:HEX[:LENGTH] (the library message HEX, from
 * its type byte on, sent as it is with that time-out; LENGTH, when given,
 * is the length the record claims; its reply in hex and its sense as the
 * orders' are printed). liborv has no request code for a passthru: that
 * step speaks the daemon's socket protocol itself, as other local clients
 * do. The exit status is 0 when every call succeeded. */
#include "AppSteps.h"
#include "orvatl.h"

#include <ctype.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

/* Message id of the latest mount or demount that succeeded without waiting. The qmid and cancel
   steps use it when their id is 0; it is 0 until such an order has run. */
static unsigned lastOrder;

static int devinfo(int ld)
{
    static DevInfoArg info;
    int used = 0;
    int i;
    int rc = ioctl_orvatl(ld, MTIOCLDEVINFO, &info);
    for (i = 0; i < ORV_DEVINFO_ENTRIES; ++i) {
        /* The record has no count used here: free slots are marked by ORV_UNUSED_DEVICE, so the
           whole table is scanned and the slots in use may lie anywhere in it. */
        if (info.entries[i].deviceNumber != ORV_UNUSED_DEVICE) {
            printf("device %08X %s\n", info.entries[i].deviceNumber, info.entries[i].deviceName);
            ++used;
        }
    }
    printf("devices %d\n", used);
    return report("ioctl_orvatl(devinfo)", rc, 0);
}

static int devlist(int ld)
{
    static DevListArg list;
    int i;
    int rc = ioctl_orvatl(ld, MTIOCLDEVLIST, &list);
    for (i = 0; i < ORV_DEVINFO_ENTRIES; ++i) {
        const DevListEntry* entry = &list.entries[i];
        if (entry->deviceNumber != ORV_UNUSED_DEVICE) {
            /* The precisions bound each text to its field, so a value that fills the field without
               a terminating NUL does not run on into the next one. */
            printf("listed %08X %.6s %.3s %.8s cuid %u dev %u zmf %u\n", entry->deviceNumber, entry->deviceType,
                   entry->model, entry->serial, entry->cuid, entry->dev, entry->zmfNumber);
        }
    }
    return report("ioctl_orvatl(devlist)", rc, 0);
}

static int addrlist(int ld)
{
    AddrListArg list;
    int rc;
    memset(&list, 0, sizeof list);
    rc = ioctl_orvatl(ld, MTIOCLADDR, &list);
    printf("address %.32s %.8s %.16s state %u\n", list.libraryName, list.identifier, list.primaryAddress,
           list.primaryState);
    return report("ioctl_orvatl(addrlist)", rc, 0);
}

/* The %*[a-z] skips the step's own word, so one format serves both mount and demount.
   "mount:10:VOL001:1" gives device 0x10, volume VOL001 and wait 1; the wait may be left out and is
   then 0. An empty volume, as in "mount:10::1", stops the scan after one value and is a bad step. */
static int mountOrDemount(int ld, const char* step, int demount)
{
    MountArg mount;
    char volser[16] = "";
    unsigned device = 0;
    unsigned wait = 0;
    int rc;
    memset(&mount, 0, sizeof mount);
    if (sscanf(step, "%*[a-z]:%x:%15[^:]:%u", &device, volser, &wait) < 2) {
        fprintf(stderr, "bad step %s\n", step);
        return 1;
    }
    mount.deviceNumber = device;
    mount.waitFlag = wait;
    copyVolser(mount.volser, volser);
    rc = ioctl_orvatl(ld, demount ? MTIOCLDM : MTIOCLM, &mount);
    /* An id is kept just for an order that was accepted and not waited for, as that one may still
       be running when a later step asks about it or cancels it. */
    if (rc == 0 && wait == 0) {
        lastOrder = mount.orderMessageId;
    }
    printf("order message id %08X\n", mount.orderMessageId);
    return report(demount ? "ioctl_orvatl(demount)" : "ioctl_orvatl(mount)", rc, mount.cc);
}

/* Categories are read as hexadecimal and cut to 16 bits: "setcat:VOL001:12C" moves the volume to
   0x012C with source 0, since the source may be omitted. */
static int setcat(int ld, const char* step)
{
    SetVolumeCatArg change;
    char volser[16] = "";
    unsigned target = 0;
    unsigned source = 0;
    int rc;
    memset(&change, 0, sizeof change);
    if (sscanf(step, "setcat:%15[^:]:%x:%x", volser, &target, &source) < 2) {
        fprintf(stderr, "bad step %s\n", step);
        return 1;
    }
    copyVolser(change.volser, volser);
    change.targetCategory = (uint16_t)target;
    change.sourceCategory = (uint16_t)source;
    rc = ioctl_orvatl(ld, MTIOCLSVC, &change);
    return report("ioctl_orvatl(setcat)", rc, change.cc);
}

/* The wait flag is optional and decimal. The step leaves lastOrder alone, so a following "qmid:0"
   still means the last mount or demount. */
static int audit(int ld, const char* step)
{
    AuditArg order;
    char volser[16] = "";
    unsigned wait = 0;
    int rc;
    memset(&order, 0, sizeof order);
    if (sscanf(step, "audit:%15[^:]:%u", volser, &wait) < 1) {
        fprintf(stderr, "bad step %s\n", step);
        return 1;
    }
    copyVolser(order.volser, volser);
    order.waitFlag = wait;
    rc = ioctl_orvatl(ld, MTIOCLA, &order);
    return report("ioctl_orvatl(audit)", rc, order.cc);
}

/* The subcommand is decimal, unlike the ids and categories of other steps. Without a second part
   volser stays empty, as for a query that concerns no single volume. The record is cleared on each
   call because it is static and would otherwise keep the previous answer. */
static int query(int ld, const char* step)
{
    static QueryArg request;
    char volser[16] = "";
    unsigned sub = 0;
    int rc;
    memset(&request, 0, sizeof request);
    if (sscanf(step, "query:%u:%15s", &sub, volser) < 1) {
        fprintf(stderr, "bad step %s\n", step);
        return 1;
    }
    request.subcommand = sub;
    copyVolser(request.volser, volser);
    rc = ioctl_orvatl(ld, MTIOCLQ, &request);
    printf("data type %u\n", request.dataType);
    return report("ioctl_orvatl(query)", rc, request.cc);
}

/* An id of 0 stands for lastOrder, so a command line can follow up an order whose id is not known
   when it is written. */
static int qmid(int ld, const char* step)
{
    QueryMessageArg request;
    unsigned id = 0;
    int rc;
    memset(&request, 0, sizeof request);
    if (sscanf(step, "qmid:%x", &id) != 1) {
        fprintf(stderr, "bad step %s\n", step);
        return 1;
    }
    request.queryId = id != 0 ? id : lastOrder;
    rc = ioctl_orvatl(ld, MTIOCLQMID, &request);
    printf("status kind %u status %u completion %u\n", request.statusKind, request.status, request.completion);
    return report("ioctl_orvatl(qmid)", rc, request.cc);
}

static int eventWait(int ld, const char* step)
{
    static mtlewarg request;
    unsigned short length;
    unsigned id;
    int rc;
    int i;
    memset(&request, 0, sizeof request);
    /* Skips the four characters "lew:". Text that does not start with a number gives a time-out of
       0 instead of a bad step. */
    request.timeout = atoi(step + 4);
    rc = ioctl_orvatl(ld, MTIOCLEW, &request);
    /* The event data is a byte array, so its numbers are copied out with memcpy rather than read
       through a cast pointer, which might be misaligned. The length is taken at offset 0, the id
       at offset 4 and the printed bytes from offset 12, with both numbers in the host's byte
       order. */
    memcpy(&length, request.eventData, sizeof length);
    memcpy(&id, request.eventData + 4, sizeof id);
    printf("event code %u kind %u length %u id %08X data", request.eventCode, request.eventKind, length, id);
    for (i = 0; i < 8; ++i) {
        printf(" %02X", request.eventData[12 + i]);
    }
    printf("\n");
    return report("ioctl_orvatl(lew)", rc, request.cc);
}

/* Checks up to 300 times with a pause of 100 ms after each miss, which makes the 30 seconds. A
   poll without descriptors serves as the sleep. Running out of tries counts as one failure, and
   the steps after it still run. */
static int waitFile(const char* path)
{
    int tries;
    for (tries = 0; tries < 300; ++tries) {
        if (access(path, F_OK) == 0) {
            return 0;
        }
        poll(NULL, 0, 100);
    }
    fprintf(stderr, "no file %s\n", path);
    return 1;
}

/* All ORV_SENSE_SIZE bytes are printed whatever the length says, so the line keeps the same width
   even when the length is 0. */
static void printSense(unsigned length, const uint8_t* sense)
{
    int i;
    printf("sense length %u bytes ", length);
    for (i = 0; i < ORV_SENSE_SIZE; ++i) {
        printf("%02X", sense[i]);
    }
    printf("\n");
}

/* Both parts are required here, so an order without an explicit type is refused before anything is
   sent. With "cancel:0:1" the id comes from lastOrder and the type is 1. */
static int cancel(int ld, const char* step)
{
    CancelArg request;
    unsigned id = 0;
    unsigned type = 0;
    int rc;
    memset(&request, 0, sizeof request);
    if (sscanf(step, "cancel:%x:%x", &id, &type) != 2) {
        fprintf(stderr, "bad step %s\n", step);
        return 1;
    }
    request.cancelId = id != 0 ? id : lastOrder;
    request.cancelType = type;
    rc = ioctl_orvatl(ld, MTIOCLC, &request);
    printSense(request.senseLength, request.sense);
    return report("ioctl_orvatl(cancel)", rc, request.cc);
}

/* All four numbers must be present. The two categories are narrowed to 16 bits while device and
   options are passed on as read. */
static int setdevcat(int ld, const char* step)
{
    SetDeviceCatArg request;
    unsigned device = 0;
    unsigned options = 0;
    unsigned fill = 0;
    unsigned mount = 0;
    int rc;
    memset(&request, 0, sizeof request);
    if (sscanf(step, "setdevcat:%x:%x:%x:%x", &device, &options, &fill, &mount) != 4) {
        fprintf(stderr, "bad step %s\n", step);
        return 1;
    }
    request.deviceNumber = device;
    request.options = options;
    request.fillCategory = (uint16_t)fill;
    request.mountCategory = (uint16_t)mount;
    rc = ioctl_orvatl(ld, MTIOCLSDC, &request);
    printSense(request.senseLength, request.sense);
    return report("ioctl_orvatl(setdevcat)", rc, request.cc);
}

/* Release: releasecat:CATEGORY[:TOKEN]; reserve:
 * reservecat:OPTION:CATEGORY[:TOKEN]. No token: the daemon sends the
 * library's identifier. */
static int releaseOrReserve(int ld, const char* step, int reserve)
{
    static CategoryReserveArg request;
    char token[16] = "";
    unsigned first = 0;
    unsigned category = 0;
    int rc;
    memset(&request, 0, sizeof request);
    /* The formats differ in what comes first: the category for a release, the option for a
       reserve. Either way it ends up in request.category, and reserveCategory stays 0 for a
       release. "reservecat:1:12C" therefore sends 1 and 0x012C with an empty token. */
    if (reserve ? sscanf(step, "reservecat:%x:%x:%15s", &first, &category, token) < 2
                : sscanf(step, "releasecat:%x:%15s", &first, token) < 1) {
        fprintf(stderr, "bad step %s\n", step);
        return 1;
    }
    request.category = (uint16_t)first;
    request.reserveCategory = (uint16_t)category;
    copyField(request.token, sizeof request.token, token);
    rc = ioctl_orvatl(ld, reserve ? MTIOCLRSC : MTIOCLRC, &request);
    printSense(request.senseLength, request.sense);
    if (reserve) {
        /* The list opens with a sequence number of three bytes, and the token of up to eight
           characters follows from byte 3. */
        printf("reserve list sequence %02X%02X%02X token %.8s\n", request.reserveList[0], request.reserveList[1],
               request.reserveList[2], (const char*)request.reserveList + 3);
    }
    return report(reserve ? "ioctl_orvatl(reservecat)" : "ioctl_orvatl(releasecat)", rc, request.cc);
}

static int setcatattr(int ld, const char* step)
{
    SetCatAttrArg request;
    char name[16] = "";
    unsigned attribute = 0;
    unsigned category = 0;
    int rc;
    memset(&request, 0, sizeof request);
    /* The name is required and %15s ends it at the first blank, so "setcatattr:1:12C:MY POOL"
       sends the name MY. */
    if (sscanf(step, "setcatattr:%x:%x:%15s", &attribute, &category, name) != 3) {
        fprintf(stderr, "bad step %s\n", step);
        return 1;
    }
    request.attribute = (uint16_t)attribute;
    request.category = (uint16_t)category;
    copyField(request.categoryName, sizeof request.categoryName, name);
    rc = ioctl_orvatl(ld, MTIOCLSCA, &request);
    printSense(request.senseLength, request.sense);
    return report("ioctl_orvatl(setcatattr)", rc, request.cc);
}

/* The statistics reply as the library laid it out: data byte k is the
 * library's byte k + 1 of its statistics (byte 0 is the data type). */
static unsigned statisticsWord(const QueryArg* reply, int at)
{
    return ((unsigned)reply->data[at - 1] << 8) | reply->data[at];
}

static int statistics(int ld)
{
    static QueryArg request;
    int counter;
    int rc;
    memset(&request, 0, sizeof request);
    request.subcommand = 3;
    rc = ioctl_orvatl(ld, MTIOCLQ, &request);
    /* The text fields are addressed by data index, one below the library's byte number: the
       machine type at data + 3 is the library's byte 4. The last one, the sequence, covers the
       library's bytes 18 to 29, right before the counters. */
    printf("statistics type %u hour %u machine %.6s model %.3s maker %.3s plant %.2s sequence %.12s\n",
           request.dataType, statisticsWord(&request, 2), (const char*)request.data + 3, (const char*)request.data + 9,
           (const char*)request.data + 12, (const char*)request.data + 15, (const char*)request.data + 17);
    /* The 45 counters are two bytes each from the library's byte 30 on, so counter 0 is at byte 30
       and counter 44 at byte 118. Zero counters are left out of the output. */
    for (counter = 0; counter < 45; ++counter) {
        const unsigned value = statisticsWord(&request, 30 + 2 * counter);
        if (value != 0) {
            printf("counter %d = %u\n", counter, value);
        }
    }
    return report("ioctl_orvatl(statistics)", rc, request.cc);
}

static void printHex(const char* label, const uint8_t* bytes, unsigned length)
{
    unsigned i;
    printf("%s %u", label, length);
    for (i = 0; i < length; ++i) {
        /* The separating blank goes before the first byte only, so a length of 0 prints just the
           label and the 0. */
        printf("%s%02X", i == 0 ? " " : "", bytes[i]);
    }
    printf("\n");
}

/* Hex digits, two a byte, into at most size bytes; the count, or -1. */
static int parseHex(const char* text, uint8_t* bytes, size_t size)
{
    size_t n = 0;
    unsigned value;
    while (*text != '\0' && *text != ':') {
        /* The size test comes before the store, so a text too long for the buffer gives -1 and
           never writes past its end. Checking both characters refuses an odd digit count, where
           the second one is the colon or the end of the string, and keeps sscanf from accepting
           blanks or a sign. "0A1F:20" stores 0A and 1F and returns 2; an empty text returns 0. */
        if (n == size || !isxdigit((unsigned char)text[0]) || !isxdigit((unsigned char)text[1]) ||
            sscanf(text, "%2x", &value) != 1) {
            return -1;
        }
        bytes[n++] = (uint8_t)value;
        text += 2;
    }
    return (int)n;
}

static int connectDaemon(void)
{
    struct sockaddr_un address;
    const char* root = getenv("ZULD_ROOT");
    int fd;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    /* snprintf returns the length the whole path would have had, so a value of at least the
       buffer's size means the path was cut. Connecting to a shortened path could reach another
       socket, so the call stops there. */
    if (snprintf(address.sun_path, sizeof address.sun_path, "%s%s", root != NULL ? root : "", ORVATL_SOCKET_PATH) >=
        (int)sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

/* Moves exactly length bytes in one direction, as send and read may each handle just a part. A
   peer that closes early counts as a failure, since a read of 0 bytes can never complete the
   record. MSG_NOSIGNAL makes a write to a closed peer an error rather than a SIGPIPE. */
static int transfer(int fd, void* data, size_t length, int writing)
{
    char* at = (char*)data;
    while (length > 0) {
        ssize_t n = writing ? send(fd, at, length, MSG_NOSIGNAL) : read(fd, at, length);
        if (n <= 0) {
            return -1;
        }
        at += n;
        length -= (size_t)n;
    }
    return 0;
}

/* One passthru exchange with the daemon: 0 when its cc is 0, else -1 with
 * errno and cc as liborv reports its requests' failures. */
static int sendPassthru(int ld, PassthruArg* request)
{
    ClientRequestHeader header;
    HeaderReply reply = 0;
    int fd = connectDaemon();
    /* Cleared before the record is sent, so a value from an earlier use does not travel to the
       daemon. */
    request->cc = 0;
    if (fd < 0) {
        request->cc = CC_INTERNAL_ERROR;
        errno = EIO;
        return -1;
    }
    /* Zeroing the header leaves the fields that a passthru does not set, such as the library name,
       empty on the wire. */
    memset(&header, 0, sizeof header);
    header.op = ORV_OP_PASSTHRU;
    header.descriptor = ld;
    header.clientPid = (int32_t)getpid();
    /* The order is the protocol: header out, reply in, and only after reply 0 the record out and
       back into the same memory. Sending the record after a refusal would meet a daemon that is no
       longer reading, so a nonzero reply skips that part and is handled below. */
    if (transfer(fd, &header, sizeof header, 1) != 0 || transfer(fd, &reply, sizeof reply, 0) != 0 ||
        (reply == 0 &&
         (transfer(fd, request, sizeof *request, 1) != 0 || transfer(fd, request, sizeof *request, 0) != 0))) {
        close(fd);
        request->cc = CC_INTERNAL_ERROR;
        /* Set after close, which may itself change errno. */
        errno = EIO;
        return -1;
    }
    close(fd);
    /* The daemon refused the header: its reply is the error number, and no record came back that
       could carry a cc. */
    if (reply != 0) {
        request->cc = CC_IO_FAILED;
        errno = reply;
        return -1;
    }
    if (request->cc != 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}

static int passthru(int ld, const char* step)
{
    static PassthruArg request;
    unsigned cuid = 0;
    unsigned minutes = 0;
    unsigned wait = 0;
    unsigned length = 0;
    int consumed = 0;
    int bytes;
    const char* rest;
    int rc;
    memset(&request, 0, sizeof request);
    /* %n stores the offset reached but does not add to sscanf's count, so a missing colon after
       the wait still returns 3. It leaves consumed at 0, which is why both are tested. For
       "passthru:1:5:1:2A00" consumed is 15, the index of the first hex digit. */
    if (sscanf(step, "passthru:%x:%u:%u:%n", &cuid, &minutes, &wait, &consumed) != 3 || consumed == 0) {
        fprintf(stderr, "bad step %s\n", step);
        return 1;
    }
    bytes = parseHex(step + consumed, request.message, sizeof request.message);
    /* The hex text contains no colon of its own, so the first one found starts the optional
       length. */
    rest = strchr(step + consumed, ':');
    if (bytes < 0 || (rest != NULL && sscanf(rest, ":%u", &length) != 1)) {
        fprintf(stderr, "bad step %s\n", step);
        return 1;
    }
    request.cuid = (uint8_t)cuid;
    /* A given length replaces the parsed count without changing the bytes: "2A00:10" stores two
       bytes but claims 10, and the rest of the cleared message buffer is zero. */
    request.messageLength = (uint16_t)(rest != NULL ? length : (unsigned)bytes);
    request.timeoutMinutes = minutes;
    request.waitCompletion = (uint8_t)wait;
    rc = sendPassthru(ld, &request);
    /* The reply length comes from the daemon, so it is capped at the buffer's size before it is
       used to read from it. */
    printHex("reply", request.reply,
             request.replyLength < ORV_PASSTHRU_REPLY_SIZE ? request.replyLength : ORV_PASSTHRU_REPLY_SIZE);
    printSense(request.senseLength, request.sense);
    return report("passthru", rc, request.cc);
}

/* Steps run in command-line order and a failed one does not stop those after it. An exit status of
   2 means a usage error or an unknown step, and the latter ends the run at once with the earlier
   steps already carried out; 1 means the open or some step failed. */
int main(int argc, char** argv)
{
    int first = 1;
    int failures = 0;
    int ld;
    int i;
    if (argc > 1 && strcmp(argv[1], "-d") == 0) {
        lib_debug = 1;
        first = 2;
    }
    if (argc <= first) {
        fprintf(stderr, "usage: orvclient [-d] LIBRARY STEP...\n");
        return 2;
    }
    ld = open_orvatl(argv[first]);
    printf("open_orvatl(%s) = %d errno %d\n", argv[first], ld, ld < 0 ? errno : 0);
    /* With stdout going to a file or pipe the line would otherwise stay buffered, so whoever
       watches the output could not tell that the library is open while a long step runs. */
    fflush(stdout);
    if (ld < 0) {
        return 1;
    }
    for (i = first + 1; i < argc; ++i) {
        const char* step = argv[i];
        if (strcmp(step, "devinfo") == 0) {
            failures += devinfo(ld);
        } else if (strcmp(step, "devlist") == 0) {
            failures += devlist(ld);
        } else if (strcmp(step, "addrlist") == 0) {
            failures += addrlist(ld);
        } else if (strncmp(step, "mount:", 6) == 0) {
            failures += mountOrDemount(ld, step, 0);
        } else if (strncmp(step, "demount:", 8) == 0) {
            failures += mountOrDemount(ld, step, 1);
        } else if (strncmp(step, "setcat:", 7) == 0) {
            failures += setcat(ld, step);
        } else if (strncmp(step, "audit:", 6) == 0) {
            failures += audit(ld, step);
        } else if (strncmp(step, "query:", 6) == 0) {
            failures += query(ld, step);
        } else if (strncmp(step, "qmid:", 5) == 0) {
            failures += qmid(ld, step);
        } else if (strncmp(step, "closeld:", 8) == 0) {
            failures += report("close_orvatl(other)", close_orvatl(atoi(step + 8)), 0);
        } else if (strncmp(step, "lew:", 4) == 0) {
            failures += eventWait(ld, step);
        } else if (strncmp(step, "waitfile:", 9) == 0) {
            failures += waitFile(step + 9);
        } else if (strcmp(step, "close") == 0) {
            /* The descriptor variable keeps its value, so steps placed after a close are still
               sent with the closed descriptor and show how the daemon answers them. */
            failures += report("close_orvatl", close_orvatl(ld), 0);
        } else if (strncmp(step, "cancel:", 7) == 0) {
            failures += cancel(ld, step);
        } else if (strncmp(step, "setdevcat:", 10) == 0) {
            failures += setdevcat(ld, step);
        } else if (strncmp(step, "releasecat:", 11) == 0) {
            failures += releaseOrReserve(ld, step, 0);
        } else if (strncmp(step, "reservecat:", 11) == 0) {
            failures += releaseOrReserve(ld, step, 1);
        } else if (strncmp(step, "setcatattr:", 11) == 0) {
            failures += setcatattr(ld, step);
        } else if (strcmp(step, "statistics") == 0) {
            failures += statistics(ld);
        } else if (strncmp(step, "passthru:", 9) == 0) {
            failures += passthru(ld, step);
        } else {
            fprintf(stderr, "unknown step %s\n", step);
            return 2;
        }
    }
    /* The count is reduced to 0 or 1 because an exit status keeps just its low 8 bits; 256
       failures returned as they are would read as success. */
    return failures == 0 ? 0 : 1;
}
