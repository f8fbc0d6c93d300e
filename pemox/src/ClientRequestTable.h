// Every request of the client socket: its number, record length, where its
// completion code stands and the client library's request code. One table
// serves the daemon and the client library.
#pragma once

#include <cstddef>
#include <cstdint>

enum class RequestKind : std::uint8_t {
    Open,
    Close,
    EventWait,
    Obsolete,
    Synchronous,
    Asynchronous,
};

struct ClientRequest {
    std::uint8_t op;
    RequestKind kind;
    std::uint32_t recordLength; // 0: no record crosses the socket
    int ccOffset;               // -1: the record has no completion code
    std::uint8_t clientNumber;  // the number in the client library's code; 0: none
};

constexpr int NO_CC = -1;

// The entry of a header's op, or null for a number the daemon does not know.
const ClientRequest* FindRequestByOp(unsigned op);
// The entry of a client library request code, or null.
const ClientRequest* FindRequestByCode(unsigned code);
// The client library's code of an entry that has one.
unsigned RequestCode(const ClientRequest& request);
// Every entry, for tests and the trace.
const ClientRequest* RequestTable(std::size_t* count);
