/*
 * Feeds literal or assembled response text to ResponseParser and checks what its typed readers
 * hand back: record arrays, single records, a number, a bounded string, name/value pairs and a
 * decoded page. A test calls parse first and then one or more readers, which leave the parsed text
 * in place, so several can run over one response. List readers report how many records they
 * filled, while the string, pair and page readers return a status code, where 1 is success.
 * Parsers that were never given text are tested too, since a reader must cope with having no data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ResponseParser.h"
#include "ResponseTestText.h"

using responsetest::clause;
using responsetest::success;

namespace {

// Builds the values of one clause, with pcl first and "x" as filler up to the requested count. The
// default of 17 is enough for a cartridge record; ShortClauseLeavesItsRecordToTheNext passes 8 to
// fall below the minimum.
std::vector<std::string> cartridge(const std::string& pcl, int values = 17)
{
    std::vector<std::string> v;
    v.push_back(pcl);
    for (int i = 1; i < values; ++i)
        v.push_back("x");
    return v;
}

// A clause with too few values must not use up an array element. Four clauses go in and three
// records come out, with B directly after A, so callers can rely on the first n elements being
// filled without gaps.
TEST(RecordListTest, ShortClauseLeavesItsRecordToTheNext)
{
    const std::string text = success(clause(cartridge("A")) + " " + clause(cartridge("SHORT", 8)) + " " +
                                     clause(cartridge("B")) + " " + clause(cartridge("C")));
    ResponseParser parser;
    parser.parse(text.c_str());
    zuldCartridge carts[4];
    ASSERT_EQ(parser.parseCartridgeResponse(carts, 4), 3);
    EXPECT_STREQ(carts[0].pcl, "A");
    EXPECT_STREQ(carts[1].pcl, "B");
    EXPECT_STREQ(carts[2].pcl, "C");
}

TEST(RecordListTest, StopsAtMaxRecords)
{
    const std::string text = success(clause(cartridge("A")) + clause(cartridge("B")) + clause(cartridge("C")));
    ResponseParser parser;
    parser.parse(text.c_str());
    zuldCartridge carts[3];
    // The third element is a sentinel: with a limit of 2 and three clauses available, a write past
    // the limit would overwrite the 'z'.
    std::memset(&carts[2], 'z', sizeof carts[2]);
    EXPECT_EQ(parser.parseCartridgeResponse(carts, 2), 2);
    EXPECT_EQ(carts[2].pcl[0], 'z');
    // Zero and negative limits, like a null array, give a count of 0 rather than an error code.
    EXPECT_EQ(parser.parseCartridgeResponse(carts, 0), 0);
    EXPECT_EQ(parser.parseCartridgeResponse(carts, -5), 0);
    EXPECT_EQ(parser.parseCartridgeResponse(nullptr, 3), 0);
}

TEST(RecordListTest, NoDataNoRecords)
{
    ResponseParser parser;
    zuldVolume vol;
    EXPECT_EQ(parser.parseVolumeResponse(&vol, 1), 0);
    parser.parse("response task[\"T\"] success;");
    EXPECT_EQ(parser.parseVolumeResponse(&vol, 1), 0);
}

TEST(RecordListTest, ClauseWordInsideLongerWordsOpensNothing)
{
    // "context[" ends in the letters of "text[", so a plain substring search would open a clause
    // there and take "a" as the first group name. The real clause has a space before its bracket,
    // which must still be accepted.
    const std::string text = success("context[\"a\" \"b\" \"c\"] text [\"CG\" \"1\" \"yes\"]");
    ResponseParser parser;
    parser.parse(text.c_str());
    zuldCartridgeGroup groups[2];
    ASSERT_EQ(parser.parseCartridgeGroupResponse(groups, 2), 1);
    EXPECT_STREQ(groups[0].name, "CG");
}

TEST(RecordListTest, SlotsComeInAttributeLists)
{
    const std::vector<std::string> slot = {"ID", "S1", "L", "LM", "B", "SG", "T", "C", "P", "9", "10", "0x01"};
    // The same values appear once in the default clause and twice as attrlist. Only the attrlist
    // clauses may count, hence 2 and not 3.
    const std::string text = success(clause(slot) + " " + clause(slot, "attrlist") + " " + clause(slot, "attrlist"));
    ResponseParser parser;
    parser.parse(text.c_str());
    zuldSlot slots[3];
    ASSERT_EQ(parser.parseSlotResponse(slots, 3), 2);
    EXPECT_STREQ(slots[1].slotName, "S1");
    EXPECT_EQ(slots[1].ei.b.full, 1u);
}

// Parses the response into three records of the kind, which it gives back;
// two of them must be filled.
template <class Record>
std::unique_ptr<Record[]> expectTwoFilled(const ResponseParser& parser,
                                          long (ResponseParser::*parse)(Record*, long) const, const char* kind)
{
    // One element more than there are clauses, so the count of 2 comes from running out of clauses
    // and not from reaching the limit.
    std::unique_ptr<Record[]> records(new Record[3]);
    // EXPECT_EQ is needed here because the ASSERT macros return without a value and so compile
    // only in functions returning void.
    EXPECT_EQ((parser.*parse)(records.get(), 3), 2) << kind;
    return records;
}

// Every list parser walks the same listing: each counts the clauses that
// carry enough values for its own record kind.
TEST(RecordListTest, EveryListParserFillsItsRecords)
{
    // 24 values satisfy the longest record kind listed below, and "1" reads both as text and as a
    // number. A new kind that needs more values requires a larger count here.
    std::vector<std::string> values(24, "1");
    values[0] = "NAME";
    const std::string text = success(clause(values) + " " + clause(values));
    ResponseParser parser;
    parser.parse(text.c_str());
    expectTwoFilled(parser, &ResponseParser::parseCartridgeGroupResponse, "cartridge group");
    expectTwoFilled(parser, &ResponseParser::parseSlotGroupResponse, "slot group");
    // The temporary array lives until the comparison has finished, so name stays valid while it is
    // read.
    EXPECT_STREQ(expectTwoFilled(parser, &ResponseParser::parseDriveResponse, "drive")[1].name, "NAME");
    expectTwoFilled(parser, &ResponseParser::parseDMDriveResponse, "drive manager drive");
    expectTwoFilled(parser, &ResponseParser::parseDriveManagerResponse, "drive manager");
    expectTwoFilled(parser, &ResponseParser::parseLibraryResponse, "library");
    expectTwoFilled(parser, &ResponseParser::parseVolumeResponse, "volume");
    expectTwoFilled(parser, &ResponseParser::parseAttributeResponse, "cartridge attribute");
    expectTwoFilled(parser, &ResponseParser::parseAttributeResponseDrive, "drive attribute");
    expectTwoFilled(parser, &ResponseParser::parseTaskResponse, "task");
    expectTwoFilled(parser, &ResponseParser::parseMountResponse, "mount");
    expectTwoFilled(parser, &ResponseParser::parseApplicationResponse, "application");
    expectTwoFilled(parser, &ResponseParser::parseAiResponse, "ai");
    expectTwoFilled(parser, &ResponseParser::parseCGAResponse, "cga");
    expectTwoFilled(parser, &ResponseParser::parseDGAResponse, "dga");
    expectTwoFilled(parser, &ResponseParser::parsePRSD5Response, "prsd5");
    expectTwoFilled(parser, &ResponseParser::parseCartridgeResponse, "cartridge");
}

TEST(SingleRecordTest, FirstClauseThatCountsFillsIt)
{
    std::vector<std::string> stats(11, "0");
    stats[0] = "0x2A";
    std::vector<std::string> later = stats;
    later[0] = "99";
    // Which clause counts depends on the record kind. The mount reader skips the one-value clause
    // and takes 0x2A, which is 42, from the second; the eject reader is satisfied by the first and
    // yields 1. The third clause, with 99, must not replace an earlier match.
    const std::string text = success(clause({"1"}) + " " + clause(stats) + " " + clause(later));
    ResponseParser parser;
    parser.parse(text.c_str());
    zuldStatsMount m;
    ASSERT_EQ(parser.parseMountStatsResponse(&m), 1);
    EXPECT_EQ(m.maxNumberDrivesMounted, 42);
    zuldStatsUnmount u;
    EXPECT_EQ(parser.parseUnmountStatsResponse(&u), 1);
    zuldStatsAudit a;
    EXPECT_EQ(parser.parseAuditStatsResponse(&a), 1);
    zuldStatsEjectK48 e;
    ASSERT_EQ(parser.parseEjectStatsResponse(&e), 1);
    EXPECT_EQ(e.numberOfEjects, 1);
    zuldDCA d;
    EXPECT_EQ(parser.parseDCAResponse(&d), 0);
    EXPECT_EQ(parser.parseDCAResponse(nullptr), 0);

    // Parsing again replaces the old response, so the eject reader that just succeeded now finds
    // nothing.
    parser.parse("response task[\"T\"] success;");
    EXPECT_EQ(parser.parseEjectStatsResponse(&e), 0);
}

// The prefix selects the base: "0x10" is 16 and "017" is octal, 8 + 7 = 15. Reading stops at the
// first character that is no digit, an overflowing value is clamped to the largest 64-bit long,
// and a missing clause gives 0, which callers can't tell from a real zero.
TEST(NumberResponseTest, FirstValueWithBasePrefix)
{
    struct Case {
        const char* text;
        long number;
    } cases[] = {{"response task[\"T\"] success text[\"0x10\" \"5\"];", 16},
                 {"response task[\"T\"] success text[\"017\"];", 15},
                 {"response task[\"T\"] success text[\"42 cartridges\"];", 42},
                 {"response task[\"T\"] success text[\"-3\"];", -3},
                 {"response task[\"T\"] success;", 0},
                 {"response task[\"T\"] success text[\"99999999999999999999999\"];", 9223372036854775807L}};
    for (const auto& c : cases) {
        ResponseParser parser;
        parser.parse(c.text);
        EXPECT_EQ(parser.parseNumberResponse(), c.number) << c.text;
    }
    ResponseParser empty;
    EXPECT_EQ(empty.parseNumberResponse(), 0);
}

struct StringCase {
    // Becomes part of the generated test's name, so it must be unique and limited to letters,
    // digits and underscores.
    const char* name; // of the test case
    const char* text; // nullptr: no data
    std::size_t size;
    int result;
    // On success the length stays at the buffer size, except that empty text gives 0. With result
    // 9 it becomes the full text length without the terminator: 20 characters into 8 bytes store 7
    // plus the terminator and report 20.
    std::size_t lenAfter;
    std::string buffer; // all size bytes
};

class SingleStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(SingleStringTest, BoundedCopy)
{
    const StringCase& c = GetParam();
    ResponseParser parser;
    if (c.text != nullptr)
        parser.parse(c.text);
    // Heap buffer of exactly size bytes, so a write outside it shows.
    std::unique_ptr<char[]> buffer(new char[c.size]);
    std::memset(buffer.get(), 'x', c.size);
    std::size_t len = c.size;
    EXPECT_EQ(parser.parseSingleStringResponse(buffer.get(), &len), c.result);
    EXPECT_EQ(len, c.lenAfter);
    EXPECT_EQ(std::string(buffer.get(), c.size), c.buffer);
}

// Expected buffers with embedded zeros pass an explicit length, because std::string would
// otherwise stop at the first zero byte. NothingParsed expects the 'x' fill and the length
// untouched, whereas NoTextClause succeeds and zeroes the buffer.
INSTANTIATE_TEST_SUITE_P(
    Strings, SingleStringTest,
    ::testing::Values(StringCase{"TooLongIsCut", "response task['T'] success text[\"abcdefghijklmnopqrst\"];", 8, 9, 20,
                                 std::string("abcdefg\0", 8)},
                      StringCase{"ExactlyFillsBuffer", "response task['T'] success text[\"abcdefg\"];", 8, 1, 8,
                                 std::string("abcdefg\0", 8)},
                      StringCase{"ShortIsPadded", "response task['T'] success text[\"abc\"];", 8, 1, 8,
                                 std::string("abc\0\0\0\0\0", 8)},
                      StringCase{"OneByteBuffer", "response task['T'] success text[\"abc\"];", 1, 9, 3,
                                 std::string("\0", 1)},
                      StringCase{"ZeroSizeBuffer", "response task['T'] success text[\"abc\"];", 0, 9, 3, ""},
                      StringCase{"EmptyText", "response task['T'] success text[\"\"];", 0, 1, 0, ""},
                      StringCase{"NoTextClause", "response task['T'] success;", 4, 1, 4, std::string("\0\0\0\0", 4)},
                      StringCase{"NothingParsed", nullptr, 4, 10, 4, "xxxx"}),
    [](const ::testing::TestParamInfo<StringCase>& info) { return std::string(info.param.name); });

TEST(SingleStringTest, NullBufferOrLength)
{
    ResponseParser parser;
    parser.parse("response task['T'] success text[\"abc\"];");
    // Exactly enough for "abc" and its terminator, so the result 13 can only come from the null
    // argument.
    std::size_t len = 4;
    char buffer[4];
    EXPECT_EQ(parser.parseSingleStringResponse(nullptr, &len), 13);
    EXPECT_EQ(parser.parseSingleStringResponse(buffer, nullptr), 13);
}

TEST(NameValueTest, PairsOfTheAttributeList)
{
    ResponseParser parser;
    // Both quote styles are mixed on purpose, and the repeated name "a" must end with its last
    // value, "4".
    parser.parse("response task['T'] success attrlist[\"a\" \"1\" 'b' '2 3' \"a\" \"4\"];");
    std::map<std::string, std::string> values;
    ASSERT_EQ(parser.parseNameValue(values), 1);
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"a", "4"}, {"b", "2 3"}}));

    // A name without a value gives 19, yet the pairs read before it remain in the map.
    parser.parse("response task['T'] success attrlist[\"a\" \"1\" \"orphan\"];");
    std::map<std::string, std::string> odd;
    EXPECT_EQ(parser.parseNameValue(odd), 19);
    EXPECT_EQ(odd["a"], "1");

    // Pairs in a text clause are not accepted; the result is the same 10 as for a parser without
    // data.
    parser.parse("response task['T'] success text[\"a\" \"1\"];");
    EXPECT_EQ(parser.parseNameValue(values), 10);
    ResponseParser empty;
    EXPECT_EQ(empty.parseNameValue(values), 10);
}

TEST(PrivateTCEDTest, CapacitiesAreBigEndianWords)
{
    std::vector<unsigned char> page(24, 0);
    page[8 + 2] = 0x01;  // remaining 0x00000100
    page[16 + 2] = 0x10; // maximum 0x00001000
    // This byte directly follows the remaining-capacity word, so reading that word too wide or one
    // byte late would change the result.
    page[12] = 0xFF;
    const std::string text = success(clause({responsetest::base64(page)}));
    ResponseParser parser;
    parser.parse(text.c_str());
    // Nonzero start values ensure that a field left unwritten fails the checks below.
    pt_tced_page tced = {1, 2, 3};
    ASSERT_EQ(parser.parsePrivateTCEDResponse(&tced), 1);
    EXPECT_EQ(tced.remaining_capacity, 0x100u);
    EXPECT_EQ(tced.maximum_capacity, 0x1000u);
    // Equals maximum minus remaining: 0x1000 - 0x100 = 0xF00.
    EXPECT_EQ(tced.datasize, 0xF00u);
    EXPECT_EQ(parser.parsePrivateTCEDResponse(nullptr), 13);
    ResponseParser empty;
    EXPECT_EQ(empty.parsePrivateTCEDResponse(&tced), 10);
}

} // namespace
