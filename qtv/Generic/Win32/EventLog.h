#pragma once

#include <string>

// The event-log source every entry of the service is written under.
constexpr const char* kEventSource = "ORVWinQTV";

// Writes one information entry whose binary data is `text`; when the source
// cannot be registered, nothing is written. Product builds write to the
// Windows event log; test builds link a model that hands each entry to a
// test through a mailslot.
void writeEventLogEntry(const std::string& text);
