// The watcher's loop: one event wait after the other, each event printed,
// until the wait times out or a request fails.
#pragma once

#include "LibraryPort.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

class EventWatcher {
public:
    // timeout: seconds, 0 waits without limit.
    EventWatcher(LibraryPort& port, std::string program, int timeout, FILE* out);

    // Waits and prints until the watch ends; the exit status.
    int run();

    // One wait and its event; the exit status when the watch ends here.
    std::optional<int> wait_library_event();
    // The statistics that follow a statistics event.
    std::optional<int> print_library_statistics();
    // What a request's result means for the watch: nullopt goes on.
    std::optional<int> check_operation_result(int result, int error, std::uint32_t cc, const char* operation);

private:
    LibraryPort& port_;
    std::string program_;
    int timeout_;
    FILE* out_;
};
