/*
 * Checks the parsers for match, order, report and range clauses on their own, without a catalogue.
 * Accepted match clauses are printed back by show and compared as text, while the other clauses
 * are compared field by field. Refused clauses must throw RequestError, and for match clauses the
 * error text must also give the expected reason.
 */
#include "MatchExpression.h"

#include "CatalogueSchema.h"

#include <gtest/gtest.h>

namespace catalogue {
namespace {

// A compact picture of a parsed term: calls as name(args), references as
// Kind.Attribute, strings in double quotes, words bare.
std::string show(const Expr& e)
{
    // A call is the only kind with operands, so it leaves the switch and is printed by the
    // recursion below; the other kinds return at once.
    switch (e.kind) {
    case Expr::Kind::String:
        // Quotes inside the text are not escaped again, so the parsed value a"b prints as "a"b".
        return "\"" + e.text + "\"";
    case Expr::Kind::Word:
        return e.text;
    case Expr::Kind::Ref:
        // The object name comes from the schema and not from the clause, which is how the cases
        // see that drive became Drive and LM became Library.
        return std::string(typeSpec(e.type).name) + "." + e.text;
    case Expr::Kind::Call:
        break;
    }
    // Operands are joined by one blank however the clause was spaced, so clauses written with and
    // without blanks can print alike.
    std::string out = e.text + "(";
    for (std::size_t i = 0; i < e.args.size(); ++i)
        out += (i > 0 ? " " : "") + show(e.args[i]);
    return out + ")";
}

// The parsed text is what show prints, with names in the schema's spelling, and not a clause that
// could be parsed again.
struct MatchCase {
    const char* name; // of the test case
    const char* clause;
    const char* parsed;
};

// Adds nothing to the base; it only ties the parameter type to a suite name.
class MatchParses : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchParses, AsTheClientsWriteIt)
{
    EXPECT_EQ(show(parseMatch(GetParam().clause)), GetParam().parsed);
}

// The match clauses of the client API, the emulator and the agent, with
// their spellings of object and attribute names.
INSTANTIATE_TEST_SUITE_P(
    Clauses, MatchParses,
    ::testing::Values(
        MatchCase{"Streq", R"(streq(Volume."VolumeName" "VOL001"))", R"(streq(Volume.VolumeName "VOL001"))"},
        MatchCase{"Regex", R"(regex("^ABC" Cartridge."CartridgePCL"))", R"(regex("^ABC" Cartridge.CartridgePCL))"},
        MatchCase{"LowerCaseNames", R"(regex("DRV" drive."drivename"))", R"(regex("DRV" Drive.DriveName))"},
        MatchCase{
            "NestedWithoutBlanks",
            R"(and(or(streq(SlotGroup."Direction" "out")streq(SlotGroup."Direction" "both"))streq(SlotGroup."LibraryName" "L1")))",
            R"(and(or(streq(SlotGroup.Direction "out") streq(SlotGroup.Direction "both")) streq(SlotGroup.LibraryName "L1")))"},
        MatchCase{"AiAlias", R"(and(or(regex("^ai(:[0-9].*)?$" AI."AIName" )) streq(AI."ApplicationName" "app")))",
                  R"(and(or(regex("^ai(:[0-9].*)?$" Ai.AiName)) streq(Ai.ApplicationName "app")))"},
        MatchCase{
            "TaskCartridgeView",
            R"(and(streq(Cartridge."CartridgePCL" "P1")streq(TaskCartridge."CartridgeId" Cartridge."CartridgeId")))",
            R"(and(streq(Cartridge.CartridgePCL "P1") streq(Task.CartridgeId Cartridge.CartridgeId)))"},
        MatchCase{"LibraryManagerView", R"(strne(LM."LMStateSoft" "absent"))",
                  R"(strne(Library.LMStateSoft "absent"))"},
        MatchCase{"TwoConditionsAreAnAnd", R"(streq(DM."DMhost" "h") streq(DM."Handle" "x"))",
                  R"(and(streq(DriveManager.DMHost "h") streq(DriveManager.Handle "x")))"},
        MatchCase{"NumberedAttribute", R"(isattr(CartridgeGroup."ORVSEQ00000105"))",
                  R"(isattr(CartridgeGroup.ORVSEQ00000105))"},
        MatchCase{"SingleQuotedString", R"(streq(Task."TaskId" 'single "quoted"'))",
                  R"(streq(Task.TaskId "single "quoted""))"},
        MatchCase{"EscapedQuote", R"(streq(Volume."VolumeName" "a\"b"))", R"(streq(Volume.VolumeName "a"b"))"},
        MatchCase{"Strgt", R"(strgt(Cartridge."CartridgeTimeMovedLast" "2024"))",
                  R"(strgt(Cartridge.CartridgeTimeMovedLast "2024"))"}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// The reason need only occur somewhere in the error text, so the words around it are free to
// change.
struct BadCase {
    const char* name; // of the test case
    const char* clause;
    const char* reason; // part of the error text
};

class MatchRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(MatchRefuses, WithAReason)
{
    try {
        // A clause that is accepted runs on to FAIL, which ends the test. An exception of another
        // type is not caught here and fails the test as well.
        parseMatch(GetParam().clause);
        FAIL() << "parsed " << GetParam().clause;
    } catch (const RequestError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
    }
}

// Most cases are one step away from a valid clause. In UnterminatedString the closing parenthesis
// is swallowed by the open string, so the string is reported and not the parenthesis. BadRegex
// shows that a pattern is compiled while parsing, so a bad one is refused before any object is
// looked at. In TrailingCharacters the condition is already complete and the rest must still be
// refused.
INSTANTIATE_TEST_SUITE_P(
    Clauses, MatchRefuses,
    ::testing::Values(
        BadCase{"OneOperand", R"(streq(Volume."VolumeName"))", "takes 2 operands"},
        BadCase{"MissingParenthesis", R"(streq(Volume."VolumeName" "x")", "missing \")\""},
        BadCase{"UnterminatedString", R"(streq(Volume."VolumeName" "x))", "unterminated string"},
        BadCase{"UnknownObject", R"(streq(Tape."Name" "x"))", "unknown object Tape"},
        BadCase{"UnknownFunction", R"(likeness(Volume."VolumeName" "x"))", "unknown function"},
        BadCase{"UnquotedPattern", R"(regex(Volume."VolumeName" Volume."VolumeName"))", "quoted pattern"},
        BadCase{"BadRegex", R"(regex("(" Volume."VolumeName"))", "bad regular expression"},
        BadCase{"ConditionAsOperand", R"(streq(streq(Volume."VolumeName" "x") "y"))", "references and strings"},
        BadCase{"NoCondition", R"(Volume."VolumeName")", "condition expected"},
        BadCase{"NoAttributeName", R"(streq(Volume. ))", "attribute name expected"},
        BadCase{"TrailingCharacters", R"(streq(Volume."VolumeName" "x") ; drop)", "unexpected character ';'"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(MatchLimits, DeepNestingIsRefusedBeforeTheStackGrows)
{
    // 10000 calls are opened and none is closed. A parser that went down one level for each
    // without a limit could overflow the stack, which would end the whole test program instead of
    // failing one test.
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "and(";
    EXPECT_THROW(parseMatch(deep), RequestError);
}

TEST(MatchLimits, LongPatternsAndClausesAreRefused)
{
    // One character over the bound, in a clause that is otherwise well formed, so the length is
    // the only reason to refuse it.
    std::string pattern(maxPatternLength + 1, 'a');
    EXPECT_THROW(parseMatch("regex(\"" + pattern + "\" Volume.\"VolumeName\")"), RequestError);
    // The clause bound is checked on parseTerms itself, again with one character too many.
    EXPECT_THROW(parseTerms(std::string(maxClauseLength + 1, 'a')), RequestError);
}

TEST(OrderClause, KeysInSequence)
{
    // The two keys stand side by side without a blank. The first half of each function name gives
    // numeric and the second half descending, so strlohi is false and false, numhilo true and
    // true.
    auto keys = parseOrder(R"(strlohi(Cartridge."CartridgeTimeMovedLast")numhilo(Cartridge."CartridgePCL"))");
    // Must stop the test on failure, because the lines below index into the list.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].ref.text, "CartridgeTimeMovedLast");
    EXPECT_FALSE(keys[0].numeric);
    EXPECT_FALSE(keys[0].descending);
    EXPECT_TRUE(keys[1].numeric);
    EXPECT_TRUE(keys[1].descending);
    // A condition that is valid in a match clause is no order key.
    EXPECT_THROW(parseOrder(R"(streq(Cartridge."CartridgePCL" "x"))"), RequestError);
}

TEST(ReportClause, ReferencesAndWholeObjects)
{
    // A bare object name such as Slot asks for the whole object and is kept as an item with an
    // empty attribute.
    auto items = parseReport(R"(Volume."VolumeName" Cartridge."CartridgePCL" Slot)");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].type, Cartridge);
    EXPECT_EQ(items[1].attribute, "CartridgePCL");
    EXPECT_EQ(items[2].type, Slot);
    EXPECT_TRUE(items[2].attribute.empty());
    EXPECT_THROW(parseReport("Tape"), RequestError);
    // A blank report is an error and not an empty list of items.
    EXPECT_THROW(parseReport(" "), RequestError);
}

// Both bounds as the parser returns them; a clause with a single number sets first and last to the
// same value.
struct RangeCase {
    const char* name; // of the test case
    const char* clause;
    long long first;
    long long last;
};

class RangeParses : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeParses, Bounds)
{
    Range r = parseRange(GetParam().clause);
    EXPECT_EQ(r.first, GetParam().first);
    EXPECT_EQ(r.last, GetParam().last);
}

// The bounds come back as written, so 5..7 is 5 and 7, and negative numbers pass the parser. The
// word last has no number at this stage and becomes the largest long long, an open end.
INSTANTIATE_TEST_SUITE_P(Clauses, RangeParses,
                         ::testing::Values(RangeCase{"OneToTen", "1..10", 1, 10},
                                           RangeCase{"FiveToSeven", "5..7", 5, 7}, RangeCase{"First", "first", 1, 1},
                                           RangeCase{"One", "1", 1, 1}, RangeCase{"Negative", "-2..0", -2, 0},
                                           RangeCase{"Blanks", " 3 .. 4 ", 3, 4},
                                           RangeCase{"ToLast", "2..last", 2, std::numeric_limits<long long>::max()}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(RangeClause, RefusesWhatIsNoNumber)
{
    // The number of twenty digits is beyond long long, whose largest value is about 9.2e18, and
    // must be refused rather than wrapped or cut. "1.." shows that an open end has to be written
    // as last.
    for (const char* bad : {"", "a..b", "1..", "99999999999999999999", "1..2x"})
        EXPECT_THROW(parseRange(bad), RequestError) << bad;
}

} // namespace
} // namespace catalogue
