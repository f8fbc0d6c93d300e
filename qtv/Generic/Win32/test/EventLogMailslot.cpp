/*
 * Creates the mailslot that stands for the event log and reads it one message per call; pending()
 * drains it by calling next() without a wait until a read fails.
 */
#include "EventLogMailslot.h"

#include "EventLogModel.h"

#include <stdexcept>

namespace {

// An entry is a text line of the service: far below this.
constexpr DWORD kLargestEntry = 4096;

} // namespace

EventLogMailslot::EventLogMailslot() : slot_(CreateMailslotA(kEventLogMailslot, kLargestEntry, 0, nullptr))
{
    if (slot_ == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("CreateMailslot failed: " + std::to_string(GetLastError()));
    }
}

EventLogMailslot::~EventLogMailslot()
{
    CloseHandle(slot_);
}

std::optional<std::string> EventLogMailslot::next(DWORD boundMilliseconds)
{
    SetMailslotInfo(slot_, boundMilliseconds);
    char entry[kLargestEntry];
    DWORD got = 0;
    if (!ReadFile(slot_, entry, sizeof entry, &got, nullptr)) {
        return std::nullopt;
    }
    // The writer sends no terminating NUL, so the length read is what ends the text.
    return std::string(entry, got);
}

std::vector<std::string> EventLogMailslot::pending()
{
    std::vector<std::string> entries;
    while (std::optional<std::string> entry = next(0)) {
        // Entries keep the order in which they were written.
        entries.push_back(*entry);
    }
    return entries;
}
