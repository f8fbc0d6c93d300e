// Conversions of the quoted values of a data clause into record fields.
// A value is the raw text between its quotes; it is not NUL-terminated, so
// nothing here reads past its end.
#pragma once

#include <sys/time.h>

#include <cstddef>

namespace responsevalues {

struct Value {
    const char* begin;
    const char* end;
    std::size_t size() const { return static_cast<std::size_t>(end - begin); }
    bool empty() const { return begin == end; }
};

// Turns the server's "YYYY-MM-DD-hh.mm.ss.uuuuuu" form into
// "YYYY-MM-DD-hh:mm:ss.uuuuuu": positions 4 and 7 become "-", 13 and 16 ":",
// 19 "."; only positions inside the text are touched.
void convertTimestamp(char* ts);

// At most width-1 characters, always NUL-terminated.
void copyText(char* field, std::size_t width, Value v);
template <std::size_t W>
void copyText(char (&field)[W], Value v)
{
    copyText(field, W, v);
}

// At most 24 characters, then convertTimestamp.
void copyTimestamp(char (&field)[25], Value v);

// The leading number of [p, end) (end nullptr: up to the terminator), after
// optional white space and sign, as strtoll reads it: base 10, 16 (an
// optional "0x" prefix) or 0 ("0x" hexadecimal, a leading "0" octal).
// Saturates instead of overflowing; 0 when there is no number.
long long readNumber(const char* p, const char* end, int base);
// The same, handing back the first character after the number.
long long readNumber(const char* p, const char* end, int base, const char** stop);

int decimalInt(Value v);
long decimalLong(Value v);
// Clamped to the range of unsigned int: a negative count reads as 0.
unsigned decimalUnsigned(Value v);
int basedInt(Value v);
long basedLong(Value v);
// A byte count read with base prefix, in whole megabytes.
long megabytes(Value v);

// The value begins with word, compared without regard to case.
bool beginsWith(Value v, const char* word);
bool beginsWith(Value v, const char* word, std::size_t compared);
int flag(Value v, const char* word);
// Begins with "true" (any case) or is exactly "1".
int trueOrOne(Value v);

// Marker views of the data blocks: a block marked invalid holds no data.
void markInvalid(char* marker);
bool isMarkedInvalid(const char* marker);

// An empty value zeroes the time and marks the block that belongs to it
// invalid; otherwise the timestamp is read as local time.
void toTimeval(Value v, struct timeval* tv, char* blockMarker);

// Decodes at most maxChars characters of the value into the block of size
// bytes, unless the block is marked invalid.
void decodeBlock(Value v, std::size_t maxChars, char* block, std::size_t size);

// Sets flags[n] for every number n from 0 to count-1 listed in the value.
void setTapeAlertFlags(Value v, char* flags, std::size_t count);

} // namespace responsevalues
