// Timestamps of the statistics window and the millisecond step of the
// server's time texts.
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "StatusInternal.h"

namespace {

// A fifth digit would make the text longer than the 23 bytes that zuldTimestampInc copies.
constexpr unsigned kLastYear = 9999;

bool isLeapYear(unsigned year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12 because it indexes the table; validTimestamp tests that range before
// it calls this.
unsigned daysInMonth(unsigned year, unsigned month)
{
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

bool validTimestamp(const TimestampFields& t)
{
    return t.year <= kLastYear && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= daysInMonth(t.year, t.month) && t.hour < 24 && t.minute < 60 && t.second < 60 &&
           t.millisecond < 1000;
}

// Expects fields that passed validTimestamp. A field that overflows is reset and carries one into
// the next: 2023 12 31 23 59 59 999 becomes 2024 01 01 00 00 00 000. False means that the year
// went past 9999, and t has been changed by then.
bool addMillisecond(TimestampFields& t)
{
    if (++t.millisecond < 1000)
        return true;
    t.millisecond = 0;
    if (++t.second < 60)
        return true;
    t.second = 0;
    if (++t.minute < 60)
        return true;
    t.minute = 0;
    if (++t.hour < 24)
        return true;
    t.hour = 0;
    // The length is that of the month being left: after 28 February the day becomes 29, which
    // stands in 2024 but carries into March in 2023.
    if (++t.day <= daysInMonth(t.year, t.month))
        return true;
    t.day = 1;
    if (++t.month <= 12)
        return true;
    t.month = 1;
    return ++t.year <= kLastYear;
}

std::string statisticsTimestamp(long seconds, long microseconds)
{
    const std::time_t when = seconds;
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d.%02d.%02d.%ld", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, microseconds);
    return text;
}

extern "C" int createK48ReportingTimestamps(char* beginTime, char* endTime)
{
    if (beginTime == nullptr || endTime == nullptr)
        return ZULD_INVALID_PARAMETER;
    // One clock reading serves both ends, so they lie exactly 3600 seconds apart.
    timeval now{};
    gettimeofday(&now, nullptr);
    // The caller's buffers hold 27 bytes: a statistics timestamp of a
    // four-digit year with six microsecond digits and its NUL.
    constexpr std::size_t kRoom = 27;
    std::snprintf(beginTime, kRoom, "%s", statisticsTimestamp(now.tv_sec - 3600, now.tv_usec).c_str());
    std::snprintf(endTime, kRoom, "%s", statisticsTimestamp(now.tv_sec, now.tv_usec).c_str());
    return ZULD_OK;
}

extern "C" int zuldTimestampInc(char* out, const char* in)
{
    if (out == nullptr || in == nullptr)
        return ZULD_INVALID_PARAMETER;
    TimestampFields t{};
    // The widths are upper limits, so "2024 1 5 0 0 0 7" is accepted too and comes out padded as
    // "2024 01 05 00 00 00 008".
    if (std::sscanf(in, "%4u %2u %2u %2u %2u %2u %3u", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                    &t.millisecond) != 7) {
        return ZULD_INVALID_PARAMETER;
    }
    if (!validTimestamp(t) || !addMillisecond(t))
        return ZULD_INVALID_PARAMETER;
    char text[32];
    std::snprintf(text, sizeof text, "%04u %02u %02u %02u %02u %02u %03u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    // These are 22 characters and the NUL. The caller's buffer needs room for them and is left
    // untouched when the input is refused.
    std::memcpy(out, text, 23);
    return ZULD_OK;
}
