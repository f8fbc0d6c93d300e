/*
 * Registers the source, writes one entry and deregisters again on each call, passing the text as
 * raw data by length.
 */
#include "EventLog.h"

#include <windows.h>

void writeEventLogEntry(const std::string& text)
{
    HANDLE source = RegisterEventSourceA(nullptr, kEventSource);
    if (source == nullptr) {
        return;
    }
    ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 0, static_cast<DWORD>(text.size()), nullptr,
                 const_cast<char*>(text.data()));
    DeregisterEventSource(source);
}
