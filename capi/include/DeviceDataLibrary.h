/* A library manager's library data, a library's capacity statistics and the
 * private capacity page of a cartridge.
 *
 * A byte that holds one- and few-bit fields is a union of the whole byte
 * (byteN, N its offset) and its fields by name, declared from bit 0 up: the
 * x86-64 GCC and mingw-w64 ABIs both allocate unsigned char bit fields from
 * the least significant bit, and a test checks every field on both. */
#ifndef DEVICEDATALIBRARY_H
#define DEVICEDATALIBRARY_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

/* Lays out three binary records byte by byte and has the compiler check their offsets, so that an
   edit which shifts a checked field stops the build instead of misreading data. libraryData and
   lm_private_pt_tced are built from unsigned char members, which need no alignment, so no padding
   arises and a reader has to assemble multi-byte numbers itself. pt_capacity_statistics holds
   native integers instead, which the compiler reads in host byte order. The records do not refer
   to one another. A field that is added, moved or resized needs its assertions changed with it. */
typedef struct libraryData {
    unsigned char op_state[2];
    unsigned char func_state;
    unsigned char inout_no;
    unsigned char in_out_status;
    unsigned char lib_mach_type[2];
    unsigned char res2;
    unsigned char atl_seqno[3];
    /* Kept as bytes because offset 11 is not a multiple of 4: a uint32_t here would normally be
       padded to offset 12 and push the later fields along. A cast to uint32_t* would be a
       misaligned access, so copy or assemble the bytes. */
    unsigned char num_cells[4];
    unsigned char avail_cells[4];
    unsigned char num_subsys;
    unsigned char conven_cap;
    unsigned char res3;
    unsigned char accessor_config;
    unsigned char acces0_stat;
    unsigned char acces1_stat;
    unsigned char acces2_stat;
    unsigned char acces3_stat;
    unsigned char acces4_stat;
    unsigned char acces5_stat;
    unsigned char acces6_stat;
    unsigned char acces7_stat;
    unsigned char comp_avail_status[2];
    unsigned char lib_facilities;
    unsigned char res5;
    unsigned char bulk_input_capacity[2];
    unsigned char bulk_input_empty[2];
    unsigned char bulk_output_capacity[2];
    unsigned char bulk_output_empty[2];
    unsigned char avail_7150_cleaner_cycles[2];
    unsigned char avail_7250_cleaner_cycles[2];
    unsigned char distributed_lib_id;
    unsigned char res6;
    /* Not a continuation of op_state: the two pairs lie at offsets 0 and 49 and have to be read
       separately. */
    unsigned char ext_op_state[2];
    unsigned char pools_out_of_scratch;
    unsigned char pools_volumes;
    unsigned char avail_7252_cleaner_cycles[2];
} libraryData;

/* The five 64-bit members fill bytes 0 to 39 and the 32-bit count bytes 40 to 43, so the order
   from wide to narrow leaves no gaps. */
typedef struct pt_capacity_statistics {
    uint64_t total_space;
    uint64_t used_space;
    uint64_t free_space;
    uint64_t allocable_space;
    uint64_t total_nominal;
    uint32_t number_of_volumes;
    /* Brings the record to 44 + 44 = 88 bytes, a multiple of 8, so no tail padding is added. A
       field carved out of it must shrink it by the same amount, and a uint64_t would have to start
       at offset 48 to avoid a hole. */
    unsigned char reserved[44];
} pt_capacity_statistics;

/* The capacity numbers of this page are big-endian whatever the host. */
typedef struct lm_private_pt_tced {
    unsigned char address[4];
    union {
        unsigned char byte4;
        struct {
            /* Bit 0, mask 0x01. With byte4 = 0x03, full is 1 and resvd1 is 1, so test full rather
               than comparing the whole byte with 1. */
            unsigned char full : 1;
            unsigned char resvd1 : 7;
        };
    };
    unsigned char asc;
    unsigned char ascq;
    unsigned char resvd2;
    /* The most significant byte comes first: 00 00 01 02 is 1 * 256 + 2 = 258. Loading the four
       bytes as a native integer on x86-64 would give 0x02010000 instead. */
    unsigned char remaining_capacity[4];
    unsigned char alt_remaining_cap[4];
    unsigned char maximum_capacity[4];
    unsigned char alt_maximum_cap[4];
} lm_private_pt_tced;

/* The last field starts at 53 and is 2 bytes long, which gives 55; the size check therefore also
   catches growth at the end, which no offset check would see. op_state needs no check, since the
   first member of a struct is at offset 0. */
static_assert(sizeof(libraryData) == 55, "libraryData size");
static_assert(offsetof(libraryData, func_state) == 2, "libraryData func_state");
static_assert(offsetof(libraryData, inout_no) == 3, "libraryData inout_no");
static_assert(offsetof(libraryData, in_out_status) == 4, "libraryData in_out_status");
static_assert(offsetof(libraryData, lib_mach_type) == 5, "libraryData lib_mach_type");
static_assert(offsetof(libraryData, res2) == 7, "libraryData res2");
static_assert(offsetof(libraryData, atl_seqno) == 8, "libraryData atl_seqno");
static_assert(offsetof(libraryData, num_cells) == 11, "libraryData num_cells");
static_assert(offsetof(libraryData, avail_cells) == 15, "libraryData avail_cells");
static_assert(offsetof(libraryData, num_subsys) == 19, "libraryData num_subsys");
static_assert(offsetof(libraryData, conven_cap) == 20, "libraryData conven_cap");
static_assert(offsetof(libraryData, res3) == 21, "libraryData res3");
static_assert(offsetof(libraryData, accessor_config) == 22, "libraryData accessor_config");
static_assert(offsetof(libraryData, acces0_stat) == 23, "libraryData acces0_stat");
/* Offsets 23 and 30 leave room for just the six one-byte fields between them, so this pair of
   checks holds the whole run of eight in place. */
static_assert(offsetof(libraryData, acces7_stat) == 30, "libraryData acces7_stat");
static_assert(offsetof(libraryData, comp_avail_status) == 31, "libraryData comp_avail_status");
static_assert(offsetof(libraryData, lib_facilities) == 33, "libraryData lib_facilities");
static_assert(offsetof(libraryData, res5) == 34, "libraryData res5");
static_assert(offsetof(libraryData, bulk_input_capacity) == 35, "libraryData bulk_input_capacity");
static_assert(offsetof(libraryData, bulk_input_empty) == 37, "libraryData bulk_input_empty");
static_assert(offsetof(libraryData, bulk_output_capacity) == 39, "libraryData bulk_output_capacity");
static_assert(offsetof(libraryData, bulk_output_empty) == 41, "libraryData bulk_output_empty");
static_assert(offsetof(libraryData, avail_7150_cleaner_cycles) == 43, "libraryData 7150 cycles");
static_assert(offsetof(libraryData, avail_7250_cleaner_cycles) == 45, "libraryData 7250 cycles");
static_assert(offsetof(libraryData, distributed_lib_id) == 47, "libraryData distributed_lib_id");
static_assert(offsetof(libraryData, res6) == 48, "libraryData res6");
static_assert(offsetof(libraryData, ext_op_state) == 49, "libraryData ext_op_state");
static_assert(offsetof(libraryData, pools_out_of_scratch) == 51, "libraryData pools_out_of_scratch");
static_assert(offsetof(libraryData, pools_volumes) == 52, "libraryData pools_volumes");
static_assert(offsetof(libraryData, avail_7252_cleaner_cycles) == 53, "libraryData 7252 cycles");

static_assert(sizeof(pt_capacity_statistics) == 88, "pt_capacity_statistics size");
static_assert(offsetof(pt_capacity_statistics, used_space) == 8, "capacity used_space");
static_assert(offsetof(pt_capacity_statistics, free_space) == 16, "capacity free_space");
static_assert(offsetof(pt_capacity_statistics, allocable_space) == 24, "capacity allocable_space");
static_assert(offsetof(pt_capacity_statistics, total_nominal) == 32, "capacity total_nominal");
static_assert(offsetof(pt_capacity_statistics, number_of_volumes) == 40, "capacity number_of_volumes");
static_assert(offsetof(pt_capacity_statistics, reserved) == 44, "capacity reserved");

static_assert(sizeof(lm_private_pt_tced) == 24, "lm_private_pt_tced size");
/* Names the whole byte because offsetof cannot be applied to a bit field such as full. */
static_assert(offsetof(lm_private_pt_tced, byte4) == 4, "tced byte 4");
static_assert(offsetof(lm_private_pt_tced, asc) == 5, "tced asc");
static_assert(offsetof(lm_private_pt_tced, ascq) == 6, "tced ascq");
static_assert(offsetof(lm_private_pt_tced, resvd2) == 7, "tced resvd2");
static_assert(offsetof(lm_private_pt_tced, remaining_capacity) == 8, "tced remaining_capacity");
static_assert(offsetof(lm_private_pt_tced, alt_remaining_cap) == 12, "tced alt_remaining_cap");
static_assert(offsetof(lm_private_pt_tced, maximum_capacity) == 16, "tced maximum_capacity");
static_assert(offsetof(lm_private_pt_tced, alt_maximum_cap) == 20, "tced alt_maximum_cap");

#endif
