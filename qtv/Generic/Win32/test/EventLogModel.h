#pragma once

// The test build's event log: each entry goes as one message to this
// mailslot, which a test creates and reads; when no test listens, the
// source counts as not registered and nothing is written.
constexpr const char* kEventLogMailslot = "\\\\.\\mailslot\\ORVWinQTV";
