// The event digest: what a library message tells a client's event wait, in
// the layout of the 4132-byte mtlewarg record.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t EVENT_RECORD_SIZE = 4132;
// Bytes 0-15 of a record stay as the waiting client sent them.
constexpr std::size_t EVENT_CLIENT_PART = 16;
constexpr std::size_t EVENT_CC = 20;
constexpr std::size_t EVENT_CODE = 24;
constexpr std::size_t EVENT_KIND = 28;
constexpr std::size_t EVENT_LENGTH = 32;
constexpr std::size_t EVENT_BYTE_A = 34;
constexpr std::size_t EVENT_BYTE_B = 35;
constexpr std::size_t EVENT_MESSAGE_ID = 36;
constexpr std::size_t EVENT_BYTE_C = 40;
constexpr std::size_t EVENT_DATA = 44;
constexpr std::size_t EVENT_DATA_SIZE = EVENT_RECORD_SIZE - EVENT_DATA;

constexpr std::uint32_t EVENT_KIND_TIME_OUT = 1;
constexpr std::uint32_t EVENT_KIND_UNSOLICITED = 2;
constexpr std::uint32_t EVENT_KIND_DELAYED = 3;
constexpr std::uint32_t EVENT_CODE_TIME_OUT = 70;
constexpr std::uint32_t EVENT_CODE_DELAYED_RESPONSE = 3244;
// Events for Vorne instances carry this marker.
constexpr std::uint32_t EVENT_MARKER_DELAYED = 3244;

enum class DigestResult {
    Filled,       // the record holds the event
    TraceOnly,    // a type that makes no digest: kind 1, nothing else
    BadLength,    // the message's length field is zero or below its fixed part
    ShortMessage, // the message ends before its fixed fields
};

// Fills record (EVENT_RECORD_SIZE bytes, zeroed by the caller) from message
// (the library message from its type byte, length bytes) with the event
// code given; *marker becomes 3244 for delayed responses. Copies stop at
// the end of the message and of the data field.
DigestResult FillEventDigest(std::uint8_t* record, const std::uint8_t* message, std::size_t length,
                             std::uint32_t eventCode, std::uint32_t* marker);

std::uint32_t RecordWord(const std::uint8_t* record, std::size_t offset);
void SetRecordWord(std::uint8_t* record, std::size_t offset, std::uint32_t value);

constexpr std::uint32_t EVENT_KIND_ZMF_A1 = 2988;
constexpr std::uint32_t EVENT_KIND_ZMF_AF = 2991;
constexpr std::uint32_t EVENT_CODE_ZMF = 2988;
// The ZMF command record (BcmdArg for 0xA1, BcmdAeArg for 0xAF) starts here.
constexpr std::size_t EVENT_ZMF_RECORD = 32;
constexpr std::size_t EVENT_ZMF_RECORD_SIZE = EVENT_RECORD_SIZE - EVENT_ZMF_RECORD;

// Fills the ZMF command record of a 0xA1 or 0xAF message (from its type
// byte); text fields are converted by convert (EBCDIC to ASCII in place).
// ShortMessage when the message ends before its command byte.
DigestResult FillZmfDigest(std::uint8_t* record, const std::uint8_t* message, std::size_t length,
                           void (*convert)(std::uint8_t* field, std::size_t n));
