/* The client interface of the tape-library daemon: the functions of liborv,
 * the 44-byte request header, the 4-byte reply, every request record with
 * its request number and code, and the completion codes. Integers are in
 * the byte order and width of the host; the layouts are the same in 32-bit
 * and 64-bit programs (fixed-width fields only, each at its natural
 * alignment). Compiles as C and as C++. */
#ifndef PEMOX_ORVATL_H
#define PEMOX_ORVATL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The daemon's socket, under the root prefix ZULD_ROOT when it is set. */
#define ORVATL_SOCKET_PATH "/etc/.6261sock"

/* ---- request numbers (the header's op) ---- */
#define LM_LIBRARYOPEN 0x20
#define LM_LIBRARY_ZMF_OPEN 0x31
#define LM_LIBRARY_ZMF_VORNE_OPEN 0x38
/* open_orvatl sends this op in place of LM_LIBRARYOPEN when the name contains /zmf or /ZMF
   followed by a number that is not negative. The name is cut at the slash: lib1/zmf3 travels as
   libraryName lib1 with descriptor 3. */
#define LM_LIBRARY_ZMF_SCSI_OPEN 0x32
#define LM_LIBRARYCLOSE 0x26
#define LM_LIBRARYEVENTWAIT 0x22
/* These numbers are not the low bytes of the MTIOC codes below. ioctl_orvatl looks the code up
   with FindRequestByCode and puts the op of the entry it finds into the header, so a caller of
   liborv never passes them itself. */
#define ORV_OP_MOUNT 1
#define ORV_OP_DEMOUNT 2
#define ORV_OP_SET_VOLUME_CAT 3
#define ORV_OP_LSVA 4
#define ORV_OP_CANCEL 7
#define ORV_OP_AUDIT 10
#define ORV_OP_SET_DEVICE_CAT 12
#define ORV_OP_RELEASE_CAT 13
#define ORV_OP_RESERVE_CAT 14
#define ORV_OP_SET_CAT_ATTR 15
#define ORV_OP_LAVI 17
#define ORV_OP_QUERY 24
#define ORV_OP_QUERY_MESSAGE 33
#define ORV_OP_DEVINFO64 37
#define ORV_OP_DEVINFO512 48
#define ORV_OP_DEVLIST512 51
#define ORV_OP_ADDRLIST_OLD 52
#define ORV_OP_DEVINFO 53
#define ORV_OP_DEVLIST 54
#define ORV_OP_ADDRLIST 55
#define ORV_OP_PASSTHRU 57
#define ORV_OP_BCMD 160
#define ORV_OP_BINTR 162
#define ORV_OP_BLOG 164
#define ORV_OP_BDONE 166
#define ORV_OP_BRESPONSE 168
#define ORV_OP_BCMD_AA 170
#define ORV_OP_BCMD_AC 172
#define ORV_OP_BCMD_AE 174

/* ---- the header and its reply ---- */
#define ORV_LIBRARY_NAME_FIELD 35
/* Longest library name the header carries (the field ends with a NUL). */
#define ORV_LIBRARY_NAME_MAX 34

/* Sent over the socket as raw bytes, so the layout is the protocol. The 35-byte name field ends at
   offset 36, which puts descriptor on its natural boundary without padding: 1 + 35 + 4 + 4 = 44.
   liborv clears the whole header first and copies at most 34 name bytes, which is what leaves the
   terminating NUL in place. */
typedef struct ClientRequestHeader {
    uint8_t op;
    char libraryName[ORV_LIBRARY_NAME_FIELD]; /* opens only, NUL-terminated */
    int32_t descriptor;                       /* LD; the ZMF number in the ZMF SCSI open */
    int32_t clientPid;
} ClientRequestHeader;

/* The LD of an open (-1: refused), 0 for a close or an accepted request,
 * else 19 (no such LD), 22 (unknown op) or 12 (no memory). */
typedef int32_t HeaderReply;

/* ---- completion codes ---- */
#define CC_COMPLETE 0
/* ioctl_orvatl returns -1 with EIO for any nonzero cc, so codes 1 to 3 reach the caller as an
   error return too. Read cc in the record to tell them from the cancelled and failed codes. */
#define CC_COMPLETE_VISION_NOT_OPERATIONAL 1
#define CC_COMPLETE_VOLSER_NOT_READABLE 2
#define CC_COMPLETE_CATEGORY_NOT_CHANGED 3
#define CC_CANCELLED_PROGRAM_REQUEST 4
#define CC_CANCELLED_ORDER_SEQUENCE 5
#define CC_CANCELLED_MANUAL_MODE 6
#define CC_FAILED_HARDWARE 7
#define CC_FAILED_VISION 8
#define CC_FAILED_VOLSER_NOT_READABLE 9
#define CC_FAILED_VOLUME_INACCESSIBLE 10
#define CC_FAILED_VOLUME_MISPLACED 11
#define CC_FAILED_CATEGORY_EMPTY 12
#define CC_FAILED_VOLUME_MANUALLY_EJECTED 13
#define CC_FAILED_VOLUME_NOT_IN_INVENTORY 14
#define CC_FAILED_DEVICE_NOT_AVAILABLE 15
#define CC_FAILED_UNRECOVERABLE_LOAD 16
#define CC_FAILED_DAMAGED_CARTRIDGE_EJECTED 17
#define CC_DEMOUNT_BEFORE_EXECUTION 18
#define CC_DEVICE_NOT_IN_LIBRARY 35
/* Also set by ioctl_orvatl itself when the daemon's header reply is nonzero. The record is not
   sent in that case, and errno takes the reply: a reply of 19 gives cc 38 and errno 19. */
#define CC_IO_FAILED 38
#define CC_INVALID_SUBCOMMAND 41
/* Also set by ioctl_orvatl when the socket cannot be opened or a transfer breaks off, with errno
   EIO. After a broken read the record may already be partly overwritten by the reply. */
#define CC_INTERNAL_ERROR 43
#define CC_INVALID_CANCEL_TYPE 44
#define CC_LIBRARY_OFFLINE 46
#define CC_VOLUME_STILL_LOADED 47
#define CC_TIMED_OUT 48
/* The u suffix keeps the value unsigned, so it compares equal to a uint32_t cc holding all one
   bits without a sign conversion. */
#define CC_UNDEFINED 0xFFFFFFFFu

/* ---- request records ---- */
#define ORV_SENSE_SIZE 32

/* One record serves both directions: ioctl_orvatl zeroes cc, writes the whole struct, and reads
   the same number of bytes back over it. Input fields therefore hold whatever the reply carries
   afterwards, and a caller that repeats a request should fill them again. */
typedef struct MountArg {
    uint8_t reserved0[8];
    uint32_t deviceNumber;
    uint32_t waitFlag;
    uint16_t targetCategory;
    uint16_t sourceCategory;
    /* Six bytes leave no room for a NUL after a six-character volser, so print or compare it with
       an explicit length. */
    char volser[6];
    /* The number in a reserved field's name is its offset. Here volser ends at 26 and two bytes
       bring cc to 28, a multiple of four; spelling the gap out keeps the compiler from adding
       padding of its own. */
    uint8_t reserved26[2];
    uint32_t cc;
    uint8_t reserved32[4];
    uint32_t orderMessageId;
    uint32_t senseLength;
    uint8_t sense[ORV_SENSE_SIZE];
} MountArg;

/* An alias, not a copy: a change to MountArg changes the demount record too, and the two request
   codes differ only in their number byte. */
typedef MountArg DemountArg;

/* Agrees with MountArg from waitFlag at 12 to orderMessageId at 36, but four more reserved bytes
   follow, so senseLength is at 44 instead of 40 and sense at 48 instead of 44. Code that handles
   both records must not share the sense offsets. */
typedef struct SetVolumeCatArg {
    uint8_t reserved0[12];
    uint32_t waitFlag;
    uint16_t targetCategory;
    uint16_t sourceCategory;
    char volser[6];
    uint8_t reserved26[2];
    uint32_t cc;
    uint8_t reserved32[4];
    uint32_t orderMessageId;
    uint8_t reserved40[4];
    uint32_t senseLength;
    uint8_t sense[ORV_SENSE_SIZE];
} SetVolumeCatArg;

/* Has cc at 20, where the mount record has it at 28. Since the place differs between records,
   ioctl_orvatl takes it from the request's table entry (ccOffset) and not from a fixed position. */
typedef struct CancelArg {
    uint8_t reserved0[12];
    uint32_t cancelId;
    uint32_t cancelType;
    uint32_t cc;
    uint8_t reserved24[8];
    uint32_t senseLength;
    uint8_t sense[ORV_SENSE_SIZE];
} CancelArg;

/* Same size and same offsets as SetVolumeCatArg, except that auditType fills the four bytes at 16
   that hold the two categories there. Their request codes thus share the length half, and only the
   number byte, 0x36 against 0x34, separates them. */
typedef struct AuditArg {
    uint8_t reserved0[12];
    uint32_t waitFlag;
    uint32_t auditType;
    char volser[6];
    uint8_t reserved26[2];
    uint32_t cc;
    uint8_t reserved32[4];
    uint32_t orderMessageId;
    uint8_t reserved40[4];
    uint32_t senseLength;
    uint8_t sense[ORV_SENSE_SIZE];
} AuditArg;

/* Carries no volser and no message id, so cc moves up to 20 and the record ends at 64. Both
   categories are 16 bits wide and together fill the word at 16. */
typedef struct SetDeviceCatArg {
    uint8_t reserved0[8];
    uint32_t deviceNumber;
    uint32_t options;
    uint16_t fillCategory;
    uint16_t mountCategory;
    uint32_t cc;
    uint8_t reserved24[4];
    uint32_t senseLength;
    uint8_t sense[ORV_SENSE_SIZE];
} SetDeviceCatArg;

/* The list starts at 68 and ends at 593, so three reserved bytes round the record up to 596, a
   multiple of four. A new size here needs a new count in that tail and changes both codes built
   from the record. */
#define ORV_RESERVE_LIST_SIZE 525

/* Shared by MTIOCLRC and MTIOCLRSC. The two codes have the same length half, so only the number
   byte tells how category is to be read, and a record filled for one request must not be sent with
   the other's code. */
typedef struct CategoryReserveArg {
    uint8_t reserved0[12];
    uint16_t category; /* release: the category; reserve: the option byte in its low byte */
    uint16_t reserveCategory;
    char token[8];
    uint32_t cc;
    uint8_t reserved28[4];
    uint32_t senseLength;
    uint8_t sense[ORV_SENSE_SIZE];
    uint8_t reserveList[ORV_RESERVE_LIST_SIZE];
    uint8_t reserved593[3];
} CategoryReserveArg;

/* categoryName takes ten bytes from 16 to 26, and a ten-character name leaves no NUL in the field.
   The two reserved bytes after it put cc at 28. */
typedef struct SetCatAttrArg {
    uint8_t reserved0[12];
    uint16_t attribute;
    uint16_t category;
    char categoryName[10];
    uint8_t reserved26[2];
    uint32_t cc;
    uint8_t reserved32[4];
    uint32_t senseLength;
    uint8_t sense[ORV_SENSE_SIZE];
} SetCatAttrArg;

#define ORV_QUERY_DATA_SIZE 1024

/* The inputs lie before cc at 40, and the returned data follows the sense bytes. dataType at 88 is
   a single byte, so data begins at the odd offset 89 and runs to 1113; three reserved bytes
   complete 1116. */
typedef struct QueryArg {
    uint32_t expandedFlags;
    uint8_t reserved4[4];
    uint32_t deviceNumber;
    uint32_t sequence;
    uint32_t subcommand;
    uint16_t category;
    uint16_t rcat;
    char token[8];
    char volser[6];
    uint8_t reserved38[2];
    uint32_t cc;
    uint8_t reserved44[8];
    uint32_t senseLength;
    uint8_t sense[ORV_SENSE_SIZE];
    uint8_t dataType;
    /* Not aligned for wider integers: copy a 16-bit or 32-bit value out with memcpy instead of
       casting a pointer into this array. */
    uint8_t data[ORV_QUERY_DATA_SIZE];
    uint8_t reserved1113[3];
} QueryArg;

/* Has cc at 16 but neither senseLength nor sense, so code that reads sense data from a failed
   request must leave this record out. The status bytes start at 68 and completionInfo ends at 86,
   with two reserved bytes up to 88. */
typedef struct QueryMessageArg {
    uint8_t reserved0[12];
    uint32_t queryId;
    uint32_t cc;
    uint8_t reserved20[48];
    uint8_t statusKind;
    uint8_t status;
    uint8_t completion;
    uint8_t completionInfo[15];
    uint8_t reserved86[2];
} QueryMessageArg;

/* Here cc, senseLength and sense come first, at 0, 4 and 8, unlike in the records above. The
   numbers in the names of the field and parameter members are their offsets; reserved85 exists to
   put the 16-bit parameter86 on an even one. */
typedef struct LsvaArg {
    uint32_t cc;
    uint32_t senseLength;
    uint8_t sense[ORV_SENSE_SIZE];
    char volser[6];
    char secondVolser[6];
    uint8_t parameter52;
    char field53[8];
    char field61[8];
    char field69[8];
    char field77[8];
    uint8_t reserved85;
    uint16_t parameter86;
    uint16_t parameter88;
    uint8_t parameter90;
    uint8_t reserved91[21];
} LsvaArg;

/* Shares its first 46 bytes, cc through volser, with LsvaArg; the layouts part at 46, where this
   record has a 16-bit parameter and the other a second volser. Seven reserved bytes round the
   total up from 49 to 56. */
typedef struct LaviArg {
    uint32_t cc;
    uint32_t senseLength;
    uint8_t sense[ORV_SENSE_SIZE];
    char volser[6];
    uint16_t parameter46;
    uint8_t parameter48;
    uint8_t reserved49[7];
} LaviArg;

#define ORV_EVENT_DATA_SIZE 4100

/* Used by MTIOCLEW. The fixed part takes 32 bytes and the event data 4100, which gives 4132. Like
   the other records it crosses the socket at full length in both directions, however little of
   eventData is in use. */
typedef struct mtlewarg {
    uint8_t reserved0[12];
    int32_t timeout; /* seconds: below 0 means 600, 0 without limit */
    uint8_t reserved16[4];
    uint32_t cc;
    uint32_t eventCode;
    uint32_t eventKind;
    uint8_t eventData[ORV_EVENT_DATA_SIZE];
} mtlewarg;

/* A zeroed table is not an empty one, since 0 does not mark an entry as unused. Code that builds a
   table has to store this value in each entry it leaves free, and code that reads one has to test
   for it. */
#define ORV_UNUSED_DEVICE 0xFFFFFFFFu
#define ORV_DEVICE_NAME_SIZE 32
/* The request code keeps the record length in its upper 16 bits, so a record may not exceed 65535
   bytes. With 36-byte entries that allows at most 1820 of them; 1280 give 46080. */
#define ORV_DEVINFO_ENTRIES 1280
#define ORV_DEVINFO512_ENTRIES 512
#define ORV_DEVINFO64_ENTRIES 64

/* Four bytes of number and 32 of name make 36, a multiple of four, so entries follow each other in
   an array without padding. */
typedef struct DevInfoEntry {
    uint32_t deviceNumber; /* ORV_UNUSED_DEVICE marks an unused entry */
    char deviceName[ORV_DEVICE_NAME_SIZE];
} DevInfoEntry;

/* Holds nothing but entries: there is no cc to inspect, so a caller learns of a failure from the
   return value and errno of ioctl_orvatl. */
typedef struct DevInfoArg {
    DevInfoEntry entries[ORV_DEVINFO_ENTRIES];
} DevInfoArg;

/* Same entries as DevInfoArg but 512 of them, 18432 bytes. No MTIOC code is defined for it in this
   header. */
typedef struct DevInfo512Arg {
    DevInfoEntry entries[ORV_DEVINFO512_ENTRIES];
} DevInfo512Arg;

/* The 64-entry form, 64 * 36 = 2304 bytes. A change to DevInfoEntry alters this record and both
   larger ones at once. */
typedef struct DevInfo64Arg {
    DevInfoEntry entries[ORV_DEVINFO64_ENTRIES];
} DevInfo64Arg;

/* The byte-sized fields add up to 6 + 3 + 8 + 1 + 1 = 19, and reserved19 brings deviceNumber to
   20. The text fields stand back to back, so a model that fills its three bytes runs straight into
   serial when printed without a length. */
typedef struct DevListEntry {
    char deviceType[6];
    char model[3];
    char serial[8];
    uint8_t cuid;
    uint8_t dev;
    uint8_t reserved19;
    uint32_t deviceNumber; /* ORV_UNUSED_DEVICE marks an unused entry */
    uint32_t zmfNumber;
} DevListEntry;

/* Also has no cc. The table takes 1280 * 28 = 35840 bytes, so it suits the heap or static storage
   better than a small thread stack. */
typedef struct DevListArg {
    DevListEntry entries[ORV_DEVINFO_ENTRIES];
} DevListArg;

/* The same entry layout with 512 entries, 14336 bytes; loops over it must use
   ORV_DEVINFO512_ENTRIES and not the larger count. */
typedef struct DevList512Arg {
    DevListEntry entries[ORV_DEVINFO512_ENTRIES];
} DevList512Arg;

/* Enough for the longest dotted IPv4 text, 15 characters, and its NUL. A longer address form does
   not fit. */
#define ORV_ADDRESS_TEXT_SIZE 16
/* Address states: not configured, configured, the connection in use. */
#define ORV_ADDRESS_NONE 0
#define ORV_ADDRESS_CONFIGURED 1
#define ORV_ADDRESS_IN_USE 2

/* Four pairs of a 16-byte text and a state byte follow the 40 bytes of names, at 40, 57, 74 and
   91, which ends the record at 40 + 4 * 17 = 108. Every field is made of bytes, so the odd offsets
   need no padding. */
typedef struct AddrListArg {
    char libraryName[32];
    char identifier[8];
    char primaryAddress[ORV_ADDRESS_TEXT_SIZE];
    uint8_t primaryState;
    char alternateAddress[ORV_ADDRESS_TEXT_SIZE];
    uint8_t alternateState;
    char primaryLan2Address[ORV_ADDRESS_TEXT_SIZE];
    uint8_t primaryLan2State;
    char alternateLan2Address[ORV_ADDRESS_TEXT_SIZE];
    uint8_t alternateLan2State;
} AddrListArg;

/* Matches AddrListArg up to offset 74 and then has 32 reserved bytes where that record has its two
   LAN2 pairs of 34 bytes. The sizes, 106 and 108, therefore differ, and a change to the common
   fields has to be made in both. */
typedef struct AddrListOldArg {
    char libraryName[32];
    char identifier[8];
    char primaryAddress[ORV_ADDRESS_TEXT_SIZE];
    uint8_t primaryState;
    char alternateAddress[ORV_ADDRESS_TEXT_SIZE];
    uint8_t alternateState;
    uint8_t reserved74[32];
} AddrListOldArg;

#define ORV_PASSTHRU_MESSAGE_SIZE 513
#define ORV_PASSTHRU_REPLY_SIZE 4096

/* The odd message size is what aligns the next field: 1 + 513 = 514, an even offset for
   messageLength. The request lies before cc at 532, and the reply area starts at 576 and ends the
   record at 4672. */
typedef struct PassthruArg {
    uint8_t cuid;
    uint8_t message[ORV_PASSTHRU_MESSAGE_SIZE]; /* from the type byte on */
    uint16_t messageLength;                     /* at most ORV_PASSTHRU_MESSAGE_SIZE */
    uint32_t timeoutMinutes;
    uint8_t waitCompletion;
    uint8_t reserved521[11];
    uint32_t cc;
    /* Counts the bytes of reply in use; the array itself is a fixed 4096 bytes and travels whole. */
    uint32_t replyLength;
    uint32_t senseLength;
    uint8_t sense[ORV_SENSE_SIZE];
    uint8_t reply[ORV_PASSTHRU_REPLY_SIZE];
} PassthruArg;

/* Starts with cc, then a token. The numbers in data15 and data300 are offsets: 15 + 284 = 299
   places status, and the second block follows it at 300 and ends at 6576. Resizing either block
   moves what comes after it. */
typedef struct BcmdArg {
    uint32_t cc;
    uint32_t token;
    uint8_t commandCode;
    char volser[6];
    uint8_t data15[284];
    uint8_t status; /* 2: the daemon answered the library itself */
    uint8_t data300[6276];
} BcmdArg;

/* Two 16-bit codes and two six-byte volsers add up to 16 bytes after cc, so deviceNumber falls on
   20 without any reserved bytes. */
typedef struct BintrArg {
    uint32_t cc;
    uint16_t interruptCode;
    uint16_t secondCode;
    char volser[6];
    char secondVolser[6];
    uint32_t deviceNumber;
} BintrArg;

/* The text takes 80 bytes from offset 4, which puts logType at 84. A text of exactly 80 characters
   has no NUL, so read it with a bound. */
typedef struct BlogArg {
    uint32_t cc;
    char text[80];
    uint32_t logType;
} BlogArg;

#define ORV_BCMD_AA_REPLY_SIZE 115
#define ORV_BCMD_AC_REPLY_SIZE 2000

/* status sits at 76, and three reserved bytes start the reply at 80. The reply's 115 bytes end at
   195, and one last byte makes the size 196. */
typedef struct BcmdAaArg {
    uint32_t cc;
    uint16_t subcommand;
    uint8_t parameters[70];
    uint8_t status;
    uint8_t reserved77[3];
    uint8_t reply[ORV_BCMD_AA_REPLY_SIZE];
    uint8_t reserved195;
} BcmdAaArg;

/* Opens like BcmdAaArg with cc and subcommand, but the longer parameter block moves status to 382
   and reply to 384. The two records need separate handling from there on. */
typedef struct BcmdAcArg {
    uint32_t cc;
    uint16_t subcommand;
    uint8_t parameters[376];
    uint8_t status;
    uint8_t reserved383;
    uint8_t reply[ORV_BCMD_AC_REPLY_SIZE];
    uint8_t reserved2384[80];
} BcmdAcArg;

/* Here the command comes first and cc follows it at 1032, while the other B records start with cc.
   Code that takes the first word of such a record as its completion code would read command bytes
   here. */
typedef struct BcmdAeArg {
    uint8_t command[1032];
    uint32_t cc;
    uint8_t status;
    uint8_t reserved1037[51];
} BcmdAeArg;

/* ---- request codes of ioctl_orvatl: (record length << 16) | ('m' << 8) | number ---- */
#define ORVATL_REQUEST_CODE(length, number) ((((unsigned)(length)) << 16) | (0x6Du << 8) | (unsigned)(number))

/* Worked through: sizeof(MountArg) is 76, or 0x4C, so the code is 0x004C0000 | 0x6D00 | 0x31 =
   0x004C6D31. Since the length is part of the code, resizing a record changes its code, and
   shifting a code right by 16 gives the length back. */
#define MTIOCLM ORVATL_REQUEST_CODE(sizeof(MountArg), 0x31)
#define MTIOCLDM ORVATL_REQUEST_CODE(sizeof(DemountArg), 0x32)
#define MTIOCLC ORVATL_REQUEST_CODE(sizeof(CancelArg), 0x33)
#define MTIOCLSVC ORVATL_REQUEST_CODE(sizeof(SetVolumeCatArg), 0x34)
#define MTIOCLA ORVATL_REQUEST_CODE(sizeof(AuditArg), 0x36)
#define MTIOCLQ ORVATL_REQUEST_CODE(sizeof(QueryArg), 0x37)
#define MTIOCLQMID ORVATL_REQUEST_CODE(sizeof(QueryMessageArg), 0x38)
#define MTIOCLSDC ORVATL_REQUEST_CODE(sizeof(SetDeviceCatArg), 0x39)
#define MTIOCLEW ORVATL_REQUEST_CODE(sizeof(mtlewarg), 0x3A)
#define MTIOCLRC ORVATL_REQUEST_CODE(sizeof(CategoryReserveArg), 0x40)
#define MTIOCLRSC ORVATL_REQUEST_CODE(sizeof(CategoryReserveArg), 0x41)
#define MTIOCLSCA ORVATL_REQUEST_CODE(sizeof(SetCatAttrArg), 0x42)
/* 46080 is 0xB400, so bit 31 of this code is set, as it is in MTIOCLDEVLIST. Keep codes in
   unsigned variables: in a signed int the value turns negative and a right shift no longer yields
   the length. */
#define MTIOCLDEVINFO ORVATL_REQUEST_CODE(sizeof(DevInfoArg), 0x48)
#define MTIOCLDEVLIST ORVATL_REQUEST_CODE(sizeof(DevListArg), 0x49)
#define MTIOCLADDR ORVATL_REQUEST_CODE(sizeof(AddrListArg), 0x50)

/* ---- liborv ---- */
/* Nonzero: every call prints a trace line to standard output. */
extern int lib_debug;
/* 1 from an open of a SCSI medium changer until the next close. */
extern int smc_open;

/* The library descriptor, or -1 with errno. */
int open_orvatl(const char* name);
/* 0, or -1 with errno. */
int close_orvatl(int descriptor);
/* 0 when the request completed with cc 0; else -1 with errno and, where
 * the record has one, its cc set. */
int ioctl_orvatl(int descriptor, unsigned request, void* record);

/* ---- layout checks ---- */
#ifdef __cplusplus
#define ORVATL_ASSERT static_assert
#else
/* C11 spells the check _Static_assert. The macro is undefined again after the last check, so it
   does not reach the files that include this header. */
#define ORVATL_ASSERT _Static_assert
#endif

/* The checks run in each program that includes the header, so a compiler or packing option that
   lays a record out differently stops the build instead of exchanging misplaced bytes with the
   daemon. */
ORVATL_ASSERT(sizeof(ClientRequestHeader) == 44, "header is 44 bytes");
ORVATL_ASSERT(offsetof(ClientRequestHeader, libraryName) == 1, "libraryName at 1");
ORVATL_ASSERT(offsetof(ClientRequestHeader, descriptor) == 36, "descriptor at 36");
ORVATL_ASSERT(offsetof(ClientRequestHeader, clientPid) == 40, "clientPid at 40");
ORVATL_ASSERT(sizeof(HeaderReply) == 4, "reply is 4 bytes");

/* The sum behind it: 8 + 4 + 4 + 2 + 2 + 6 + 2 + 4 + 4 + 4 + 4 + 32 = 76. The offsets are checked
   as well because two fields could trade places without changing the total. */
ORVATL_ASSERT(sizeof(MountArg) == 76, "MountArg is 76 bytes");
ORVATL_ASSERT(offsetof(MountArg, deviceNumber) == 8, "deviceNumber at 8");
ORVATL_ASSERT(offsetof(MountArg, waitFlag) == 12, "waitFlag at 12");
ORVATL_ASSERT(offsetof(MountArg, targetCategory) == 16, "targetCategory at 16");
ORVATL_ASSERT(offsetof(MountArg, sourceCategory) == 18, "sourceCategory at 18");
ORVATL_ASSERT(offsetof(MountArg, volser) == 20, "volser at 20");
ORVATL_ASSERT(offsetof(MountArg, cc) == 28, "cc at 28");
ORVATL_ASSERT(offsetof(MountArg, orderMessageId) == 36, "orderMessageId at 36");
ORVATL_ASSERT(offsetof(MountArg, senseLength) == 40, "senseLength at 40");
ORVATL_ASSERT(offsetof(MountArg, sense) == 44, "sense at 44");

ORVATL_ASSERT(sizeof(SetVolumeCatArg) == 80, "SetVolumeCatArg is 80 bytes");
ORVATL_ASSERT(offsetof(SetVolumeCatArg, waitFlag) == 12, "waitFlag at 12");
ORVATL_ASSERT(offsetof(SetVolumeCatArg, targetCategory) == 16, "targetCategory at 16");
ORVATL_ASSERT(offsetof(SetVolumeCatArg, sourceCategory) == 18, "sourceCategory at 18");
ORVATL_ASSERT(offsetof(SetVolumeCatArg, volser) == 20, "volser at 20");
ORVATL_ASSERT(offsetof(SetVolumeCatArg, cc) == 28, "cc at 28");
ORVATL_ASSERT(offsetof(SetVolumeCatArg, orderMessageId) == 36, "orderMessageId at 36");
ORVATL_ASSERT(offsetof(SetVolumeCatArg, senseLength) == 44, "senseLength at 44");
ORVATL_ASSERT(offsetof(SetVolumeCatArg, sense) == 48, "sense at 48");

ORVATL_ASSERT(sizeof(CancelArg) == 68, "CancelArg is 68 bytes");
ORVATL_ASSERT(offsetof(CancelArg, cancelId) == 12, "cancelId at 12");
ORVATL_ASSERT(offsetof(CancelArg, cancelType) == 16, "cancelType at 16");
ORVATL_ASSERT(offsetof(CancelArg, cc) == 20, "cc at 20");
ORVATL_ASSERT(offsetof(CancelArg, senseLength) == 32, "senseLength at 32");
ORVATL_ASSERT(offsetof(CancelArg, sense) == 36, "sense at 36");

ORVATL_ASSERT(sizeof(AuditArg) == 80, "AuditArg is 80 bytes");
ORVATL_ASSERT(offsetof(AuditArg, waitFlag) == 12, "waitFlag at 12");
ORVATL_ASSERT(offsetof(AuditArg, auditType) == 16, "auditType at 16");
ORVATL_ASSERT(offsetof(AuditArg, volser) == 20, "volser at 20");
ORVATL_ASSERT(offsetof(AuditArg, cc) == 28, "cc at 28");
ORVATL_ASSERT(offsetof(AuditArg, orderMessageId) == 36, "orderMessageId at 36");
ORVATL_ASSERT(offsetof(AuditArg, senseLength) == 44, "senseLength at 44");
ORVATL_ASSERT(offsetof(AuditArg, sense) == 48, "sense at 48");

ORVATL_ASSERT(sizeof(SetDeviceCatArg) == 64, "SetDeviceCatArg is 64 bytes");
ORVATL_ASSERT(offsetof(SetDeviceCatArg, deviceNumber) == 8, "deviceNumber at 8");
ORVATL_ASSERT(offsetof(SetDeviceCatArg, options) == 12, "options at 12");
ORVATL_ASSERT(offsetof(SetDeviceCatArg, fillCategory) == 16, "fillCategory at 16");
ORVATL_ASSERT(offsetof(SetDeviceCatArg, mountCategory) == 18, "mountCategory at 18");
ORVATL_ASSERT(offsetof(SetDeviceCatArg, cc) == 20, "cc at 20");
ORVATL_ASSERT(offsetof(SetDeviceCatArg, senseLength) == 28, "senseLength at 28");
ORVATL_ASSERT(offsetof(SetDeviceCatArg, sense) == 32, "sense at 32");

ORVATL_ASSERT(sizeof(CategoryReserveArg) == 596, "CategoryReserveArg is 596 bytes");
ORVATL_ASSERT(offsetof(CategoryReserveArg, category) == 12, "category at 12");
ORVATL_ASSERT(offsetof(CategoryReserveArg, reserveCategory) == 14, "reserveCategory at 14");
ORVATL_ASSERT(offsetof(CategoryReserveArg, token) == 16, "token at 16");
ORVATL_ASSERT(offsetof(CategoryReserveArg, cc) == 24, "cc at 24");
ORVATL_ASSERT(offsetof(CategoryReserveArg, senseLength) == 32, "senseLength at 32");
ORVATL_ASSERT(offsetof(CategoryReserveArg, sense) == 36, "sense at 36");
ORVATL_ASSERT(offsetof(CategoryReserveArg, reserveList) == 68, "reserveList at 68");

ORVATL_ASSERT(sizeof(SetCatAttrArg) == 72, "SetCatAttrArg is 72 bytes");
ORVATL_ASSERT(offsetof(SetCatAttrArg, attribute) == 12, "attribute at 12");
ORVATL_ASSERT(offsetof(SetCatAttrArg, category) == 14, "category at 14");
ORVATL_ASSERT(offsetof(SetCatAttrArg, categoryName) == 16, "categoryName at 16");
ORVATL_ASSERT(offsetof(SetCatAttrArg, cc) == 28, "cc at 28");
ORVATL_ASSERT(offsetof(SetCatAttrArg, senseLength) == 36, "senseLength at 36");
ORVATL_ASSERT(offsetof(SetCatAttrArg, sense) == 40, "sense at 40");

ORVATL_ASSERT(sizeof(QueryArg) == 1116, "QueryArg is 1116 bytes");
ORVATL_ASSERT(offsetof(QueryArg, deviceNumber) == 8, "deviceNumber at 8");
ORVATL_ASSERT(offsetof(QueryArg, sequence) == 12, "sequence at 12");
ORVATL_ASSERT(offsetof(QueryArg, subcommand) == 16, "subcommand at 16");
ORVATL_ASSERT(offsetof(QueryArg, category) == 20, "category at 20");
ORVATL_ASSERT(offsetof(QueryArg, rcat) == 22, "rcat at 22");
ORVATL_ASSERT(offsetof(QueryArg, token) == 24, "token at 24");
ORVATL_ASSERT(offsetof(QueryArg, volser) == 32, "volser at 32");
ORVATL_ASSERT(offsetof(QueryArg, cc) == 40, "cc at 40");
ORVATL_ASSERT(offsetof(QueryArg, senseLength) == 52, "senseLength at 52");
ORVATL_ASSERT(offsetof(QueryArg, sense) == 56, "sense at 56");
ORVATL_ASSERT(offsetof(QueryArg, dataType) == 88, "dataType at 88");
ORVATL_ASSERT(offsetof(QueryArg, data) == 89, "data at 89");

ORVATL_ASSERT(sizeof(QueryMessageArg) == 88, "QueryMessageArg is 88 bytes");
ORVATL_ASSERT(offsetof(QueryMessageArg, queryId) == 12, "queryId at 12");
ORVATL_ASSERT(offsetof(QueryMessageArg, cc) == 16, "cc at 16");
ORVATL_ASSERT(offsetof(QueryMessageArg, statusKind) == 68, "statusKind at 68");
ORVATL_ASSERT(offsetof(QueryMessageArg, status) == 69, "status at 69");
ORVATL_ASSERT(offsetof(QueryMessageArg, completion) == 70, "completion at 70");
ORVATL_ASSERT(offsetof(QueryMessageArg, completionInfo) == 71, "completionInfo at 71");

ORVATL_ASSERT(sizeof(LsvaArg) == 112, "LsvaArg is 112 bytes");
ORVATL_ASSERT(offsetof(LsvaArg, senseLength) == 4, "senseLength at 4");
ORVATL_ASSERT(offsetof(LsvaArg, sense) == 8, "sense at 8");
ORVATL_ASSERT(offsetof(LsvaArg, volser) == 40, "volser at 40");
ORVATL_ASSERT(offsetof(LsvaArg, secondVolser) == 46, "secondVolser at 46");
ORVATL_ASSERT(offsetof(LsvaArg, parameter52) == 52, "byte at 52");
ORVATL_ASSERT(offsetof(LsvaArg, field53) == 53, "field at 53");
ORVATL_ASSERT(offsetof(LsvaArg, field77) == 77, "field at 77");
ORVATL_ASSERT(offsetof(LsvaArg, parameter86) == 86, "field at 86");
ORVATL_ASSERT(offsetof(LsvaArg, parameter88) == 88, "field at 88");
ORVATL_ASSERT(offsetof(LsvaArg, parameter90) == 90, "byte at 90");

ORVATL_ASSERT(sizeof(LaviArg) == 56, "LaviArg is 56 bytes");
ORVATL_ASSERT(offsetof(LaviArg, sense) == 8, "sense at 8");
ORVATL_ASSERT(offsetof(LaviArg, volser) == 40, "volser at 40");
ORVATL_ASSERT(offsetof(LaviArg, parameter46) == 46, "field at 46");
ORVATL_ASSERT(offsetof(LaviArg, parameter48) == 48, "byte at 48");

ORVATL_ASSERT(sizeof(mtlewarg) == 4132, "mtlewarg is 4132 bytes");
ORVATL_ASSERT(offsetof(mtlewarg, timeout) == 12, "timeout at 12");
ORVATL_ASSERT(offsetof(mtlewarg, cc) == 20, "cc at 20");
ORVATL_ASSERT(offsetof(mtlewarg, eventCode) == 24, "eventCode at 24");
ORVATL_ASSERT(offsetof(mtlewarg, eventKind) == 28, "eventKind at 28");
ORVATL_ASSERT(offsetof(mtlewarg, eventData) == 32, "eventData at 32");

ORVATL_ASSERT(sizeof(DevInfoEntry) == 36, "device information entry is 36 bytes");
ORVATL_ASSERT(offsetof(DevInfoEntry, deviceName) == 4, "deviceName at 4");
/* The three table sizes are 36 times 1280, 512 and 64, so a change to the entry breaks all of them
   together, while a change to one count breaks only its own line. */
ORVATL_ASSERT(sizeof(DevInfoArg) == 46080, "DevInfoArg is 46080 bytes");
ORVATL_ASSERT(sizeof(DevInfo512Arg) == 18432, "DevInfo512Arg is 18432 bytes");
ORVATL_ASSERT(sizeof(DevInfo64Arg) == 2304, "DevInfo64Arg is 2304 bytes");
ORVATL_ASSERT(sizeof(DevListEntry) == 28, "device list entry is 28 bytes");
ORVATL_ASSERT(offsetof(DevListEntry, model) == 6, "model at 6");
ORVATL_ASSERT(offsetof(DevListEntry, serial) == 9, "serial at 9");
ORVATL_ASSERT(offsetof(DevListEntry, cuid) == 17, "cuid at 17");
ORVATL_ASSERT(offsetof(DevListEntry, dev) == 18, "dev at 18");
ORVATL_ASSERT(offsetof(DevListEntry, deviceNumber) == 20, "deviceNumber at 20");
ORVATL_ASSERT(offsetof(DevListEntry, zmfNumber) == 24, "zmfNumber at 24");
ORVATL_ASSERT(sizeof(DevListArg) == 35840, "DevListArg is 1280 entries of 28 bytes");
ORVATL_ASSERT(sizeof(DevList512Arg) == 14336, "DevList512Arg is 14336 bytes");

ORVATL_ASSERT(sizeof(AddrListArg) == 108, "AddrListArg is 108 bytes");
ORVATL_ASSERT(offsetof(AddrListArg, identifier) == 32, "identifier at 32");
ORVATL_ASSERT(offsetof(AddrListArg, primaryAddress) == 40, "primaryAddress at 40");
ORVATL_ASSERT(offsetof(AddrListArg, primaryState) == 56, "primaryState at 56");
ORVATL_ASSERT(offsetof(AddrListArg, alternateAddress) == 57, "alternateAddress at 57");
ORVATL_ASSERT(offsetof(AddrListArg, alternateState) == 73, "alternateState at 73");
ORVATL_ASSERT(offsetof(AddrListArg, primaryLan2Address) == 74, "primaryLan2Address at 74");
ORVATL_ASSERT(offsetof(AddrListArg, primaryLan2State) == 90, "primaryLan2State at 90");
ORVATL_ASSERT(offsetof(AddrListArg, alternateLan2Address) == 91, "alternateLan2Address at 91");
ORVATL_ASSERT(offsetof(AddrListArg, alternateLan2State) == 107, "alternateLan2State at 107");
ORVATL_ASSERT(sizeof(AddrListOldArg) == 106, "AddrListOldArg is 106 bytes");
ORVATL_ASSERT(offsetof(AddrListOldArg, alternateState) == 73, "alternateState at 73");

ORVATL_ASSERT(sizeof(PassthruArg) == 4672, "PassthruArg is 4672 bytes");
ORVATL_ASSERT(offsetof(PassthruArg, message) == 1, "message at 1");
ORVATL_ASSERT(offsetof(PassthruArg, messageLength) == 514, "messageLength at 514");
ORVATL_ASSERT(offsetof(PassthruArg, timeoutMinutes) == 516, "timeoutMinutes at 516");
ORVATL_ASSERT(offsetof(PassthruArg, waitCompletion) == 520, "waitCompletion at 520");
ORVATL_ASSERT(offsetof(PassthruArg, cc) == 532, "cc at 532");
ORVATL_ASSERT(offsetof(PassthruArg, replyLength) == 536, "replyLength at 536");
ORVATL_ASSERT(offsetof(PassthruArg, senseLength) == 540, "senseLength at 540");
ORVATL_ASSERT(offsetof(PassthruArg, sense) == 544, "sense at 544");
ORVATL_ASSERT(offsetof(PassthruArg, reply) == 576, "reply at 576");

ORVATL_ASSERT(sizeof(BcmdArg) == 6576, "BcmdArg is 6576 bytes");
ORVATL_ASSERT(offsetof(BcmdArg, token) == 4, "token at 4");
ORVATL_ASSERT(offsetof(BcmdArg, commandCode) == 8, "command code at 8");
ORVATL_ASSERT(offsetof(BcmdArg, volser) == 9, "volser at 9");
ORVATL_ASSERT(offsetof(BcmdArg, status) == 299, "status at 299");
ORVATL_ASSERT(sizeof(BintrArg) == 24, "BintrArg is 24 bytes");
ORVATL_ASSERT(offsetof(BintrArg, secondCode) == 6, "second code at 6");
ORVATL_ASSERT(offsetof(BintrArg, volser) == 8, "volser at 8");
ORVATL_ASSERT(offsetof(BintrArg, secondVolser) == 14, "second volser at 14");
ORVATL_ASSERT(offsetof(BintrArg, deviceNumber) == 20, "deviceNumber at 20");
ORVATL_ASSERT(sizeof(BlogArg) == 88, "BlogArg is 88 bytes");
ORVATL_ASSERT(offsetof(BlogArg, logType) == 84, "log type at 84");
ORVATL_ASSERT(sizeof(BcmdAaArg) == 196, "BcmdAaArg is 196 bytes");
ORVATL_ASSERT(offsetof(BcmdAaArg, parameters) == 6, "parameters at 6");
ORVATL_ASSERT(offsetof(BcmdAaArg, status) == 76, "status at 76");
ORVATL_ASSERT(offsetof(BcmdAaArg, reply) == 80, "reply at 80");
ORVATL_ASSERT(sizeof(BcmdAcArg) == 2464, "BcmdAcArg is 2464 bytes");
ORVATL_ASSERT(offsetof(BcmdAcArg, status) == 382, "status at 382");
ORVATL_ASSERT(offsetof(BcmdAcArg, reply) == 384, "reply at 384");
ORVATL_ASSERT(sizeof(BcmdAeArg) == 1088, "BcmdAeArg is 1088 bytes");
ORVATL_ASSERT(offsetof(BcmdAeArg, cc) == 1032, "cc at 1032");
ORVATL_ASSERT(offsetof(BcmdAeArg, status) == 1036, "status at 1036");

/* Written as plain numbers so that a slip in a record size, a request number or the macro itself
   shows up here. For the event wait, 4132 is 0x1024, which is the upper half of 0x10246D3A. When a
   record is resized on purpose, its size check and its code check change together. */
ORVATL_ASSERT(MTIOCLM == 0x004C6D31u, "mount code");
ORVATL_ASSERT(MTIOCLDM == 0x004C6D32u, "demount code");
ORVATL_ASSERT(MTIOCLC == 0x00446D33u, "cancel code");
ORVATL_ASSERT(MTIOCLSVC == 0x00506D34u, "set volume category code");
ORVATL_ASSERT(MTIOCLA == 0x00506D36u, "audit code");
ORVATL_ASSERT(MTIOCLQ == 0x045C6D37u, "query code");
ORVATL_ASSERT(MTIOCLQMID == 0x00586D38u, "query message code");
ORVATL_ASSERT(MTIOCLSDC == 0x00406D39u, "set device category code");
ORVATL_ASSERT(MTIOCLEW == 0x10246D3Au, "event wait code");
ORVATL_ASSERT(MTIOCLRC == 0x02546D40u, "release category code");
ORVATL_ASSERT(MTIOCLRSC == 0x02546D41u, "reserve category code");
ORVATL_ASSERT(MTIOCLSCA == 0x00486D42u, "set category attribute code");
ORVATL_ASSERT(MTIOCLDEVINFO == 0xB4006D48u, "device information code");
ORVATL_ASSERT(MTIOCLDEVLIST == 0x8C006D49u, "device list code");
ORVATL_ASSERT(MTIOCLADDR == 0x006C6D50u, "address list code");

#undef ORVATL_ASSERT

#ifdef __cplusplus
}
#endif

#endif
