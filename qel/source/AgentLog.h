// The agent's log file, process-wide like the agent itself: one line per
// event, "pid|date time|text". Every part of the agent, sockets included,
// writes to it.
#pragma once

#include <string>

namespace AgentLog {

constexpr long DEFAULT_SIZE_LIMIT = 1048576;

// Stores the flag, the base name and (when above 0) the size limit, and
// opens base + ".log" for appending when enabled and not yet open. A file
// that cannot be opened leaves the log silent.
void openLog(bool enable, const std::string& baseName, long sizeLimit);
void closeLog();
// 0 or less: no limit.
void setSizeLimit(long limit);
// Switches the lines off (and on again) without closing the file.
void setEnabled(bool enable);
// The open file's name, empty when none is open.
std::string fullName();

// One line from a printf format. Lines cut at 4095 characters.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void logMessage(const char* format, ...);

} // namespace AgentLog

// The running process's id, from the system's own unit.
int currentProcessId();
