/*
 * Both functions cut the message to a stack buffer and pass it to syslog behind a fixed "%s", so a
 * percent sign in it is not expanded again.
 */
#include "SyslogError.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <syslog.h>

namespace {

constexpr std::size_t SYSLOG_TEXT_MAX = 199;

} // namespace

void SyslogError(const char* text)
{
    const int saved = errno;
    char line[SYSLOG_TEXT_MAX + 1];
    std::snprintf(line, sizeof line, "%s", text);
    syslog(LOG_ERR, "%s", line);
    errno = saved;
}

void SyslogErrorf(const char* format, ...)
{
    const int saved = errno;
    char line[SYSLOG_TEXT_MAX + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    syslog(LOG_ERR, "%s", line);
    errno = saved;
}
