// Byte layout of the library-manager frame shared with the host-side daemon:
// a 2-byte big-endian count of the bytes that follow, an 18-byte header and
// a body whose layout depends on the message type. All multi-byte numbers
// are big-endian; text fields are EBCDIC.
#pragma once

#include <cstddef>
#include <cstdint>

typedef unsigned char byte;

namespace LmFrame {

constexpr std::size_t NUM_BYTES = 0;
constexpr std::size_t NUM_BYTES_SIZE = 2;
constexpr std::size_t HEADER = 2;
constexpr std::size_t ORIGIN = 3;
constexpr std::size_t DESTINATION = 4;
constexpr std::size_t FORMAT = 5;
constexpr std::size_t REQUEST_PAGE = 6;
constexpr std::size_t MAX_PAGES = 7;
constexpr std::size_t RESERVED = 8;
constexpr std::size_t RESERVED_SIZE = 5;
constexpr std::size_t PARTITION = 13;
constexpr std::size_t TYPE = 14;
constexpr std::size_t DRIVE = 15;
constexpr std::size_t MESSAGE_ID = 16;
constexpr std::size_t MESSAGE_ID_SIZE = 4;
constexpr std::size_t BODY = 20;

// A message object keeps at most this many bytes of a frame.
constexpr std::size_t CAPACITY = 2048;

constexpr byte HEADER_BYTE = 0xFE;
// Drive byte of a response that concerns no device.
constexpr byte NO_DRIVE = 0xFF;

static_assert(NUM_BYTES + NUM_BYTES_SIZE == HEADER, "the header follows the count");
static_assert(RESERVED + RESERVED_SIZE == PARTITION, "five reserved bytes before the partition");
static_assert(MESSAGE_ID + MESSAGE_ID_SIZE == BODY, "the body follows the message id");
static_assert(BODY - HEADER == 18, "the host-side daemon relies on an 18-byte header");
static_assert(CAPACITY <= 0xFFFF + NUM_BYTES_SIZE, "numBytes must be able to describe a whole frame");

// Frame of type 0x31: the host asks for one library order. Offsets count
// from the start of the frame.
namespace OrderRequest {

constexpr byte TYPE = 0x31;
constexpr std::size_t TAIL_FORMAT = 20;
constexpr std::size_t TAIL_OPT1 = 21;
constexpr std::size_t TAIL_OPT2 = 22;
constexpr std::size_t TAIL_OPT3 = 23;
constexpr std::size_t PATH_GROUP_ID = 24;
constexpr std::size_t PATH_GROUP_ID_SIZE = 11;
constexpr std::size_t CHANNEL_ADAPTER = 35;
constexpr std::size_t ORDER_BLOCK = 38;
constexpr std::size_t ORDER_BLOCK_SIZE = 18;
constexpr std::size_t LAST_TAIL_FORMAT = 56;
constexpr std::size_t CHANNEL_ADDRESS = 60;
// A whole request as hosts send it.
constexpr std::size_t FRAME_SIZE = 64;

static_assert(TAIL_FORMAT == BODY, "the tail opens the body");
static_assert(PATH_GROUP_ID + PATH_GROUP_ID_SIZE == CHANNEL_ADAPTER, "channel adapter follows the path group id");
static_assert(ORDER_BLOCK + ORDER_BLOCK_SIZE == LAST_TAIL_FORMAT, "the tail follows the order block");
static_assert(CHANNEL_ADDRESS < FRAME_SIZE, "the channel address lies in the frame");

} // namespace OrderRequest

// The order block inside an order request; offsets count from its start.
namespace OrderBlock {

constexpr std::size_t ORDER = 0;
constexpr std::size_t FLAGS = 1;
constexpr std::size_t FORMAT = 2;
constexpr std::size_t VOLSER = 3;
constexpr std::size_t VOLSER_SIZE = 6;
constexpr std::size_t TARGET_CATEGORY = 9;
constexpr std::size_t SOURCE_CATEGORY = 11;
constexpr std::size_t ALT_SOURCE_CATEGORY = 13;
constexpr std::size_t CATEGORY_SIZE = 2;
constexpr std::size_t SIZE = OrderRequest::ORDER_BLOCK_SIZE;
// The read-subsystem-data order has fields of its own behind the serial:
// the kind of data asked for, a category and the sequence number to go on
// from.
constexpr std::size_t INFO_TYPE = 9;
constexpr std::size_t INFO_CATEGORY = 10;
constexpr std::size_t CATEGORY_SEQUENCE = 12;
constexpr std::size_t CATEGORY_SEQUENCE_SIZE = 4;

// Flags bit: the host wants a completion message for this order.
constexpr byte MESSAGE_REQUIRED = 0x80;

// Order codes.
constexpr byte MOUNT = 0x01;
constexpr byte DEMOUNT = 0x02;
constexpr byte SET_VOLUME_CATEGORY = 0x03;
constexpr byte AUDIT = 0x0A;
constexpr byte SET_DEVICE_CATEGORY = 0x0C;
constexpr byte READ_SUBSYSTEM_DATA = 0x18;

static_assert(VOLSER + VOLSER_SIZE == TARGET_CATEGORY, "the target category follows the serial");
static_assert(TARGET_CATEGORY + CATEGORY_SIZE == SOURCE_CATEGORY, "the source category follows the target");
static_assert(ALT_SOURCE_CATEGORY + CATEGORY_SIZE <= SIZE, "every field lies in the block");
static_assert(VOLSER + VOLSER_SIZE == INFO_TYPE && INFO_TYPE + 1 == INFO_CATEGORY &&
                  INFO_CATEGORY + CATEGORY_SIZE == CATEGORY_SEQUENCE,
              "the read-subsystem-data fields follow the serial");
static_assert(CATEGORY_SEQUENCE + CATEGORY_SEQUENCE_SIZE <= SIZE, "the sequence number lies in the block");

} // namespace OrderBlock

// The answers to an order that carry the host's path group and channel
// adapter back: the initial response (0x41) and the completion messages.
namespace OrderAnswer {

constexpr std::size_t PATH_GROUP_ID = OrderRequest::PATH_GROUP_ID;
constexpr std::size_t PATH_GROUP_ID_SIZE = OrderRequest::PATH_GROUP_ID_SIZE;
constexpr std::size_t CHANNEL_ADAPTER = OrderRequest::CHANNEL_ADAPTER;

} // namespace OrderAnswer

// Frame of type 0x41: the library's first answer to an order.
namespace InitialResponse {

constexpr byte TYPE = 0x41;
constexpr unsigned short NUM_BYTES = 46;
constexpr std::size_t PLF_MESSAGE_ID = 20;
constexpr std::size_t ERA_CODE = 36;
// The modifier is the first byte of the five-byte error code.
constexpr std::size_t MODIFIER = 37;
constexpr std::size_t ERROR_CODE = 37;
constexpr std::size_t ERROR_CODE_SIZE = 5;
constexpr std::size_t VOLSER = 42;
constexpr std::size_t VOLSER_SIZE = 6;

static_assert(PLF_MESSAGE_ID + MESSAGE_ID_SIZE <= OrderAnswer::PATH_GROUP_ID, "the order's id precedes the path group");
static_assert(ERROR_CODE + ERROR_CODE_SIZE == VOLSER, "volume serial follows the error code");
static_assert(VOLSER + VOLSER_SIZE == NUM_BYTES + NUM_BYTES_SIZE, "the volume serial ends the frame");

} // namespace InitialResponse

// Frames of types 0x20 to 0x23: an order's completion message.
namespace Completion {

constexpr byte MOUNT_COMPLETE = 0x20;
constexpr byte DEMOUNT_COMPLETE = 0x21;
constexpr byte AUDIT_COMPLETE = 0x22;
constexpr byte EJECT_COMPLETE = 0x23;

constexpr unsigned short NUM_BYTES = 60;
// Bytes 36-38 are constant: 0x00, then the number of bytes from byte 36
// to the end of the frame, then 0x10.
constexpr std::size_t LENGTH = 36;
constexpr std::size_t MESSAGE_CODE = 39;
constexpr std::size_t REQUEST_MESSAGE_ID = 40;
constexpr std::size_t MESSAGE_FLAGS = 44;
constexpr std::size_t ADD_COMPLETION_INFO = 45;
constexpr std::size_t COMPLETION_CODE = 46;
constexpr std::size_t OPERATION_FLAGS = 47;
constexpr std::size_t VOLSER_CATEGORY = 48;
constexpr std::size_t OPERATION_VOLSER = 50;
constexpr std::size_t VISIBLE_VOLSER = 56;
constexpr std::size_t VOLSER_SIZE = 6;

constexpr byte LENGTH_VALUE = NUM_BYTES + NUM_BYTES_SIZE - LENGTH;
constexpr byte LENGTH_TRAILER = 0x10;
constexpr byte DEFAULT_MESSAGE_FLAGS = 0x40;

static_assert(OPERATION_VOLSER + VOLSER_SIZE == VISIBLE_VOLSER, "the two serials follow each other");
static_assert(VISIBLE_VOLSER + VOLSER_SIZE == NUM_BYTES + NUM_BYTES_SIZE, "the serial ends the frame");
static_assert(LENGTH_VALUE == 0x1A, "hosts read 26 bytes from byte 36");

} // namespace Completion

// Big-endian unsigned number of 1 to 4 bytes; the caller has checked that
// the bytes lie inside its buffer.
inline std::uint32_t readBigEndian(const byte* p, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

inline void writeBigEndian(byte* p, std::size_t width, std::uint32_t value)
{
    for (std::size_t i = width; i > 0; --i) {
        p[i - 1] = static_cast<byte>(value & 0xFF);
        value >>= 8;
    }
}

} // namespace LmFrame
