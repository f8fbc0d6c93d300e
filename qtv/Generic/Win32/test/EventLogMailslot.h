#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// The reading end of the test build's event log.
class EventLogMailslot {
public:
    EventLogMailslot();
    EventLogMailslot(const EventLogMailslot&) = delete;
    EventLogMailslot& operator=(const EventLogMailslot&) = delete;
    ~EventLogMailslot();

    // The next entry, waiting at most `boundMilliseconds` for it.
    std::optional<std::string> next(DWORD boundMilliseconds);
    // Every entry written so far and not yet read.
    std::vector<std::string> pending();

private:
    HANDLE slot_;
};
