// The device-control requests of the maker's Windows tape driver and the
// records they carry, one buffer per request, sent and received in place
// (little-endian numbers). Only these are fixed; the driver is not ours.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QelRequest {
constexpr std::uint32_t TAPE_OPERATION = 0x8402C044u;
constexpr std::uint32_t INQUIRY = 0x8401C028u;
constexpr std::uint32_t LOG_SENSE = 0x8400C020u;
constexpr std::uint32_t REQUEST_SENSE = 0x8400C008u;
} // namespace QelRequest

namespace QelTapeOp {
constexpr std::uint16_t UNLOAD = 5;
constexpr std::uint16_t REWIND = 6;
constexpr std::uint16_t ERASE = 7;
constexpr std::uint16_t LOAD = 21;
constexpr std::uint16_t TEST_UNIT_READY = 27;
} // namespace QelTapeOp

struct QelTapeOperation {
    std::uint16_t operation;
    std::uint16_t reserved; // 0
    std::uint32_t count;    // 1
};

struct QelInquiry {
    unsigned char head[12];
    char vendor[8];
    char product[16];
    char revision[4];
    unsigned char middle[60];
    char serialNumber[36];
    unsigned char tail[116];
};

struct QelLogSense {
    std::uint32_t reserved; // 0
    std::uint32_t flags;    // 0x40
    std::uint32_t page;
    unsigned char data[1024];
};

struct QelRequestSense {
    unsigned char head[16];
    std::uint32_t senseCount; // valid bytes of `sense`, as the driver reports it
    unsigned char sense[256];
};

static_assert(sizeof(QelTapeOperation) == 8, "tape operation record is 8 bytes");
static_assert(offsetof(QelTapeOperation, count) == 4, "count at 4");
static_assert(sizeof(QelInquiry) == 252, "inquiry record is 252 bytes");
static_assert(offsetof(QelInquiry, vendor) == 12, "vendor at 12");
static_assert(offsetof(QelInquiry, product) == 20, "product at 20");
static_assert(offsetof(QelInquiry, revision) == 36, "revision at 36");
static_assert(offsetof(QelInquiry, serialNumber) == 100, "serial number at 100");
static_assert(sizeof(QelLogSense) == 1036, "log sense record is 1036 bytes");
static_assert(offsetof(QelLogSense, page) == 8, "page number at 8");
static_assert(offsetof(QelLogSense, data) == 12, "page data at 12");
static_assert(sizeof(QelRequestSense) == 276, "request sense record is 276 bytes");
static_assert(offsetof(QelRequestSense, senseCount) == 16, "sense count at 16");
static_assert(offsetof(QelRequestSense, sense) == 20, "sense bytes at 20");
