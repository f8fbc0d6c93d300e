/* Control requests and records of the maker's tape device driver (Linux
 * build), as zuldOrvutil and the drive model's driver front exchange them.
 * Multi-byte numbers are in the host's byte order. Compiles as C. */
#ifndef ORV_DRIVER_RECORDS_H
#define ORV_DRIVER_RECORDS_H

#include <stdint.h>

#define ORV_TAPE_OPERATION 0xC0085002u
#define ORV_RESERVE 0x4308u
#define ORV_RELEASE 0x4309u
#define ORV_TEST_UNIT_READY 0x430Au
#define ORV_REQUEST_SENSE 0x80844302u
#define ORV_INQUIRY 0x80804301u
#define ORV_INQUIRY_PAGE 0xC100431Eu
#define ORV_LOG_SENSE 0x84064323u

/* st_op of a tape operation */
#define ORV_OP_UNLOAD 5
#define ORV_OP_REWIND 6
#define ORV_OP_ERASE 7
#define ORV_OP_LOAD 31

struct orv_stop {
    uint16_t st_op;
    uint16_t padding;
    int32_t st_count;
};

/* Bit fields as bytes with their masks: byte 0 holds valid (bit 0) and
 * err_code (bits 1-7); byte 2 fm (bit 0), eom (1), ili (2), a reserved bit
 * (3) and key (4-7); byte 19 sksv (bit 0), cd (1), two reserved bits (2-3),
 * bpv (4) and sim (5-7). */
struct orv_request_sense {
    uint8_t valid_err_code;
    uint8_t segnum;
    uint8_t flags_key;
    uint8_t padding3;
    int32_t info;
    uint8_t addlen;
    uint8_t padding9[3];
    uint32_t cmdinfo;
    uint8_t asc;
    uint8_t ascq;
    uint8_t fru;
    uint8_t sksv_cd_bpv_sim;
    uint8_t field[2];
    uint8_t vendor[109];
    uint8_t padding131;
};

struct orv_inquiry_data {
    uint8_t head[8]; /* qualifier and type, removable and version bits, additional length, flags */
    char vid[8];
    char pid[16];
    char revision[4];
    uint8_t vendor1[20];
    uint8_t resvd2[40];
    uint8_t vendor2[31];
    uint8_t padding127;
};

struct orv_inquiry_page {
    uint8_t page_code;
    uint8_t data[255];
};

struct orv_log_sense_page {
    uint8_t page_code;
    uint8_t padding1;
    uint16_t len;
    uint16_t parm_pointer;
    uint8_t data[1024];
};

/* The bit fields of a request-sense record by name. */
static inline unsigned orv_sense_valid(const struct orv_request_sense* r)
{
    return (unsigned)(r->valid_err_code >> 0) & 0x1u;
}

static inline unsigned orv_sense_err_code(const struct orv_request_sense* r)
{
    return (unsigned)(r->valid_err_code >> 1) & 0x7Fu;
}

static inline unsigned orv_sense_fm(const struct orv_request_sense* r)
{
    return (unsigned)(r->flags_key >> 0) & 0x1u;
}

static inline unsigned orv_sense_eom(const struct orv_request_sense* r)
{
    return (unsigned)(r->flags_key >> 1) & 0x1u;
}

static inline unsigned orv_sense_ili(const struct orv_request_sense* r)
{
    return (unsigned)(r->flags_key >> 2) & 0x1u;
}

static inline unsigned orv_sense_reserved(const struct orv_request_sense* r)
{
    return (unsigned)(r->flags_key >> 3) & 0x1u;
}

static inline unsigned orv_sense_key(const struct orv_request_sense* r)
{
    return (unsigned)(r->flags_key >> 4) & 0xFu;
}

static inline unsigned orv_sense_sksv(const struct orv_request_sense* r)
{
    return (unsigned)(r->sksv_cd_bpv_sim >> 0) & 0x1u;
}

static inline unsigned orv_sense_cd(const struct orv_request_sense* r)
{
    return (unsigned)(r->sksv_cd_bpv_sim >> 1) & 0x1u;
}

static inline unsigned orv_sense_reserved2(const struct orv_request_sense* r)
{
    return (unsigned)(r->sksv_cd_bpv_sim >> 2) & 0x3u;
}

static inline unsigned orv_sense_bpv(const struct orv_request_sense* r)
{
    return (unsigned)(r->sksv_cd_bpv_sim >> 4) & 0x1u;
}

static inline unsigned orv_sense_sim(const struct orv_request_sense* r)
{
    return (unsigned)(r->sksv_cd_bpv_sim >> 5) & 0x7u;
}

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(orv_stop) == 8, "stop record");
static_assert(offsetof(orv_stop, st_count) == 4, "stop record");
static_assert(sizeof(orv_request_sense) == 132, "request sense record");
static_assert(offsetof(orv_request_sense, info) == 4, "request sense record");
static_assert(offsetof(orv_request_sense, addlen) == 8, "request sense record");
static_assert(offsetof(orv_request_sense, cmdinfo) == 12, "request sense record");
static_assert(offsetof(orv_request_sense, asc) == 16, "request sense record");
static_assert(offsetof(orv_request_sense, field) == 20, "request sense record");
static_assert(offsetof(orv_request_sense, vendor) == 22, "request sense record");
static_assert(sizeof(orv_inquiry_data) == 128, "inquiry record");
static_assert(offsetof(orv_inquiry_data, vid) == 8, "inquiry record");
static_assert(offsetof(orv_inquiry_data, pid) == 16, "inquiry record");
static_assert(offsetof(orv_inquiry_data, revision) == 32, "inquiry record");
static_assert(offsetof(orv_inquiry_data, vendor1) == 36, "inquiry record");
static_assert(offsetof(orv_inquiry_data, resvd2) == 56, "inquiry record");
static_assert(offsetof(orv_inquiry_data, vendor2) == 96, "inquiry record");
static_assert(sizeof(orv_inquiry_page) == 256, "inquiry page record");
static_assert(sizeof(orv_log_sense_page) == 1030, "log sense record");
static_assert(offsetof(orv_log_sense_page, len) == 2, "log sense record");
static_assert(offsetof(orv_log_sense_page, parm_pointer) == 4, "log sense record");
static_assert(offsetof(orv_log_sense_page, data) == 6, "log sense record");
#endif

#endif
