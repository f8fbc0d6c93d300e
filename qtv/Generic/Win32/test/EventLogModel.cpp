/*
 * Sends each event log text as one mailslot message, opening and closing the slot per entry; with
 * no reader the open fails and the text is dropped.
 */
#include "EventLogModel.h"
#include "EventLog.h"

#include <windows.h>

void writeEventLogEntry(const std::string& text)
{
    HANDLE source = CreateFileA(kEventLogMailslot, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (source == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(source, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(source);
}
