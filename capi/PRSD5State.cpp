/*
 * Keeps the cursor state of the process and turns positions into group attributes and back.
 * positionName and positionValue make an attribute's name and text, which positionNumber and
 * parsePosition read again; drawSeqNo finds a free number for a new position, and nextMillisecond
 * gives the end of a position's millisecond. The state and the map are statics inside functions,
 * shared by all callers and not locked here, so an entry point first makes a PRSD5Entry and goes
 * on only when it is alone.
 */
#include "PRSD5State.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "StatusInternal.h"
#include "Trace.h"

namespace {

constexpr const char* kPrefix = "ORVSEQ";
constexpr std::size_t kPrefixLength = 6;
constexpr std::size_t kDigits = 8;

// One number of a time text after optional white space. Signs are refused
// (no field is negative) and so are values that could not be a field, which
// also keeps the reading from overflowing.
bool readField(const char*& p, unsigned* value)
{
    while (std::isspace(static_cast<unsigned char>(*p)) != 0)
        ++p;
    if (std::isdigit(static_cast<unsigned char>(*p)) == 0)
        return false;
    unsigned v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)) != 0; ++p) {
        // Tested before the next digit is taken in, so the value ends at 999999 at most.
        if (v > 99999)
            return false;
        v = v * 10 + static_cast<unsigned>(*p - '0');
    }
    *value = v;
    return true;
}

// Moves on only when the character fits. At the end of the text the NUL does not fit, so p cannot
// run past it.
bool literal(const char*& p, char c)
{
    if (*p != c)
        return false;
    ++p;
    return true;
}

} // namespace

PRSD5State& prsd5State()
{
    static PRSD5State state;
    return state;
}

std::map<std::uint32_t, seqNoItem>& getSeqNoMap()
{
    static std::map<std::uint32_t, seqNoItem> cache = [] {
        Trace::getInstance()->write("constructed seqNoMap");
        return std::map<std::uint32_t, seqNoItem>();
    }();
    return cache;
}

// fetch_add gives the count before this entry, so only the first one sees 0. A refused entry is
// counted as well, and its destructor takes it off again.
PRSD5Entry::PRSD5Entry() : alone_(prsd5State().inPRSD5.fetch_add(1) == 0)
{
}

PRSD5Entry::~PRSD5Entry()
{
    prsd5State().inPRSD5.fetch_sub(1);
}

std::string positionName(std::uint32_t seqNo)
{
    char name[16];
    std::snprintf(name, sizeof name, "ORVSEQ%08X", static_cast<unsigned>(seqNo));
    return name;
}

bool positionNumber(const std::string& name, std::uint32_t* seqNo)
{
    if (name.size() != kPrefixLength + kDigits || name.compare(0, kPrefixLength, kPrefix) != 0)
        return false;
    for (std::size_t i = kPrefixLength; i < name.size(); ++i)
        if (std::isxdigit(static_cast<unsigned char>(name[i])) == 0)
            return false;
    *seqNo = static_cast<std::uint32_t>(std::strtoul(name.c_str() + kPrefixLength, nullptr, 16));
    return true;
}

// Takes what is there: parts that are missing or unreadable stay empty or 0, and no error is
// reported.
seqNoItem parsePosition(std::uint32_t seqNo, const std::string& value)
{
    seqNoItem item{};
    item.seqNo = seqNo;
    const std::size_t first = value.find('/');
    copyText(item.pcl, sizeof item.pcl, value.substr(0, first).c_str());
    if (first == std::string::npos)
        return item;
    const std::size_t second = value.find('/', first + 1);
    // Without a second slash the length becomes very large, and substr then takes the rest of the
    // text.
    copyText(item.tml, sizeof item.tml, value.substr(first + 1, second - first - 1).c_str());
    if (second == std::string::npos)
        return item;
    const std::string expiry = value.substr(second + 1);
    // The largest 64-bit number has 20 digits. A 20-digit text can still be too large, which errno
    // shows below; the expiry then stays 0.
    bool digits = !expiry.empty() && expiry.size() <= 20;
    for (char c : expiry)
        digits = digits && std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (digits) {
        errno = 0;
        const unsigned long long expire = std::strtoull(expiry.c_str(), nullptr, 10);
        if (errno == 0)
            item.expire = expire;
    }
    return item;
}

std::string positionValue(const seqNoItem& item)
{
    return std::string(item.pcl) + "/" + item.tml + "/" + std::to_string(static_cast<unsigned long long>(item.expire));
}

bool drawSeqNo(PRSD5State& state, const std::map<std::uint32_t, seqNoItem>& cache, std::uint32_t* seqNo)
{
    // The instance's numbers end below the complement of the mask. Sums are
    // taken in 64 bits so that a number near the top cannot wrap round to a
    // small one unnoticed, and the restart after a wrap is checked like any
    // other candidate.
    const std::uint64_t limit = static_cast<std::uint32_t>(~state.instanceMask);
    // With ID 2 and mask 0xF the limit is 0xFFFFFFF0. After 0xFFFFFFE2 the candidate is
    // 0xFFFFFFF2, which is past it, so the search restarts at 0x12.
    std::uint64_t candidate = std::uint64_t{state.maxSeqNo} + state.instanceInc;
    int wraps = 0;
    for (;;) {
        if (candidate >= limit) {
            Trace::getInstance()->write("Max sequence number wrapped: maxSeqNo:%08x", static_cast<unsigned>(candidate));
            // Reaching the limit a second time means that every number from the start up was in
            // the cache.
            if (++wraps == 2) {
                Trace::getInstance()->write("error: no free sequence numbers.");
                return false;
            }
            candidate = std::uint64_t{state.instanceID} + state.instanceInc;
            continue;
        }
        state.maxSeqNo = static_cast<std::uint32_t>(candidate);
        if (cache.count(state.maxSeqNo) == 0)
            break;
        candidate += state.instanceInc;
    }
    *seqNo = state.maxSeqNo;
    return true;
}

bool nextMillisecond(const char* tml, std::string* tml2)
{
    TimestampFields t{};
    const char* p = tml;
    if (!(readField(p, &t.year) && literal(p, '-') && readField(p, &t.month) && literal(p, '-') &&
          readField(p, &t.day) && readField(p, &t.hour) && literal(p, ':') && readField(p, &t.minute) &&
          literal(p, ':') && readField(p, &t.second) && literal(p, '.') && readField(p, &t.millisecond))) {
        return false;
    }
    if (!validTimestamp(t) || !addMillisecond(t))
        return false;
    char text[32];
    // Fixed widths with leading zeros make the order of the texts the order of the times, on which
    // strge and strlt in pageMatch depend.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    *tml2 = text;
    return true;
}
