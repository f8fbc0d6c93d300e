// Feeds arbitrary server answers to the statement parser and to every
// data-level parser, with small record arrays and buffers sized exactly, so
// that any read or write outside them is caught by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "Base64.h"
#include "ClauseWalker.h"
#include "RecordSteps.h"
#include "ResponseParser.h"
#include "ResponseText.h"

namespace {

// Kept small so that an answer with four or more usable clauses already drives a list parser to
// its limit.
constexpr long RECORDS = 3;

// Each array is a heap block of its own with exactly RECORDS elements, so touching a fourth record
// leaves the allocation. Plain records are not initialized here, which is why checkList clears its
// arrays before comparing them.
template <class Record>
std::unique_ptr<Record[]> records()
{
    return std::unique_ptr<Record[]>(new Record[RECORDS]);
}

// Each temporary array lives until the end of its statement, so it outlasts the call it is passed
// to. The results are dropped, since only the memory accesses matter here.
void parseEveryList(const ResponseParser& p)
{
    p.parseCartridgeResponse(records<zuldCartridge>().get(), RECORDS);
    p.parseCartridgeGroupResponse(records<zuldCartridgeGroup>().get(), RECORDS);
    p.parseSlotGroupResponse(records<zuldSlotGroup>().get(), RECORDS);
    p.parseSlotResponse(records<zuldSlot>().get(), RECORDS);
    p.parseDriveResponse(records<zuldDrive>().get(), RECORDS);
    p.parseDMDriveResponse(records<zuldDMDrive>().get(), RECORDS);
    p.parseDriveManagerResponse(records<zuldDriveManager>().get(), RECORDS);
    p.parseLibraryResponse(records<zuldLibrary>().get(), RECORDS);
    p.parseVolumeResponse(records<zuldVolume>().get(), RECORDS);
    p.parseAttributeResponse(records<zuldAttributeFromCartridges>().get(), RECORDS);
    p.parseAttributeResponseDrive(records<zuldAttributeFromDrives>().get(), RECORDS);
    p.parseTaskResponse(records<zuldTask>().get(), RECORDS);
    p.parseMountResponse(records<zuldMount>().get(), RECORDS);
    p.parseApplicationResponse(records<zuldApplication>().get(), RECORDS);
    p.parseAiResponse(records<zuldAi>().get(), RECORDS);
    p.parseCGAResponse(records<zuldCGA>().get(), RECORDS);
    p.parseDGAResponse(records<zuldDGA>().get(), RECORDS);
    p.parsePRSD5Response(records<zuldPRSD5>().get(), RECORDS);
}

void parseEverySingle(const ResponseParser& p)
{
    p.parseDCAResponse(records<zuldDCA>().get());
    p.parseMountStatsResponse(records<zuldStatsMount>().get());
    p.parseUnmountStatsResponse(records<zuldStatsUnmount>().get());
    p.parseAuditStatsResponse(records<zuldStatsAudit>().get());
    p.parseEjectStatsResponse(records<zuldStatsEjectK48>().get());
    p.parseNumberResponse();
    // len passes the room in, and each buffer has exactly that size. With size 0 the pointer is
    // not null, yet not one byte may be written through it.
    for (std::size_t size : {0, 1, 8, 64}) {
        std::unique_ptr<char[]> buffer(new char[size]);
        std::size_t len = size;
        p.parseSingleStringResponse(buffer.get(), &len);
    }
    std::map<std::string, std::string> values;
    p.parseNameValue(values);
    pt_tced_page page;
    p.parsePrivateTCEDResponse(&page);
    std::unique_ptr<zuldFailure> failure(new zuldFailure());
    p.parseErrorResponse(failure.get());
}

// The walker of the record lists must find the very clause ends that the
// plain search finds.
void checkClauseWalk(const char* text, const char* word)
{
    // One walker serves the whole text and may carry what it learned from clause to clause, while
    // the plain search starts afresh each time. The loop therefore tests the walker's state as
    // well as its first result.
    ClauseWalker walker(word);
    const bool attr = std::strcmp(word, "attrlist") == 0;
    for (const char* from = text;;) {
        const char* end = nullptr;
        const char* walkedEnd = nullptr;
        const char* start = attr ? responsetext::findAttrList(from, &end) : responsetext::findText(from, &end);
        const char* walked = walker.next(from, &walkedEnd);
        // Positions are compared, not contents: both must point to the same characters of the same
        // text. When nothing is found, the end pointers must agree too. The trap makes the fuzzer
        // keep the input.
        if (walked != start || walkedEnd != end)
            __builtin_trap();
        if (start == nullptr)
            return;
        // Going on from the start of the clause, not from its end, also tries the word where it
        // occurs inside the clause's own text.
        from = start;
    }
}

// The lists find each clause end while they read its values; they must
// fill the very records that the steps fill when given the searched ends.
template <class Record>
void checkList(const ResponseParser& p, long (ResponseParser::*list)(Record*, long) const,
               bool (*step)(const char*, ClauseEnd, Record*), bool attr = false)
{
    const std::size_t bytes = sizeof(Record) * RECORDS;
    auto listed = records<Record>();
    auto expected = records<Record>();
    // The records are compared byte by byte, so padding and fields that no parser sets must begin
    // equal.
    std::memset(static_cast<void*>(listed.get()), 0, bytes);
    std::memset(static_cast<void*>(expected.get()), 0, bytes);
    const long n = (p.*list)(listed.get(), RECORDS);
    long filled = 0;
    for (const char* from = p.getResponseData(); filled < RECORDS;) {
        const char* end = nullptr;
        const char* start = attr ? responsetext::findAttrList(from, &end) : responsetext::findText(from, &end);
        if (start == nullptr)
            break;
        // A clause that the step rejects uses up no record. If the first and third of three
        // clauses are accepted, filled ends at 2 and the third clause is in expected[1].
        if (step(start, end, &expected[filled]))
            ++filled;
        from = start;
    }
    // All three records are compared, not just the n filled ones, so a stray write behind the last
    // filled record shows up as well.
    if (n != filled || std::memcmp(listed.get(), expected.get(), bytes) != 0)
        __builtin_trap();
}

void checkLists(const ResponseParser& p)
{
    checkList(p, &ResponseParser::parseCartridgeResponse, recordsteps::parseCartridgeData);
    // Slot values are searched for in attrlist clauses, the other four lists in text clauses.
    checkList(p, &ResponseParser::parseSlotResponse, recordsteps::parseSlotData, true);
    checkList(p, &ResponseParser::parseDriveResponse, recordsteps::parseDriveData);
    checkList(p, &ResponseParser::parseLibraryResponse, recordsteps::parseLibraryData);
    checkList(p, &ResponseParser::parseMountResponse, recordsteps::parseMountData);
}

void runFreeFunctions(const char* text, std::size_t size)
{
    // A small output buffer, so that longer input has to be stopped at its size.
    unsigned char bytes[24];
    base64::base64Decode(text, size, bytes, sizeof bytes);
    responsetext::getErrorInfo(text, bytes, sizeof bytes);
}

} // namespace

// The input has no terminator, so it is copied into a block of size + 1 bytes; a read past the
// added NUL then leaves the allocation. A zero byte within the input ends the text early for code
// that stops at a NUL, while base64Decode still gets the full size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    ResponseParser parser;
    parser.parse(text.get());
    parser.getType();
    parser.getTaskId();
    // The data parsers run whatever type the answer has, and all work on this one parsed answer
    // through a const reference.
    parseEveryList(parser);
    parseEverySingle(parser);
    runFreeFunctions(text.get(), size);
    checkLists(parser);
    checkClauseWalk(text.get(), "text");
    checkClauseWalk(text.get(), "attrlist");
    return 0;
}
