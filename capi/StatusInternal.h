// Routines of the status family that its units share but the API does not
// export.
#pragma once

#include <cstring>
#include <string>

#include "zuldInternal.h"
#include "zuldStatusRequests.h"

// zuldAudit with a quiet task id when nolog.
int zuldAudit_(ZULDHandle h, const char* libName, int what, const char* spec, zuldFailure* f, bool nolog);

// zuldCheckLibMonitor; *wasRunning tells whether the monitor ran before the
// call, which the status alone does not once a start was attempted.
int checkLibMonitor(int restartMonitor, bool* wasRunning);

// A point in time as the server's timestamps write it, to the millisecond.
struct TimestampFields {
    unsigned year, month, day, hour, minute, second, millisecond;
};

// Whether every field lies in its range (years 0 to 9999, Gregorian month
// lengths), so none can index past a table or widen the text written.
bool validTimestamp(const TimestampFields& t);
// One millisecond later; false when that passes the year 9999.
bool addMillisecond(TimestampFields& t);

// "YYYY-MM-DD-hh.mm.ss.<microseconds>" in UTC, the form the statistics
// requests send.
std::string statisticsTimestamp(long seconds, long microseconds);

// At most size-1 characters of text into field, always terminated.
inline void copyText(char* field, std::size_t size, const char* text)
{
    const std::size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}
