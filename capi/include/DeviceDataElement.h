/* Element status of drives and the element information of libraries: SCSI
 * element descriptors with their volume tags. Addresses and counts are kept
 * in the order in which the server sends them.  *
 * A byte that holds one- and few-bit fields is a union of the whole byte
 * (byteN, N its offset) and its fields by name, declared from bit 0 up: the
 * x86-64 GCC and mingw-w64 ABIs both allocate unsigned char bit fields from
 * the least significant bit, and a test checks every field on both. */
#ifndef DEVICEDATAELEMENT_H
#define DEVICEDATAELEMENT_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

/* Byte 2 of a SCSI element descriptor, the element's flags; a slot record
 * carries the same byte. */
#define ZULD_ELEMENT_FLAG_FIELDS                                                                                       \
    unsigned char full : 1;                                                                                            \
    unsigned char impexp : 1;                                                                                          \
    unsigned char except : 1;                                                                                          \
    unsigned char access : 1;                                                                                          \
    unsigned char exenab : 1;                                                                                          \
    unsigned char inenab : 1;                                                                                          \
    unsigned char : 2;

typedef struct elementStatus {
    uint16_t address;
    union {
        unsigned char byte2;
        struct {
            ZULD_ELEMENT_FLAG_FIELDS
        };
    };
    unsigned char resvd1;
    unsigned char asc;
    unsigned char ascq;
    union {
        unsigned char byte6;
        struct {
            unsigned char lun : 3;
            unsigned char : 1;
            unsigned char luvalid : 1;
            unsigned char idvalid : 1;
            unsigned char : 1;
            unsigned char notbus : 1;
        };
    };
    unsigned char scsi;
    unsigned char resvd2;
    union {
        unsigned char byte9;
        struct {
            unsigned char : 6;
            unsigned char invert : 1;
            unsigned char svalid : 1;
        };
    };
    uint16_t source;
    unsigned char volume[36];
    unsigned char resvd3[4];
} elementStatus;

/* The same descriptor as a virtual library reports it. */
typedef struct pt_robot_status {
    uint16_t address;
    union {
        unsigned char byte2;
        struct {
            unsigned char full : 1;
            unsigned char resvd : 1;
            unsigned char except : 1;
            unsigned char resvd4 : 5;
        };
    };
    unsigned char resvd1;
    unsigned char asc;
    unsigned char ascq;
    unsigned char resvd2;
    union {
        unsigned char byte7;
        struct {
            unsigned char resvd5 : 6;
            unsigned char invert : 1;
            unsigned char svalid : 1;
        };
    };
    uint32_t source;
    unsigned char volume[36];
    unsigned char resvd3[4];
} pt_robot_status;

/* First address and count of each element kind, then the robot's
 * descriptors. */
typedef struct elementInfo {
    uint16_t robot_addr;
    uint16_t robots;
    uint16_t slot_addr;
    uint16_t slots;
    uint16_t ie_addr;
    uint16_t ie_stations;
    uint16_t drive_addr;
    uint16_t drives;
    elementStatus robotStatus[4];
} elementInfo;

/* A virtual tape library counts storage and import/export elements wider. */
typedef struct elementInfoKESTRA_VTL {
    uint16_t robot_addr;
    uint16_t robots;
    uint32_t slot_addr;
    uint32_t slots;
    uint32_t ie_addr;
    uint32_t ie_stations;
    uint16_t drive_addr;
    uint16_t drives;
    uint16_t reserved;
    unsigned char padding[2];
    pt_robot_status robotStatus[4];
} elementInfoKESTRA_VTL;

static_assert(sizeof(elementStatus) == 52, "elementStatus size");
static_assert(offsetof(elementStatus, byte2) == 2, "elementStatus byte 2");
static_assert(offsetof(elementStatus, resvd1) == 3, "elementStatus resvd1");
static_assert(offsetof(elementStatus, asc) == 4, "elementStatus asc");
static_assert(offsetof(elementStatus, ascq) == 5, "elementStatus ascq");
static_assert(offsetof(elementStatus, byte6) == 6, "elementStatus byte 6");
static_assert(offsetof(elementStatus, scsi) == 7, "elementStatus scsi");
static_assert(offsetof(elementStatus, resvd2) == 8, "elementStatus resvd2");
static_assert(offsetof(elementStatus, byte9) == 9, "elementStatus byte 9");
static_assert(offsetof(elementStatus, source) == 10, "elementStatus source");
static_assert(offsetof(elementStatus, volume) == 12, "elementStatus volume");
static_assert(offsetof(elementStatus, resvd3) == 48, "elementStatus resvd3");

static_assert(sizeof(pt_robot_status) == 52, "pt_robot_status size");
static_assert(offsetof(pt_robot_status, byte2) == 2, "pt_robot_status byte 2");
static_assert(offsetof(pt_robot_status, resvd1) == 3, "pt_robot_status resvd1");
static_assert(offsetof(pt_robot_status, asc) == 4, "pt_robot_status asc");
static_assert(offsetof(pt_robot_status, ascq) == 5, "pt_robot_status ascq");
static_assert(offsetof(pt_robot_status, resvd2) == 6, "pt_robot_status resvd2");
static_assert(offsetof(pt_robot_status, byte7) == 7, "pt_robot_status byte 7");
static_assert(offsetof(pt_robot_status, source) == 8, "pt_robot_status source");
static_assert(offsetof(pt_robot_status, volume) == 12, "pt_robot_status volume");
static_assert(offsetof(pt_robot_status, resvd3) == 48, "pt_robot_status resvd3");

static_assert(sizeof(elementInfo) == 224, "elementInfo size");
static_assert(offsetof(elementInfo, robots) == 2, "elementInfo robots");
static_assert(offsetof(elementInfo, slot_addr) == 4, "elementInfo slot_addr");
static_assert(offsetof(elementInfo, slots) == 6, "elementInfo slots");
static_assert(offsetof(elementInfo, ie_addr) == 8, "elementInfo ie_addr");
static_assert(offsetof(elementInfo, ie_stations) == 10, "elementInfo ie_stations");
static_assert(offsetof(elementInfo, drive_addr) == 12, "elementInfo drive_addr");
static_assert(offsetof(elementInfo, drives) == 14, "elementInfo drives");
static_assert(offsetof(elementInfo, robotStatus) == 16, "elementInfo robotStatus");

static_assert(sizeof(elementInfoKESTRA_VTL) == 236, "elementInfoKESTRA_VTL size");
static_assert(offsetof(elementInfoKESTRA_VTL, robots) == 2, "KESTRA robots");
static_assert(offsetof(elementInfoKESTRA_VTL, slot_addr) == 4, "KESTRA slot_addr");
static_assert(offsetof(elementInfoKESTRA_VTL, slots) == 8, "KESTRA slots");
static_assert(offsetof(elementInfoKESTRA_VTL, ie_addr) == 12, "KESTRA ie_addr");
static_assert(offsetof(elementInfoKESTRA_VTL, ie_stations) == 16, "KESTRA ie_stations");
static_assert(offsetof(elementInfoKESTRA_VTL, drive_addr) == 20, "KESTRA drive_addr");
static_assert(offsetof(elementInfoKESTRA_VTL, drives) == 22, "KESTRA drives");
static_assert(offsetof(elementInfoKESTRA_VTL, reserved) == 24, "KESTRA reserved");
static_assert(offsetof(elementInfoKESTRA_VTL, robotStatus) == 28, "KESTRA robotStatus");

#endif
