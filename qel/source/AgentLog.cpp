/*
 * Keeps one log file for the whole process in a single LogState that the functions here share.
 * openLog must have opened the file before logMessage writes; until then, and after closeLog,
 * messages are dropped without an error. When the file outgrows its limit, logMessage empties it
 * and starts again.
 */
#include "AgentLog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace AgentLog {

namespace {

struct LogState {
    bool enabled = false;
    long sizeLimit = DEFAULT_SIZE_LIMIT;
    std::string baseName;
    std::string fullName;
    std::FILE* file = nullptr;
};

LogState& state()
{
    static LogState s;
    return s;
}

} // namespace

void openLog(bool enable, const std::string& baseName, long sizeLimit)
{
    LogState& s = state();
    s.enabled = enable;
    s.baseName = baseName;
    if (sizeLimit > 0) {
        s.sizeLimit = sizeLimit;
    }
    // An open file is kept even if baseName differs; the new name takes effect once closeLog has
    // run and openLog is called again.
    if (!enable || s.file != nullptr) {
        return;
    }
    s.fullName = baseName + ".log";
    s.file = std::fopen(s.fullName.c_str(), "a+");
}

void closeLog()
{
    LogState& s = state();
    if (s.file != nullptr) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    s.fullName.clear();
}

void setSizeLimit(long limit)
{
    state().sizeLimit = limit;
}

void setEnabled(bool enable)
{
    state().enabled = enable;
}

std::string fullName()
{
    LogState& s = state();
    return s.file != nullptr ? s.fullName : std::string();
}

void logMessage(const char* format, ...)
{
    LogState& s = state();
    if (!s.enabled || s.file == nullptr) {
        return;
    }
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char stamp[64] = "0000-00-00 00:00:00";
    if (local != nullptr) {
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", local->tm_year + 1900, local->tm_mon + 1,
                      local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec);
    }
    std::fprintf(s.file, "%06d|%s|%s\n", currentProcessId(), stamp, text);
    // Flushed line by line, so a message has left the program's buffer before the next step runs.
    std::fflush(s.file);
    // Measured after writing, so the line that crosses the limit is discarded with the rest when
    // "w+" truncates the file. If reopening fails, file is null and later calls return early.
    if (s.sizeLimit > 0 && std::ftell(s.file) > s.sizeLimit) {
        std::fclose(s.file);
        s.file = std::fopen(s.fullName.c_str(), "w+");
    }
}

} // namespace AgentLog
