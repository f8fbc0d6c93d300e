/*
 * Converts raw values, given as begin and end pointers into the response text, to the fixed fields
 * of records. Numbers go through readNumber, which saturates instead of overflowing, and clampTo
 * then narrows them to the target type. Timestamps are cut to 24 characters and given fixed
 * punctuation before they are stored or split into time fields. toTimeval marks a block's buffer
 * when its time is empty, and decodeBlock skips a marked block, so the time has to be converted
 * before the block.
 */
#include "ResponseValues.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <limits>

#include "Base64.h"
#include "ResponseText.h"
#include "Utils.h"

namespace responsevalues {

namespace {

const char INVALID_MARK[] = "INVALID";
constexpr std::size_t TIMESTAMP_CHARS = 24;

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char l = lowerAscii(c);
    if (l >= 'a' && l <= 'z')
        return l - 'a' + 10;
    // 99 is larger than the bases 8, 10 and 16, so the test against the base ends the number here.
    return 99;
}

bool inside(const char* p, const char* end)
{
    return (end == nullptr || p < end) && *p != '\0';
}

template <class T>
T clampTo(long long v)
{
    // A cast alone would wrap: -5 for unsigned becomes 0 here, not a huge number.
    if (v < static_cast<long long>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (v > static_cast<long long>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// The digits after the seconds' point are a fraction of a second, however
// many of them are left once the value is cut to its first 24 characters:
// ".1200" of ".120000" is 120000 microseconds, not 1200.
long long microseconds(const char* p)
{
    long long usec = 0;
    int digits = 0;
    for (; digits < 6 && *p >= '0' && *p <= '9'; ++digits, ++p)
        usec = usec * 10 + (*p - '0');
    // "5" is scaled up to 500000; digits after the sixth are ignored.
    for (; digits < 6; ++digits)
        usec *= 10;
    return usec;
}

// The time fields of "%d-%d-%d %d:%d:%d.%d": reading stops at the first
// mismatch and leaves the later fields 0, as sscanf would. Whatever single
// character the server puts between date and time counts as the separator
// before the hour, so that a "-" there is not read as the hour's sign.
void scanTimeFields(const char* p, long long fields[7])
{
    static const char separators[7] = {'\0', '-', '-', ' ', ':', ':', '.'};
    for (int i = 0; i < 7; ++i) {
        if (separators[i] == ' ') {
            p = Utils::skipBlanks(p);
            // One non-digit is passed over, so "-14" after the date gives hour 14.
            if (*p != '\0' && (*p < '0' || *p > '9'))
                ++p;
        } else if (i > 0) {
            if (*p != separators[i])
                return;
            ++p;
        }
        p = Utils::skipBlanks(p);
        const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
        if (*digits < '0' || *digits > '9')
            return;
        if (i == 6) {
            fields[i] = microseconds(p);
            return;
        }
        // Base 10 is fixed because fields can carry leading zeros: "08" must be 8. The stop
        // pointer leaves p on the next separator.
        fields[i] = clampTo<int>(readNumber(p, nullptr, 10, &p));
    }
}

} // namespace

void convertTimestamp(char* ts)
{
    static const struct {
        std::size_t at;
        char c;
    } marks[] = {{4, '-'}, {7, '-'}, {13, ':'}, {16, ':'}, {19, '.'}};
    // The marks overwrite whatever stands there, but only below len, so a short value keeps its
    // terminator: "2024-03-05-14.07.09" becomes "2024-03-05-14:07:09". Position 10 is left as it
    // came.
    const std::size_t len = std::strlen(ts);
    for (const auto& m : marks) {
        if (m.at < len)
            ts[m.at] = m.c;
    }
}

void copyText(char* field, std::size_t width, Value v)
{
    if (width == 0)
        return;
    std::size_t n = v.size();
    if (n > width - 1)
        n = width - 1;
    std::memcpy(field, v.begin, n);
    field[n] = '\0';
}

void copyTimestamp(char (&field)[25], Value v)
{
    copyText(field, TIMESTAMP_CHARS + 1, v);
    convertTimestamp(field);
}

long long readNumber(const char* p, const char* end, int base)
{
    return readNumber(p, end, base, nullptr);
}

long long readNumber(const char* p, const char* end, int base, const char** stop)
{
    while (inside(p, end) && Utils::isBlank(*p))
        ++p;
    bool negative = false;
    if (inside(p, end) && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // The prefix counts only when a hexadecimal digit follows; "0x" alone is read as 0 and stops
    // at the "x".
    const bool hexPrefix = inside(p, end) && *p == '0' && inside(p + 1, end) && lowerAscii(p[1]) == 'x' &&
                           inside(p + 2, end) && digitValue(p[2]) < 16;
    if (base == 0) {
        if (hexPrefix) {
            base = 16;
        } else if (inside(p, end) && *p == '0') {
            base = 8;
        } else {
            base = 10;
        }
    }
    if (base == 16 && hexPrefix)
        p += 2;
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(LLONG_MAX) + 1u : static_cast<unsigned long long>(LLONG_MAX);
    unsigned long long magnitude = 0;
    for (; inside(p, end) && digitValue(*p) < base; ++p) {
        const unsigned d = static_cast<unsigned>(digitValue(*p));
        // Testing before multiplying keeps the value from wrapping. Once at the limit it stays
        // there, while the remaining digits are still consumed so that *stop lies after the whole
        // number.
        if (magnitude > (limit - d) / static_cast<unsigned>(base)) {
            magnitude = limit;
        } else {
            magnitude = magnitude * static_cast<unsigned>(base) + d;
        }
    }
    if (stop != nullptr)
        *stop = p;
    if (!negative)
        return static_cast<long long>(magnitude);
    // This magnitude does not fit long long, so it cannot be converted first and negated
    // afterwards.
    if (magnitude == static_cast<unsigned long long>(LLONG_MAX) + 1u)
        return LLONG_MIN;
    return -static_cast<long long>(magnitude);
}

int decimalInt(Value v)
{
    // Leading zeros do not change the base: "010" is 10, whereas basedInt reads it as 8.
    return clampTo<int>(readNumber(v.begin, v.end, 10));
}

long decimalLong(Value v)
{
    return clampTo<long>(readNumber(v.begin, v.end, 10));
}

unsigned decimalUnsigned(Value v)
{
    return clampTo<unsigned>(readNumber(v.begin, v.end, 10));
}

int basedInt(Value v)
{
    return clampTo<int>(readNumber(v.begin, v.end, 0));
}

long basedLong(Value v)
{
    return clampTo<long>(readNumber(v.begin, v.end, 0));
}

long megabytes(Value v)
{
    // Division comes before the clamp, so a byte count too large for long can still give a correct
    // result. The remainder is dropped: 3145727 gives 2.
    return clampTo<long>(readNumber(v.begin, v.end, 0) / 1048576);
}

bool beginsWith(Value v, const char* word)
{
    return beginsWith(v, word, std::strlen(word));
}

bool beginsWith(Value v, const char* word, std::size_t compared)
{
    if (v.size() < compared)
        return false;
    for (std::size_t i = 0; i < compared; ++i) {
        if (lowerAscii(v.begin[i]) != lowerAscii(word[i]))
            return false;
    }
    return true;
}

int flag(Value v, const char* word)
{
    return beginsWith(v, word) ? 1 : 0;
}

int trueOrOne(Value v)
{
    // The "1" has to stand alone, so "10" gives 0, while "true" counts as a prefix in upper or
    // lower case.
    return (beginsWith(v, "true") || (v.size() == 1 && *v.begin == '1')) ? 1 : 0;
}

void markInvalid(char* marker)
{
    std::memcpy(marker, INVALID_MARK, sizeof INVALID_MARK);
}

bool isMarkedInvalid(const char* marker)
{
    return std::memcmp(marker, INVALID_MARK, sizeof INVALID_MARK) == 0;
}

void toTimeval(Value v, struct timeval* tv, char* blockMarker)
{
    if (v.empty()) {
        tv->tv_sec = 0;
        tv->tv_usec = 0;
        markInvalid(blockMarker);
        return;
    }
    // A copy is needed because convertTimestamp writes into its argument and expects a terminator.
    char scratch[TIMESTAMP_CHARS + 1];
    copyText(scratch, sizeof scratch, v);
    convertTimestamp(scratch);
    long long f[7] = {0, 0, 0, 0, 0, 0, 0};
    scanTimeFields(scratch, f);
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_year = clampTo<int>(f[0] - 1900);
    tm.tm_mon = clampTo<int>(f[1] - 1);
    tm.tm_mday = static_cast<int>(f[2]);
    tm.tm_hour = static_cast<int>(f[3]);
    tm.tm_min = static_cast<int>(f[4]);
    tm.tm_sec = static_cast<int>(f[5]);
    // -1 leaves it to mktime to find out whether daylight saving applies to that local time.
    tm.tm_isdst = -1;
    tv->tv_sec = std::mktime(&tm);
    tv->tv_usec = static_cast<suseconds_t>(f[6]);
}

void decodeBlock(Value v, std::size_t maxChars, char* block, std::size_t size)
{
    // The mark is compared with its terminator, so block has to hold at least eight initialised
    // bytes before this call.
    if (isMarkedInvalid(block))
        return;
    const std::size_t chars = v.size() < maxChars ? v.size() : maxChars;
    base64::base64Decode(v.begin, chars, reinterpret_cast<unsigned char*>(block), size);
}

void setTapeAlertFlags(Value v, char* flags, std::size_t count)
{
    const char* p = v.begin;
    while (p < v.end) {
        if (*p < '0' || *p > '9') {
            ++p;
            continue;
        }
        const long long n = readNumber(p, v.end, 0, &p);
        // Flags are set here but not cleared, so earlier ones remain. "3, 70" with a count of 64
        // sets flags[3] and ignores 70.
        if (n >= 0 && static_cast<unsigned long long>(n) < count)
            flags[n] = 1;
    }
}

} // namespace responsevalues
