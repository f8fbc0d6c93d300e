// What the catalogue requests make of the server's answers: counts, records,
// attribute values and failure details, and that no answer can make them
// write beyond what the caller handed over.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MmServer.h"
#include "zuldcapi.h"

namespace {

// Builds one object's record the way the server sends it: {"a", "b"} becomes text["a" "b"], and an
// empty list becomes text[]. Values go in as they are, without escaping, so a caller that wants a
// quote inside a value must write the backslash before it.
std::string textClause(const std::vector<std::string>& values)
{
    std::string s = "text[";
    for (std::size_t i = 0; i < values.size(); ++i)
        s += (i == 0 ? "\"" : " \"") + values[i] + "\"";
    return s + "]";
}

// The twelve values stand in the order in which the volume getter asks for its fields, so "3"
// lands on VolumeNumberMounts. Adding, dropping or moving one shifts the fields after it.
// volume("V1") is a volume V1 on cartridge PV1.
std::string volume(const std::string& name)
{
    return textClause({name, "P" + name, "grp", "app", "", "", "3", "", "", "", "", ""});
}

// Seventeen values in the order of the cartridge getter's report list: "allocated" is the state,
// the two "1" are the mount and volume numbers, and "false" is EjectPending.
std::string cartridge(const std::string& pcl)
{
    return textClause(
        {pcl, "LTO", "LIB1", "grp", "app", "", "", "allocated", "1", "1", "false", "", "", "", "", "", ""});
}

// Every statement that starts with the verb gets accepted and then the
// final answer given, e.g. `success text["1"]` or `error loctext["..."]`.
std::string rule(const std::string& verb, const std::string& final)
{
    // The closing line feed lets rules be joined with +, as the move tests do for a lookup and the
    // move after it.
    return "on ^" + verb + " task\n  accept\n  " + final + "\nend\n";
}

class CatalogueAnswersE2E : public ::testing::Test {
protected:
    void TearDown() override { zuldDeleteHandle(&h); }

    // Gives a case its own server and session, so a test can call it once per row of its table.
    // ASSERT_EQ returns from this function only: after a failed connect the test is marked as
    // failed, but the caller's loop goes on.
    void start(const std::string& script)
    {
        MmServer::Options options;
        options.script = script;
        // The new server is built before the old one is destroyed, and the old handle is deleted
        // after that. Host and port below must therefore come from the new server.
        server = std::make_unique<MmServer>(options);
        zuldDeleteHandle(&h);
        h = zuldCreateHandle();
        ASSERT_EQ(zuldConnect(h, server->host().c_str(), server->port(), "app", "ai", "pw"), ZULD_OK);
    }

    // The statements after the hello that start with the verb.
    std::vector<std::string> sent(const std::string& verb) const
    {
        // The space after the verb keeps longer verbs out: "show" does not collect a "showex"
        // statement. The order of arrival is kept, so index 0 is the first request of that kind.
        std::vector<std::string> found;
        for (const std::string& s : server->statements())
            if (s.rfind(verb + " ", 0) == 0)
                found.push_back(s);
        return found;
    }

    std::unique_ptr<MmServer> server;
    ZULDHandle h = nullptr;
};

TEST_F(CatalogueAnswersE2E, CounterReadsTheNumberOrLeavesTheCountAlone)
{
    // -99 is a count that no row's answer gives, so it shows whether the counter wrote at all. An
    // answer of 0 is written and reported as not found, while an error or a cancel leaves -99. The
    // row with 5000000000 is above 2147483647 and would not survive a trip through a 32-bit int.
    struct Case {
        const char* final;
        int status;
        long n;
    } cases[] = {
        {R"(success text["7"])", ZULD_OK, 7},
        {R"(success text["5000000000"])", ZULD_OK, 5000000000L},
        {R"(success text["0x10"])", ZULD_OK, 16},
        {R"(success text["0"])", ZULD_NOT_FOUND, 0},
        {R"(error loctext["VRZ1402E no such object"])", 14, -99},
        {"cancelled", ZULD_CANCELLED, -99},
    };
    for (const Case& c : cases) {
        start(rule("show", c.final));
        long n = -99;
        EXPECT_EQ(zuldGetNumVolumes(h, &n, nullptr), c.status) << c.final;
        EXPECT_EQ(n, c.n) << c.final;
    }
}

// The caller's array is exactly as large as its room count, so a record
// written beyond it is caught by the address sanitizer.
TEST_F(CatalogueAnswersE2E, GetterFillsAtMostTheRoomItWasGiven)
{
    // The count goes both ways: room is passed in, and n is what must come back. Five objects with
    // room for 2 give 2, success without objects gives 0, and an error leaves the 2 that was
    // passed in. A name of 300 characters comes back as its first 192.
    struct Case {
        const char* name;
        std::string final;
        long room;
        int status;
        long n;
        std::vector<std::string> names;
    } cases[] = {
        {"more objects than room",
         "success " + volume("V1") + " " + volume("V2") + " " + volume("V3") + " " + volume("V4") + " " + volume("V5"),
         2,
         ZULD_OK,
         2,
         {"V1", "V2"}},
        {"fewer objects than room", "success " + volume("V1"), 3, ZULD_OK, 1, {"V1"}},
        {"no objects", "success", 3, ZULD_NOT_FOUND, 0, {}},
        {"a name longer than its field",
         "success " + volume(std::string(300, 'n')),
         1,
         ZULD_OK,
         1,
         {std::string(192, 'n')}},
        {"error", R"(error loctext["VRZ1401E nothing"])", 2, ZULD_NOT_FOUND, 2, {}},
    };
    for (const Case& c : cases) {
        start(rule("show", c.final));
        // The records start out zeroed, and the names are compared as C strings, so a name filled
        // to its limit must still be terminated inside its record.
        auto volumes = std::make_unique<zuldVolume[]>(static_cast<std::size_t>(c.room));
        long n = c.room;
        EXPECT_EQ(zuldGetVolumes(h, 0, &n, volumes.get(), nullptr, nullptr), c.status) << c.name;
        EXPECT_EQ(n, c.n) << c.name;
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(volumes[i].name, c.names[i]) << c.name << " record " << i;
    }
}

TEST_F(CatalogueAnswersE2E, FailedGetterLeavesRecordsAndCountAsTheyWere)
{
    start(rule("show", "cancelled"));
    zuldDrive drives[2];
    // A pattern other than zero is needed here: a getter that cleared the records before failing
    // would go unnoticed on zeroed memory.
    std::memset(drives, 0x5A, sizeof drives);
    zuldDrive before[2];
    std::memcpy(before, drives, sizeof drives);
    long n = 2;
    EXPECT_EQ(zuldGetDrives(h, 0, &n, drives, nullptr, nullptr), ZULD_CANCELLED);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::memcmp(drives, before, sizeof drives), 0);
}

// The buffer sits between guard bytes that must survive every answer.
TEST_F(CatalogueAnswersE2E, AttributeValueIsCutToTheBufferAndItsLengthReported)
{
    const std::string twenty = "abcdefghijklmnopqrst";
    // buflen is the room on the way in. It comes back as the full length of the value when the
    // value was cut, here 20 for a room of 8, and otherwise keeps what was passed in: "abc" leaves
    // 8, not 3.
    struct Case {
        const char* name;
        std::string final;
        std::size_t buflen;
        int status;
        std::string value;
        std::size_t buflenAfter;
    } cases[] = {
        {"fits", R"(success text["abc"])", 8, ZULD_OK, "abc", 8},
        {"cut", "success text[\"" + twenty + "\"]", 8, ZULD_OK, "abcdefg", 20},
        {"length 0 writes nothing", "success text[\"" + twenty + "\"]", 0, ZULD_OK, "", 20},
        {"length 1 holds the terminator", "success text[\"" + twenty + "\"]", 1, ZULD_OK, "", 20},
        {"no value", "success", 8, ZULD_OK, "", 8},
        {"error", R"(error loctext["VRZ1402E no drive"])", 8, 14, "unchanged", 8},
    };
    for (const Case& c : cases) {
        start(rule("show", c.final));
        char area[64];
        std::memset(area, 'G', sizeof area);
        // 16 guard bytes lie in front and up to 48 bytes follow. With a length of 8, the value may
        // use area[16] to area[23]: seven characters and the terminator.
        char* buffer = area + 16;
        if (c.value == "unchanged")
            std::strcpy(buffer, "unchanged");
        std::size_t buflen = c.buflen;
        EXPECT_EQ(zuldGetDriveAttribute(h, "D1", "Model", buffer, &buflen), c.status) << c.name;
        EXPECT_EQ(buflen, c.buflenAfter) << c.name;
        // With length 0 not even a terminator is written, so the buffer can't be read as a string.
        // The guard loop below covers that case, because it then starts at area[16] itself.
        if (c.buflen > 0 || c.value == "unchanged") {
            EXPECT_EQ(std::string(buffer), c.value) << c.name;
        }
        for (std::size_t i = 0; i < 16; ++i)
            EXPECT_EQ(area[i], 'G') << c.name << " before " << i;
        // In the error case the test itself has put ten bytes into the buffer, nine letters and
        // the terminator, which is more than the 8 it announces. The guard then starts at area[26]
        // instead of area[24].
        const std::size_t used = c.value == "unchanged" ? sizeof "unchanged" : c.buflen;
        for (std::size_t i = 16 + used; i < sizeof area; ++i)
            EXPECT_EQ(area[i], 'G') << c.name << " after " << i;
    }
}

TEST_F(CatalogueAnswersE2E, SingleAttributeIsCutToTheBufferLength)
{
    start(rule("show", R"(success text["WAIT-GROUP-LONG"])"));
    char area[32];
    std::memset(area, 'G', sizeof area);
    // This reader takes the length by value and so can't report that it cut. A length of 5 gives
    // four characters, with the terminator in area[4]. The result is still ZULD_OK.
    EXPECT_EQ(zuldGetSingleAttribute(h, "M", "Cartridge", "CartridgeGroupName", area, 5), ZULD_OK);
    EXPECT_STREQ(area, "WAIT");
    EXPECT_EQ(area[5], 'G');
    EXPECT_EQ(zuldGetSingleAttribute(h, "M", "Cartridge", "CartridgeGroupName", area + 8, 0), ZULD_OK);
    EXPECT_EQ(area[7], 'G');
    EXPECT_EQ(area[8], 'G');
}

TEST_F(CatalogueAnswersE2E, SlotGroupMoveNeedsExactlyOneCartridgeAndMovesTheOneFound)
{
    // The move is made of two requests, a lookup with show and then the move itself. In the
    // expected text "$" holds the place of the task id, and an empty text means that no move may
    // be sent.
    struct Case {
        const char* name;
        std::string lookup;
        int status;
        std::string move;
    } cases[] = {
        {"one cartridge", "success " + cartridge("ABC123"), ZULD_OK,
         R"(move task["$"] cart ["ABC123" "7140" "Side 1"] toslotgroup["OUT"];)"},
        {"none", "success", ZULD_NOT_FOUND, ""},
        {"two", "success " + cartridge("ABC1") + " " + cartridge("ABC2"), ZULD_NOT_UNIQUE, ""},
        // The lookup fails before any record is parsed: its own failure
        // counts, not the room of two it was given.
        {"lookup failed", R"(error loctext["VRZ1402E library offline"])", 14, ""},
        {"lookup lost", "close", ZULD_COMMUNICATION_FAILURE, ""},
        {"lookup cancelled", "cancelled", ZULD_CANCELLED, ""},
        // A PCL from the server goes between double quotes like a caller's.
        {"server's PCL cannot be quoted", "success " + cartridge(R"(AB\"C)"), ZULD_INVALID_PARAMETER, ""},
    };
    for (const Case& c : cases) {
        // The server would accept a move in every row, so a missing move is the client's own
        // decision and not a refusal by the server.
        start(rule("show", c.lookup) + rule("move", "success"));
        EXPECT_EQ(zuldMoveToSlotGroup(h, "ABC", "OUT", nullptr), c.status) << c.name;
        const std::vector<std::string> shows = sent("show");
        ASSERT_EQ(shows.size(), 1u) << c.name;
        // The caller's "ABC" is taken as the start of a PCL. Asking for two records is enough to
        // tell one match from several.
        EXPECT_NE(shows[0].find(R"( number[1..2] match[regex("^ABC" Cartridge."CartridgePCL")] )"
                                R"(order[strlohi(Cartridge."CartridgePCL")];)"),
                  std::string::npos)
            << shows[0];
        const std::vector<std::string> moves = sent("move");
        if (c.move.empty()) {
            EXPECT_TRUE(moves.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(moves.size(), 1u) << c.name;
        // move task[" is 11 characters long, so the id starts at index 11 and runs up to the next
        // quote.
        const std::string tid = moves[0].substr(11, moves[0].find('"', 11) - 11);
        std::string expected = c.move;
        expected.replace(expected.find('$'), 1, tid);
        EXPECT_EQ(moves[0], expected) << c.name;
        const std::string raw = server->raw(1);
        EXPECT_EQ(raw.substr(raw.size() - expected.size()), expected) << "no line feed after the move";
    }
}

TEST_F(CatalogueAnswersE2E, FailedMoveHandsItsDetailsToTheCaller)
{
    // The error text contains a bracket followed by a quote, which would end a plain raw string,
    // hence the delimiter x. errno(28) in that text is what must come back as a system error with
    // rc 28.
    struct Case {
        const char* name;
        std::string final;
        int status;
        bool filled;
    } cases[] = {
        {"error", R"x(error loctext["VRZ1402E move failed errno(28)"])x", 14, true},
        {"success", "success", ZULD_OK, false},
        {"cancelled", "cancelled", ZULD_CANCELLED, false},
    };
    for (const Case& c : cases) {
        // zuldMove sends just the move, while zuldMoveToSlotGroup looks the cartridge up first.
        // One script serves both, so the same final answer can be checked through either call.
        start(rule("show", "success " + cartridge("ABC123")) + rule("move", c.final));
        zuldFailure untouched;
        std::memset(&untouched, 0x5A, sizeof untouched);
        zuldFailure f = untouched;
        EXPECT_EQ(zuldMove(h, "LIB1", "A-1", "B-2", &f), c.status) << c.name;
        zuldFailure g = untouched;
        EXPECT_EQ(zuldMoveToSlotGroup(h, "ABC", "OUT", &g), c.status) << c.name;
        for (const zuldFailure* got : {&f, &g}) {
            if (c.filled) {
                EXPECT_EQ(got->fi, ZULD_FI_SYSTEM) << c.name;
                EXPECT_EQ(got->u.syserror.rc, 28) << c.name;
            } else {
                EXPECT_EQ(std::memcmp(got, &untouched, sizeof untouched), 0) << c.name;
            }
        }
        EXPECT_EQ(zuldMove(h, "LIB1", "A-1", "B-2", nullptr), c.status) << c.name;
    }
}

} // namespace
