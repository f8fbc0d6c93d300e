/*
 * Classifies one server statement, then turns the data of that same statement into records, single
 * values, name/value pairs or failure details. parse has to run first: it keeps the caller's
 * pointer, and the readers scan from the start of that text again, so they can be called
 * repeatedly and in any order. Record lists go through parseList, which hands clause after clause
 * to a step from recordsteps; single values come from firstValue. parseErrorResponse searches for
 * labels and message ids instead of walking clauses.
 */
#include "ResponseParser.h"

#include <climits>
#include <cstring>

#include "Base64.h"
#include "ClauseWalker.h"
#include "RecordSteps.h"
#include "ResponseText.h"
#include "ResponseValues.h"
#include "Utils.h"
#include "zuldStatus.h"

using responsetext::isWordAt;
using responsevalues::Value;

namespace {

template <class Record>
using RecordStep = bool (*)(const char*, ClauseEnd, Record*);

// The next clause is searched from the start of the one just parsed; each
// step finds its clause's end while it reads the values. A clause that does
// not count leaves its record to the next clause.
template <class Record>
long parseList(const char* data, Record* records, long max, RecordStep<Record> step, const char* clauseWord = "text")
{
    if (data == nullptr || records == nullptr)
        return 0;
    ClauseWalker clauses(clauseWord);
    long filled = 0;
    const char* from = data;
    while (filled < max) {
        ClauseEnd end(nullptr);
        const char* start = clauses.next(from, &end);
        if (start == nullptr)
            break;
        // A refused clause does not end the list: with clauses A, B and C and B refused, C fills
        // records[1] and the answer is 2.
        if (step(start, end, &records[filled]))
            ++filled;
        from = start;
    }
    return filled;
}

// With a max of 1 the walk still passes over refused clauses, so the record comes from the first
// accepted clause, which need not be the first in the text.
template <class Record>
int parseOne(const char* data, Record* record, RecordStep<Record> step)
{
    return parseList(data, record, 1, step) == 1 ? 1 : 0;
}

// The first value of the first text clause.
bool firstValue(const char* data, Value* v)
{
    const char* start = responsetext::findText(data, nullptr);
    if (start == nullptr)
        return false;
    const char* close = nullptr;
    const char* begin = responsetext::getData(start, &close);
    if (begin == nullptr)
        return false;
    *v = Value{begin, close};
    return true;
}

// The label is matched as a plain substring at its first occurrence. A missing label and a real 0
// give the same answer.
long long numberAfter(const char* text, const char* label, int base)
{
    const char* at = std::strstr(text, label);
    if (at == nullptr)
        return 0;
    return responsevalues::readNumber(at + std::strlen(label), nullptr, base);
}

// Base 0 lets the prefix decide: "0x1f" gives 31, "017" gives 15. Numbers beyond int are held at
// its limits, since a plain cast would give unrelated values.
int intAfter(const char* text, const char* label, int base = 0)
{
    const long long n = numberAfter(text, label, base);
    if (n < INT_MIN)
        return INT_MIN;
    if (n > INT_MAX)
        return INT_MAX;
    return static_cast<int>(n);
}

unsigned bigEndian32(const unsigned char* p)
{
    // Each byte is widened to unsigned first; as an int, a leading byte of 0x80 or more would be
    // shifted into the sign bit. The bytes 00 00 01 02 give 258.
    return (static_cast<unsigned>(p[0]) << 24) | (static_cast<unsigned>(p[1]) << 16) |
           (static_cast<unsigned>(p[2]) << 8) | static_cast<unsigned>(p[3]);
}

// A drive failure without an error number of its own gets the one its
// message id stands for.
int driveErrorFromMessageId(const char* text)
{
    static const struct {
        const char* id;
        int error;
    } ids[] = {
        {"VRZ3004", 8}, {"VRZ3006", 5}, {"VRZ3008", 22}, {"VRZ3102", 22}, {"VRZ3201", 22}, {"VRZ3301", 22},
    };
    for (const auto& id : ids) {
        if (std::strstr(text, id.id) != nullptr)
            return id.error;
    }
    return 0;
}

// "welcome" and "unwelcome" must be followed by white space, not merely by
// a non-word character: "welcome;" is no greeting.
bool wordThenBlank(const char* p, const char* word)
{
    const std::size_t len = std::strlen(word);
    return std::strncmp(p, word, len) == 0 && Utils::isBlank(p[len]);
}

} // namespace

int ResponseParser::parse(const char* text)
{
    // Reset before any test, so a statement that fails to parse does not show the kind of the one
    // before it. taskId changes only when task reads a complete clause.
    status = responsetype::TYPE_UNRECOGNISED;
    data = text;
    taskClause = false;
    if (text == nullptr)
        return 0;
    const char* p = Utils::skipBlanks(text);
    // Once "response" has matched, the greetings are not tried. An "unacceptable" answer returns 1
    // although status stays TYPE_UNRECOGNISED, so the return value and getType have to be read
    // together.
    if (wordThenBlank(p, "response"))
        return response(p + std::strlen("response")) ? 1 : 0;
    if (welcome(p)) {
        status = responsetype::TYPE_WELCOME;
        return 1;
    }
    if (unwelcome(p)) {
        status = responsetype::TYPE_UNWELCOME;
        return 1;
    }
    return 0;
}

bool ResponseParser::response(const char* p)
{
    // A missing or malformed clause changes no member, and "unacceptable" is then tried from the
    // same p. With a good clause but an unknown result word, the answer is false and the task id
    // is already replaced.
    const char* after = task(p);
    if (after != nullptr)
        return type(after);
    return unacceptable(p);
}

const char* ResponseParser::task(const char* p)
{
    p = Utils::skipBlanks(p);
    if (std::strncmp(p, "task", 4) != 0)
        return nullptr;
    // No word-end test is needed, because the bracket check does that work: "tasks[" fails on its
    // "s".
    p = Utils::skipBlanks(p + 4);
    if (*p != '[')
        return nullptr;
    p = Utils::skipBlanks(p + 1);
    const char quote = *p;
    if (quote != '"' && quote != '\'')
        return nullptr;
    const char* idStart = p + 1;
    const char* idEnd = std::strchr(idStart, quote);
    if (idEnd == nullptr)
        return nullptr;
    p = Utils::skipBlanks(idEnd + 1);
    if (*p != ']')
        return nullptr;
    // Members change only after the closing bracket has been seen. For task["12"] success, the id
    // is 12 and the returned pointer stands on the blank before the result word.
    taskId.assign(idStart, idEnd);
    taskClause = true;
    return p + 1;
}

bool ResponseParser::type(const char* p)
{
    static const struct {
        const char* word;
        int status;
    } results[] = {
        {"error", responsetype::TYPE_ERROR},
        {"success", responsetype::TYPE_SUCCESS},
        {"cancelled", responsetype::TYPE_CANCELLED},
        {"accepted", responsetype::TYPE_ACCEPTED},
    };
    p = Utils::skipBlanks(p);
    for (const auto& result : results) {
        if (isWordAt(p, result.word)) {
            status = result.status;
            return true;
        }
    }
    return false;
}

bool ResponseParser::unacceptable(const char* p)
{
    return isWordAt(Utils::skipBlanks(p), "unacceptable");
}

bool ResponseParser::welcome(const char* p)
{
    return wordThenBlank(p, "welcome");
}

bool ResponseParser::unwelcome(const char* p)
{
    return wordThenBlank(p, "unwelcome");
}

long ResponseParser::parseCartridgeResponse(zuldCartridge* records, long max) const
{
    // The record type is deduced from the array and from the step, so pairing a step with another
    // record's array does not compile. The list readers below rely on this too.
    return parseList(data, records, max, recordsteps::parseCartridgeData);
}

long ResponseParser::parseCartridgeGroupResponse(zuldCartridgeGroup* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseCartridgeGroupData);
}

long ResponseParser::parseSlotGroupResponse(zuldSlotGroup* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseSlotGroupData);
}

long ResponseParser::parseSlotResponse(zuldSlot* records, long max) const
{
    // Slot data is taken from "attrlist" clauses, while the other list readers walk the default
    // "text" clauses.
    return parseList(data, records, max, recordsteps::parseSlotData, "attrlist");
}

long ResponseParser::parseDriveResponse(zuldDrive* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseDriveData);
}

long ResponseParser::parseDMDriveResponse(zuldDMDrive* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseDMDriveData);
}

long ResponseParser::parseDriveManagerResponse(zuldDriveManager* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseDMData);
}

long ResponseParser::parseLibraryResponse(zuldLibrary* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseLibraryData);
}

long ResponseParser::parseVolumeResponse(zuldVolume* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseVolumeData);
}

long ResponseParser::parseAttributeResponse(zuldAttributeFromCartridges* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseAttributeData);
}

long ResponseParser::parseAttributeResponseDrive(zuldAttributeFromDrives* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseAttributeDataDrive);
}

long ResponseParser::parseTaskResponse(zuldTask* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseTaskData);
}

long ResponseParser::parseMountResponse(zuldMount* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseMountData);
}

long ResponseParser::parseApplicationResponse(zuldApplication* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseApplicationData);
}

long ResponseParser::parseAiResponse(zuldAi* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseAiData);
}

long ResponseParser::parseCGAResponse(zuldCGA* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseCGAData);
}

long ResponseParser::parseDGAResponse(zuldDGA* records, long max) const
{
    return parseList(data, records, max, recordsteps::parseDGAData);
}

long ResponseParser::parsePRSD5Response(zuldPRSD5* records, long max) const
{
    return parseList(data, records, max, recordsteps::parsePRSD5Data);
}

int ResponseParser::parseDCAResponse(zuldDCA* dca) const
{
    return parseOne(data, dca, recordsteps::parseDCAData);
}

int ResponseParser::parseMountStatsResponse(zuldStatsMount* stats) const
{
    return parseOne(data, stats, recordsteps::parseMountStatsData);
}

int ResponseParser::parseUnmountStatsResponse(zuldStatsUnmount* stats) const
{
    return parseOne(data, stats, recordsteps::parseUnmountStatsData);
}

int ResponseParser::parseAuditStatsResponse(zuldStatsAudit* stats) const
{
    return parseOne(data, stats, recordsteps::parseAuditStatsData);
}

int ResponseParser::parseEjectStatsResponse(zuldStatsEjectK48* stats) const
{
    return parseOne(data, stats, recordsteps::parseEjectStatsData);
}

long ResponseParser::parseNumberResponse() const
{
    Value v{};
    // 0 stands alike for missing data, a missing value, text without a leading number and a real
    // 0. The prefix picks the base, so "010" is read as 8.
    if (data == nullptr || !firstValue(data, &v))
        return 0;
    return responsevalues::basedLong(v);
}

int ResponseParser::parseSingleStringResponse(char* buffer, std::size_t* len) const
{
    if (data == nullptr)
        return ZULD_NOT_FOUND;
    if (buffer == nullptr || len == nullptr)
        return ZULD_INVALID_ARGUMENT;
    // The whole buffer is cleared first, so a statement without a value gives ZULD_OK, an empty
    // string and an unchanged *len.
    std::memset(buffer, 0, *len);
    Value v{};
    if (!firstValue(data, &v))
        return ZULD_OK;
    // A buffer of no bytes has no room even for the terminator.
    const std::size_t room = *len > 0 ? *len - 1 : 0;
    const std::size_t n = v.size() < room ? v.size() : room;
    std::memcpy(buffer, v.begin, n);
    if (*len > 0)
        buffer[*len - 1] = '\0';
    // With *len 8 and a value of 10 characters, room is 7: seven characters are copied and *len
    // becomes 10. That length excludes the terminator, so a second call needs at least 11 bytes.
    if (v.size() > room) {
        *len = v.size();
        return ZULD_VALUE_TRUNCATED;
    }
    return ZULD_OK;
}

int ResponseParser::parseNameValue(std::map<std::string, std::string>& values) const
{
    if (data == nullptr)
        return ZULD_NOT_FOUND;
    const char* end = nullptr;
    const char* p = responsetext::findAttrList(data, &end);
    if (p == nullptr)
        return ZULD_NOT_FOUND;
    for (;;) {
        const char* nameClose = nullptr;
        // Where a name is expected, anything but a complete quoted value ends the list normally:
        // for attrlist["a" "b"] the second round meets the closing bracket and answers ZULD_OK.
        const char* name = responsetext::getData(p, &nameClose);
        if (name == nullptr)
            return ZULD_OK;
        p = nameClose + 1;
        const char* valueClose = nullptr;
        // A list without its closing bracket has no end, so its first name already counts as
        // having no value.
        const char* value = (end == nullptr || p >= end) ? nullptr : responsetext::getData(p, &valueClose);
        // Only the sequence-number requests read pairs, so a broken list is
        // their failure status.
        if (value == nullptr)
            return ZULD_PRSD5_BUSY;
        // A repeated name keeps its last value. The map is not cleared here, so earlier entries
        // and pairs read before a failure remain.
        values[std::string(name, nameClose)] = std::string(value, valueClose);
        p = valueClose + 1;
        if (end == nullptr || p >= end)
            return ZULD_OK;
    }
}

int ResponseParser::parsePrivateTCEDResponse(pt_tced_page* page) const
{
    if (data == nullptr)
        return ZULD_NOT_FOUND;
    if (page == nullptr)
        return ZULD_INVALID_ARGUMENT;
    lm_private_pt_tced block;
    // Without a value the block stays zero, and the page then holds three zeros with ZULD_OK as
    // the answer.
    std::memset(&block, 0, sizeof block);
    Value v{};
    if (firstValue(data, &v)) {
        base64::base64Decode(v.begin, v.size(), reinterpret_cast<unsigned char*>(&block), sizeof block);
    }
    page->remaining_capacity = bigEndian32(block.remaining_capacity);
    page->maximum_capacity = bigEndian32(block.maximum_capacity);
    page->datasize = page->maximum_capacity - page->remaining_capacity;
    return ZULD_OK;
}

int ResponseParser::parseErrorResponse(zuldFailure* f) const
{
    if (data == nullptr)
        return ZULD_NOT_FOUND;
    if (f == nullptr)
        return ZULD_INVALID_ARGUMENT;
    // Without this word f is left as the caller passed it, still with ZULD_OK, so a caller must
    // preset fi to tell this case from a decoded failure.
    if (std::strstr(data, "loctext") == nullptr)
        return ZULD_OK;
    unsigned char* const u = reinterpret_cast<unsigned char*>(&f->u);
    // The first match wins, so the order matters: a text with both this label and a VRZ3 id is
    // filed as ZULD_FI_7244.
    if (const char* at = std::strstr(data, "7244 sense")) {
        f->fi = ZULD_FI_7244;
        std::memset(u, 0, sizeof f->u.e7244.sd);
        responsetext::getErrorInfo(at, u, sizeof f->u.e7244.sd);
    } else if (std::strstr(data, "6261 cc =") != nullptr) {
        f->fi = ZULD_FI_6261;
        std::memset(u, 0, sizeof f->u);
        // Base 16 takes the number with or without "0x". For 1234 the byte 0x12 becomes cc 18 and
        // the low byte 0x34 becomes era 52; higher bits are dropped.
        const unsigned long long v = static_cast<unsigned long long>(numberAfter(data, "6261 cc =", 16));
        f->u.e6261.cc = static_cast<int>((v >> 8) & 0xffu);
        f->u.e6261.era = static_cast<int>(v & 0xffu);
        f->u.e6261.error = intAfter(data, "errno =");
    } else if (const char* at = std::strstr(data, "VRZ3")) {
        f->fi = ZULD_FI_DRIVE;
        std::memset(u, 0, sizeof f->u);
        f->u.d.error = intAfter(at, "errno =");
        f->u.d.sensekey = intAfter(at, "key =");
        // The blank and equals sign keep this label from matching "ascq =", where a "q" follows.
        f->u.d.asc = intAfter(at, "asc =");
        f->u.d.ascq = intAfter(at, "ascq =");
        const char* sense = std::strstr(at, "SCSI Sense");
        if (sense == nullptr)
            sense = std::strstr(at, "sense");
        if (sense != nullptr) {
            responsetext::getErrorInfo(sense, reinterpret_cast<unsigned char*>(&f->u.d.s), sizeof f->u.d.s);
        }
        if (f->u.d.error == 0)
            f->u.d.error = driveErrorFromMessageId(data);
    } else if (std::strstr(data, "VRZ10") != nullptr) {
        f->fi = ZULD_FI_MOUNT;
    } else if (std::strstr(data, "VRZ11") != nullptr) {
        f->fi = ZULD_FI_UNMOUNT;
    } else if (const char* at = std::strstr(data, "errno(")) {
        const char* digits = at + std::strlen("errno(");
        // Without a digit after the parenthesis nothing is stored. Base 10 is given so that
        // "errno(013)" is 13, not octal 11.
        if (*digits >= '0' && *digits <= '9') {
            f->fi = ZULD_FI_SYSTEM;
            f->u.syserror.rc = intAfter(at, "errno(", 10);
        }
    } else {
        f->fi = ZULD_FI_UNKNOWN;
    }
    return ZULD_OK;
}
