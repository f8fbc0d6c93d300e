/* Control requests and records of the maker's SCSI medium-changer driver,
 * as liborv's changer path and the changer model's driver front exchange
 * them. Three records hold pointers, so the driver has a 32-bit and a
 * 64-bit form of them with requests of their own; both are declared here
 * and the build's own form is selected by the width of a pointer.
 * Multi-byte numbers are in the host's byte order. Compiles as C. */
#ifndef SMC_DRIVER_RECORDS_H
#define SMC_DRIVER_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SMC_INQUIRY 0x80804301u
#define SMC_REQUEST_SENSE 0x80844302u
#define SMC_ELEMENT_INFO 0x80104303u
#define SMC_MOVE_MEDIUM 0x40084304u
#define SMC_INIT_ELEMENT_STATUS 0x4306u
#define SMC_TEST_UNIT_READY 0x430Au
#define SMC_ELEMENT_STATUS_32 0x40104307u
#define SMC_ELEMENT_STATUS_64 0x40204307u
#define SMC_DRIVE_IDS_32 0x80084322u
#define SMC_DRIVE_IDS_64 0x80104322u
#define SMC_CONTROL_PATHS_32 0x8A044325u
#define SMC_CONTROL_PATHS_64 0x8A884325u

/* The record size a request number carries (bits 16-29). */
#define SMC_REQUEST_SIZE(request) ((((unsigned)(request)) >> 16) & 0x3FFFu)

#define SMC_INQUIRY_SIZE 128
#define SMC_VOLUME_ID_SIZE 36
#define SMC_DEVICE_ID_SIZE 36
#define SMC_PATHS 16
#define SMC_PATH_NAME_SIZE 16

/* Standard inquiry data: vendor at 8-15, product at 16-31. */
typedef struct smc_inquiry_data {
    uint8_t data[SMC_INQUIRY_SIZE];
} smc_inquiry_data;

/* The sense key is the high 4 bits of byte 2, the ASC byte 16, the ASCQ byte 17. */
typedef struct smc_request_sense {
    uint8_t data[132];
} smc_request_sense;

static inline unsigned smc_sense_key(const smc_request_sense* s)
{
    return (unsigned)(s->data[2] >> 4) & 0x0Fu;
}
static inline unsigned smc_sense_asc(const smc_request_sense* s)
{
    return s->data[16];
}
static inline unsigned smc_sense_ascq(const smc_request_sense* s)
{
    return s->data[17];
}

typedef struct smc_element_info {
    uint16_t robot_address;
    uint16_t robot_count;
    uint16_t slot_address;
    uint16_t slot_count;
    uint16_t ie_address;
    uint16_t ie_count;
    uint16_t drive_address;
    uint16_t drive_count;
} smc_element_info;

typedef struct smc_move_medium {
    uint16_t robot;
    uint16_t source;
    uint16_t destination;
    uint8_t invert;
    uint8_t padding7;
} smc_move_medium;

/* Bit 7 of byte 2: the element holds a cartridge. */
#define SMC_ELEMENT_FULL 0x80u

typedef struct smc_element_record {
    uint16_t address;
    uint8_t flags;
    uint8_t reserved3[9];
    char volume[SMC_VOLUME_ID_SIZE]; /* the volser in its first 6 characters */
    uint8_t reserved48[4];
} smc_element_record;

typedef struct smc_drive_id_record {
    uint16_t address;
    uint8_t reserved2[13];
    uint8_t id_length; /* as the driver reports it; may exceed the field */
    char id[SMC_DEVICE_ID_SIZE];
} smc_drive_id_record;

/* Arrays of element records per kind; 0 for kinds not wanted. */
typedef struct smc_element_status_32 {
    uint32_t robots;
    uint32_t slots;
    uint32_t ies;
    uint32_t drives;
} smc_element_status_32;

typedef struct smc_element_status_64 {
    uint64_t robots;
    uint64_t slots;
    uint64_t ies;
    uint64_t drives;
} smc_element_status_64;

typedef struct smc_drive_ids_32 {
    uint16_t first_address;
    uint16_t count;
    uint32_t records; /* array of count smc_drive_id_record */
} smc_drive_ids_32;

typedef struct smc_drive_ids_64 {
    uint16_t first_address;
    uint16_t count;
    uint8_t padding4[4];
    uint64_t records;
} smc_drive_ids_64;

typedef struct smc_path_32 {
    char name[SMC_PATH_NAME_SIZE];
    uint8_t reserved16[76];
    uint8_t in_use;
    uint8_t reserved93[67];
} smc_path_32;

typedef struct smc_control_paths_32 {
    uint32_t count; /* as the driver reports it; may exceed SMC_PATHS */
    smc_path_32 paths[SMC_PATHS];
} smc_control_paths_32;

typedef struct smc_path_64 {
    char name[SMC_PATH_NAME_SIZE];
    uint8_t reserved16[80];
    uint8_t in_use;
    uint8_t reserved97[71];
} smc_path_64;

typedef struct smc_control_paths_64 {
    uint32_t count;
    uint8_t padding4[4];
    smc_path_64 paths[SMC_PATHS];
} smc_control_paths_64;

/* The forms of this build. */
#if UINTPTR_MAX > 0xFFFFFFFFu
#define SMC_ELEMENT_STATUS SMC_ELEMENT_STATUS_64
#define SMC_DRIVE_IDS SMC_DRIVE_IDS_64
#define SMC_CONTROL_PATHS SMC_CONTROL_PATHS_64
typedef smc_element_status_64 smc_element_status;
typedef smc_drive_ids_64 smc_drive_ids;
typedef smc_control_paths_64 smc_control_paths;
typedef uint64_t smc_pointer;
#else
#define SMC_ELEMENT_STATUS SMC_ELEMENT_STATUS_32
#define SMC_DRIVE_IDS SMC_DRIVE_IDS_32
#define SMC_CONTROL_PATHS SMC_CONTROL_PATHS_32
typedef smc_element_status_32 smc_element_status;
typedef smc_drive_ids_32 smc_drive_ids;
typedef smc_control_paths_32 smc_control_paths;
typedef uint32_t smc_pointer;
#endif

#ifdef __cplusplus
#define SMC_ASSERT static_assert
#else
#define SMC_ASSERT _Static_assert
#endif

SMC_ASSERT(sizeof(smc_inquiry_data) == SMC_REQUEST_SIZE(SMC_INQUIRY), "inquiry record");
SMC_ASSERT(sizeof(smc_request_sense) == SMC_REQUEST_SIZE(SMC_REQUEST_SENSE), "sense record");
SMC_ASSERT(sizeof(smc_element_info) == SMC_REQUEST_SIZE(SMC_ELEMENT_INFO), "element information record");
SMC_ASSERT(offsetof(smc_element_info, drive_count) == 14, "drive count at 14");
SMC_ASSERT(sizeof(smc_move_medium) == SMC_REQUEST_SIZE(SMC_MOVE_MEDIUM), "move medium record");
SMC_ASSERT(offsetof(smc_move_medium, source) == 2, "source at 2");
SMC_ASSERT(offsetof(smc_move_medium, destination) == 4, "destination at 4");
SMC_ASSERT(offsetof(smc_move_medium, invert) == 6, "invert at 6");
SMC_ASSERT(sizeof(smc_element_record) == 52, "element record is 52 bytes");
SMC_ASSERT(offsetof(smc_element_record, flags) == 2, "full flag in byte 2");
SMC_ASSERT(offsetof(smc_element_record, volume) == 12, "volume identifier at 12");
SMC_ASSERT(sizeof(smc_drive_id_record) == 52, "identifier record is 52 bytes");
SMC_ASSERT(offsetof(smc_drive_id_record, id_length) == 15, "identifier length at 15");
SMC_ASSERT(offsetof(smc_drive_id_record, id) == 16, "identifier at 16");
SMC_ASSERT(sizeof(smc_element_status_32) == SMC_REQUEST_SIZE(SMC_ELEMENT_STATUS_32), "32-bit element status");
SMC_ASSERT(sizeof(smc_element_status_64) == SMC_REQUEST_SIZE(SMC_ELEMENT_STATUS_64), "64-bit element status");
SMC_ASSERT(sizeof(smc_drive_ids_32) == SMC_REQUEST_SIZE(SMC_DRIVE_IDS_32), "32-bit drive identifiers");
SMC_ASSERT(offsetof(smc_drive_ids_32, records) == 4, "32-bit pointer at 4");
SMC_ASSERT(sizeof(smc_drive_ids_64) == SMC_REQUEST_SIZE(SMC_DRIVE_IDS_64), "64-bit drive identifiers");
SMC_ASSERT(offsetof(smc_drive_ids_64, records) == 8, "64-bit pointer at 8");
SMC_ASSERT(sizeof(smc_path_32) == 160, "32-bit path entry is 160 bytes");
SMC_ASSERT(offsetof(smc_path_32, in_use) == 92, "32-bit in-use byte at 92");
SMC_ASSERT(sizeof(smc_control_paths_32) == SMC_REQUEST_SIZE(SMC_CONTROL_PATHS_32), "32-bit control paths");
SMC_ASSERT(offsetof(smc_control_paths_32, paths) == 4, "32-bit entries from 4");
SMC_ASSERT(sizeof(smc_path_64) == 168, "64-bit path entry is 168 bytes");
SMC_ASSERT(offsetof(smc_path_64, in_use) == 96, "64-bit in-use byte at 96");
SMC_ASSERT(sizeof(smc_control_paths_64) == SMC_REQUEST_SIZE(SMC_CONTROL_PATHS_64), "64-bit control paths");
SMC_ASSERT(offsetof(smc_control_paths_64, paths) == 8, "64-bit entries from 8");
SMC_ASSERT(sizeof(smc_pointer) == sizeof(void*), "pointer field of this build");

#undef SMC_ASSERT

#ifdef __cplusplus
}
#endif

#endif
