/* Sense data of drives and libraries as the server hands them on: SCSI
 * fixed-format sense data and the vendor bytes of the 7252 drive and the 7244
 * library. Multi-byte fields stay byte arrays in the device's own order.
 *
 * A byte that holds one- and few-bit fields is a union of the whole byte
 * (byteN, N its offset) and its fields by name, declared from bit 0 up: the
 * x86-64 GCC and mingw-w64 ABIs both allocate unsigned char bit fields from
 * the least significant bit, and a test checks every field on both. */
#ifndef DEVICEDATASENSE_H
#define DEVICEDATASENSE_H

#include <assert.h>
#include <stddef.h>

/* Bytes 0 to 17, the fixed-format head every sense layout here starts with. */
#define ZULD_SENSE_HEAD_FIELDS                                                                                         \
    union {                                                                                                            \
        unsigned char byte0;                                                                                           \
        struct {                                                                                                       \
            unsigned char err_code : 7;                                                                                \
            unsigned char valid : 1;                                                                                   \
        };                                                                                                             \
    };                                                                                                                 \
    unsigned char segnum;                                                                                              \
    union {                                                                                                            \
        unsigned char byte2;                                                                                           \
        struct {                                                                                                       \
            unsigned char key : 4;                                                                                     \
            unsigned char resvd1 : 1;                                                                                  \
            unsigned char ili : 1;                                                                                     \
            unsigned char eom : 1;                                                                                     \
            unsigned char fm : 1;                                                                                      \
        };                                                                                                             \
    };                                                                                                                 \
    unsigned char info[4];                                                                                             \
    unsigned char addlen;                                                                                              \
    unsigned char cmdinfo[4];                                                                                          \
    unsigned char asc;                                                                                                 \
    unsigned char ascq;                                                                                                \
    unsigned char fru;                                                                                                 \
    union {                                                                                                            \
        unsigned char byte15;                                                                                          \
        struct {                                                                                                       \
            unsigned char sim : 3;                                                                                     \
            unsigned char bpv : 1;                                                                                     \
            unsigned char resvd2 : 2;                                                                                  \
            unsigned char cd : 1;                                                                                      \
            unsigned char sksv : 1;                                                                                    \
        };                                                                                                             \
    };                                                                                                                 \
    unsigned char field[2];

/* SCSI fixed-format sense data followed by vendor bytes. */
typedef struct sddgen {
    /* Expands to plain members with no nesting, so the head is reached directly, as in s.key or
       s.asc. The macro text ends with its own semicolon, which is why none follows here. Members
       of anonymous unions and structs share the scope of the enclosing struct, so no later field
       may reuse a name from the head. */
    ZULD_SENSE_HEAD_FIELDS
    unsigned char vendor[109];
    /* Byte 127, which rounds the record up to 128: 18 head bytes, 109 vendor bytes and this one. */
    unsigned char resvd3;
} sddgen;

/* A library's sense data has the drive's layout. */
typedef sddgen sdlgen;

/* The same 18-byte head, with the vendor area split into named fields up to byte 95. A byte at
   offset N here is vendor[N - 18] in sddgen, so byte70 is vendor[52]. The members are unsigned
   char throughout, which keeps the odd offsets free of padding. In fixed-format sense data addlen
   counts the bytes after byte 7, so a record that fills this struct has addlen 96 - 8 = 88; with a
   smaller value the later fields were not supplied by the device. */
typedef struct sdd7252 {
    ZULD_SENSE_HEAD_FIELDS
    union {
        unsigned char byte18;
        struct {
            /* Bit 0, mask 0x01; the fields below rise one bit at a time to rsr at 0x80. A byte18
               of 0x81 thus sets prs and rsr and leaves the other six clear. */
            unsigned char prs : 1;
            unsigned char cips : 1;
            unsigned char eips : 1;
            unsigned char mtm : 1;
            unsigned char tdi : 1;
            unsigned char mda : 1;
            unsigned char sqmla : 1;
            unsigned char rsr : 1;
        };
    };
    unsigned char di;
    unsigned char acfs;
    unsigned char rac;
    unsigned char brac;
    union {
        unsigned char byte23;
        struct {
            /* The low half of the byte, with maf as the high half: 0xA3 gives mas = 3 and maf =
               10. */
            unsigned char mas : 4;
            unsigned char maf : 4;
        };
    };
    union {
        unsigned char byte24;
        struct {
            unsigned char lwp : 1;
            unsigned char pwp : 1;
            unsigned char inf : 1;
            /* Bit 3 here, mask 0x08. sdl7244 has a field of the same name in another byte and at
               another bit, so a mask must not be carried over between the two layouts. */
            unsigned char mc : 1;
            unsigned char pi : 1;
            unsigned char part : 1;
            unsigned char hic : 1;
            unsigned char ir : 1;
        };
    };
    unsigned char lpos;
    unsigned char errs[4];
    unsigned char fc;
    /* The five pairs from here to lecfd start at odd offsets, 31 to 43 among them, so reading one
       through a uint16_t pointer would be misaligned. Combine the two bytes individually. */
    unsigned char fecfd[2];
    unsigned char sec[2];
    unsigned char secfd[2];
    unsigned char nec[2];
    unsigned char necfd[2];
    unsigned char lec[2];
    unsigned char lecfd[2];
    unsigned char ls;
    /* Starts at offset 46, which is not a multiple of 4; a 32-bit integer type in its place would
       be moved to 48 and shift the rest of the record. */
    unsigned char lbn[4];
    /* Three bytes match no native integer type. Widen them one by one; a 4-byte load would also
       pull in pwn. */
    unsigned char dsn[3];
    unsigned char pwn;
    unsigned char pnum[2];
    unsigned char rlpos[4];
    unsigned char lwn;
    unsigned char lsi;
    unsigned char sdrq;
    unsigned char smrq;
    unsigned char la;
    /* Five bytes, more than 32 bits hold, so a number built from them needs a 64-bit type. */
    unsigned char recs[5];
    union {
        unsigned char byte70;
        struct {
            /* Bits 0 to 5. They must be declared although they are reserved, because they are what
               places crrr at 0x40 and crnm at 0x80. */
            unsigned char res1 : 6;
            unsigned char crrr : 1;
            unsigned char crnm : 1;
        };
    };
    unsigned char libec;
    unsigned char mecn[7];
    unsigned char lds;
    union {
        unsigned char byte80;
        struct {
            /* Takes up bits 0 to 4, so that vlie, vlse and vlfv land on 0x20, 0x40 and 0x80. A
               byte80 of 0xA0 sets vlie and vlfv but not vlse. */
            unsigned char res2 : 5;
            unsigned char vlie : 1;
            unsigned char vlse : 1;
            unsigned char vlfv : 1;
        };
    };
    unsigned char vlct[2];
    /* The array has a fixed length and errsum follows it at once, so copy it with a length of 6; a
       string function that looks for a NUL could run on into the next field. */
    unsigned char vl[6];
    unsigned char errsum[7];
} sdd7252;

/* The library counterpart of sdd7252, 80 bytes long, so a full record has addlen 72. The two
   layouts agree in the head and part ways at byte 18: byte23, for instance, holds two 4-bit
   numbers there and eight flags here. Nothing in the struct tells which one applies, so the caller
   must know the device before choosing the type. */
typedef struct sdl7244 {
    ZULD_SENSE_HEAD_FIELDS
    unsigned char hec;
    unsigned char hecq;
    /* An array of three whole bytes, unlike res1 in sdd7252, which is a 6-bit field. It keeps
       byte23 at its offset. */
    unsigned char res1[3];
    union {
        unsigned char byte23;
        struct {
            unsigned char fail2 : 1;
            unsigned char acc : 1;
            /* Stands before pkr1 because the declaration runs from the low bit up: pkr2 is 0x04
               and pkr1 is 0x08. Putting them in numerical order would swap their meaning. */
            unsigned char pkr2 : 1;
            unsigned char pkr1 : 1;
            unsigned char ar : 1;
            unsigned char com : 1;
            unsigned char lss : 1;
            unsigned char mc : 1;
        };
    };
    unsigned char cpf;
    unsigned char ff;
    unsigned char tafn;
    unsigned char rc;
    unsigned char oec[2];
    unsigned char res2[5];
    /* Starts four groups of the same shape, one byte followed by a 2-byte array, at offsets 35,
       38, 41 and 44. The step of 3 puts sea and ssea at even offsets and dea and sdea at odd ones. */
    unsigned char sebm;
    unsigned char sea[2];
    unsigned char debm;
    unsigned char dea[2];
    unsigned char ssebm;
    unsigned char ssea[2];
    unsigned char sdebm;
    unsigned char sdea[2];
    unsigned char res3[31];
    /* Bytes 78 and 79. No offset check names this field; it is held by res3 starting at 47 with 31
       bytes and by the total size of 80. */
    unsigned char res4[2];
} sdl7244;

#undef ZULD_SENSE_HEAD_FIELDS

/* resvd3 has no offset check of its own: vendor starts at 18 and is 109 bytes long, so a total of
   128 leaves just byte 127 for it. */
static_assert(sizeof(sddgen) == 128, "sddgen size");
static_assert(offsetof(sddgen, segnum) == 1, "sddgen segnum");
static_assert(offsetof(sddgen, byte2) == 2, "sddgen byte 2");
static_assert(offsetof(sddgen, info) == 3, "sddgen info");
static_assert(offsetof(sddgen, addlen) == 7, "sddgen addlen");
static_assert(offsetof(sddgen, cmdinfo) == 8, "sddgen cmdinfo");
static_assert(offsetof(sddgen, asc) == 12, "sddgen asc");
static_assert(offsetof(sddgen, ascq) == 13, "sddgen ascq");
static_assert(offsetof(sddgen, fru) == 14, "sddgen fru");
static_assert(offsetof(sddgen, byte15) == 15, "sddgen byte 15");
static_assert(offsetof(sddgen, field) == 16, "sddgen field");
static_assert(offsetof(sddgen, vendor) == 18, "sddgen vendor");

static_assert(sizeof(sdd7252) == 96, "sdd7252 size");
/* Two samples are enough for the head here, since its members come from the same macro whose
   offsets are checked one by one through sddgen. The checks from byte 18 on cover what belongs to
   this type alone. */
static_assert(offsetof(sdd7252, asc) == 12, "sdd7252 asc");
static_assert(offsetof(sdd7252, field) == 16, "sdd7252 field");
static_assert(offsetof(sdd7252, byte18) == 18, "sdd7252 byte 18");
static_assert(offsetof(sdd7252, di) == 19, "sdd7252 di");
static_assert(offsetof(sdd7252, acfs) == 20, "sdd7252 acfs");
static_assert(offsetof(sdd7252, rac) == 21, "sdd7252 rac");
static_assert(offsetof(sdd7252, brac) == 22, "sdd7252 brac");
static_assert(offsetof(sdd7252, byte23) == 23, "sdd7252 byte 23");
static_assert(offsetof(sdd7252, byte24) == 24, "sdd7252 byte 24");
static_assert(offsetof(sdd7252, lpos) == 25, "sdd7252 lpos");
static_assert(offsetof(sdd7252, errs) == 26, "sdd7252 errs");
static_assert(offsetof(sdd7252, fc) == 30, "sdd7252 fc");
static_assert(offsetof(sdd7252, fecfd) == 31, "sdd7252 fecfd");
static_assert(offsetof(sdd7252, sec) == 33, "sdd7252 sec");
static_assert(offsetof(sdd7252, secfd) == 35, "sdd7252 secfd");
static_assert(offsetof(sdd7252, nec) == 37, "sdd7252 nec");
static_assert(offsetof(sdd7252, necfd) == 39, "sdd7252 necfd");
static_assert(offsetof(sdd7252, lec) == 41, "sdd7252 lec");
static_assert(offsetof(sdd7252, lecfd) == 43, "sdd7252 lecfd");
static_assert(offsetof(sdd7252, ls) == 45, "sdd7252 ls");
static_assert(offsetof(sdd7252, lbn) == 46, "sdd7252 lbn");
static_assert(offsetof(sdd7252, dsn) == 50, "sdd7252 dsn");
static_assert(offsetof(sdd7252, pwn) == 53, "sdd7252 pwn");
static_assert(offsetof(sdd7252, pnum) == 54, "sdd7252 pnum");
static_assert(offsetof(sdd7252, rlpos) == 56, "sdd7252 rlpos");
static_assert(offsetof(sdd7252, lwn) == 60, "sdd7252 lwn");
static_assert(offsetof(sdd7252, lsi) == 61, "sdd7252 lsi");
static_assert(offsetof(sdd7252, sdrq) == 62, "sdd7252 sdrq");
static_assert(offsetof(sdd7252, smrq) == 63, "sdd7252 smrq");
static_assert(offsetof(sdd7252, la) == 64, "sdd7252 la");
static_assert(offsetof(sdd7252, recs) == 65, "sdd7252 recs");
/* The union is checked through its whole-byte member, as offsetof does not accept bit fields. This
   fixes the place of the byte but not the order of the bits in it, which needs a test at run time. */
static_assert(offsetof(sdd7252, byte70) == 70, "sdd7252 byte 70");
static_assert(offsetof(sdd7252, libec) == 71, "sdd7252 libec");
static_assert(offsetof(sdd7252, mecn) == 72, "sdd7252 mecn");
static_assert(offsetof(sdd7252, lds) == 79, "sdd7252 lds");
static_assert(offsetof(sdd7252, byte80) == 80, "sdd7252 byte 80");
static_assert(offsetof(sdd7252, vlct) == 81, "sdd7252 vlct");
static_assert(offsetof(sdd7252, vl) == 83, "sdd7252 vl");
/* Together with the size of 96 this also fixes the length of errsum at 7 bytes. */
static_assert(offsetof(sdd7252, errsum) == 89, "sdd7252 errsum");

static_assert(sizeof(sdl7244) == 80, "sdl7244 size");
static_assert(offsetof(sdl7244, asc) == 12, "sdl7244 asc");
static_assert(offsetof(sdl7244, field) == 16, "sdl7244 field");
static_assert(offsetof(sdl7244, hec) == 18, "sdl7244 hec");
static_assert(offsetof(sdl7244, hecq) == 19, "sdl7244 hecq");
static_assert(offsetof(sdl7244, res1) == 20, "sdl7244 res1");
/* Guards the sum of the fields before it: 18 head bytes, hec, hecq and the three bytes of res1
   make 23. If one of them changed in length, the flags would be read from a neighbouring byte. */
static_assert(offsetof(sdl7244, byte23) == 23, "sdl7244 byte 23");
static_assert(offsetof(sdl7244, cpf) == 24, "sdl7244 cpf");
static_assert(offsetof(sdl7244, ff) == 25, "sdl7244 ff");
static_assert(offsetof(sdl7244, tafn) == 26, "sdl7244 tafn");
static_assert(offsetof(sdl7244, rc) == 27, "sdl7244 rc");
static_assert(offsetof(sdl7244, oec) == 28, "sdl7244 oec");
static_assert(offsetof(sdl7244, res2) == 30, "sdl7244 res2");
static_assert(offsetof(sdl7244, sebm) == 35, "sdl7244 sebm");
static_assert(offsetof(sdl7244, sea) == 36, "sdl7244 sea");
static_assert(offsetof(sdl7244, debm) == 38, "sdl7244 debm");
static_assert(offsetof(sdl7244, dea) == 39, "sdl7244 dea");
static_assert(offsetof(sdl7244, ssebm) == 41, "sdl7244 ssebm");
static_assert(offsetof(sdl7244, ssea) == 42, "sdl7244 ssea");
static_assert(offsetof(sdl7244, sdebm) == 44, "sdl7244 sdebm");
static_assert(offsetof(sdl7244, sdea) == 45, "sdl7244 sdea");
static_assert(offsetof(sdl7244, res3) == 47, "sdl7244 res3");

#endif
