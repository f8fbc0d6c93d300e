/*
 * Runs order 0x03 against a scripted server and checks both sides of it: the frames the host gets
 * back and the statements the server received. The usual path is to start the server with its
 * rules, note the next message id, execute a request frame and compare. The id has to be noted
 * before the order runs, because the expected answer is built from it. The last test needs no
 * server and checks how move results become ERA codes.
 */
#include "PLFSetVolumeCategory03.h"

#include "CategoryOrderFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SetVolumeCategory03Test : public CategoryOrderFixture {
protected:
    static std::string groupFound(const std::string& group)
    {
        // The doubled backslashes leave single ones in the script, so the pattern takes the
        // parentheses and the dot of the statement literally.
        return "on streq\\(CartridgeGroup\\.\"CartridgeGroupName\" \"" + group + "\"\\)\n  success text[\"" + group +
               "\" \"200\" \"no\"]\nend\n";
    }
    static std::string moveAnswers(const std::string& answer)
    {
        // The pattern ends before the group name, so one rule answers a move into any group.
        return "on set\\[cartridge\\.\"cartridgegroupname\"\n  " + answer + "\nend\n";
    }
    // The requests of a move into a group the server does not have yet.
    static std::vector<std::string> moveIntoNewGroup(const std::string& group)
    {
        // A group the server already knows needs neither creation nor link, as the source 0 case
        // below shows with three statements instead of five.
        return {volumeLookup("JA0001"), groupLookup(group), groupCreation(group), groupLink(group), volumeMove(group)};
    }
};

TEST_F(SetVolumeCategory03Test, AnswersAndRequestsFollowTheCategories)
{
    struct Case {
        const char* name;
        std::string group; // of JA0001 at the server; empty: unknown volume
        std::uint16_t source;
        std::uint16_t target;
        std::string rules;
        std::uint8_t era;
        // Nonzero only beside ERA 0x27: 0x63 for a source mismatch, 0x21 for the library's own
        // category.
        std::uint8_t modifier;
        bool ejectComplete;
        std::vector<std::string> requests;
    };
    const std::vector<std::string> lookupOnly = {volumeLookup("JA0001")};
    // The source check compares numbers: group "256" equals 0x0100, while 0x1ff10 must not match
    // 0xFF10 although its low 16 bits are the same. The failed moves still list all five
    // statements, since the refusal comes as the answer to the last one.
    const Case cases[] = {
        {"target 0 changes nothing", "0x100", 0x0100, 0, "", 0x00, 0, false, lookupOnly},
        {"source 0 takes any group",
         "scratch",
         0,
         0x0200,
         groupFound("0x200"),
         0x00,
         0,
         false,
         {volumeLookup("JA0001"), groupLookup("0x200"), volumeMove("0x200")}},
        {"source matches a hexadecimal group", "0x100", 0x0100, 0x0200, "", 0x00, 0, false, moveIntoNewGroup("0x200")},
        {"source matches a decimal group", "256", 0x0100, 0x0300, "", 0x00, 0, false, moveIntoNewGroup("0x300")},
        {"source against a group that is no number", "scratch", 0x0100, 0x0200, "", 0x27, 0x63, false, lookupOnly},
        {"source against a wider group", "0x1ff10", 0xFF10, 0x0200, "", 0x27, 0x63, false, lookupOnly},
        {"eject category", "0x100", 0, 0xFF10, "", 0x00, 0, true, moveIntoNewGroup("0xff10")},
        {"error category", "0x100", 0x0100, 0xFFFF, "", 0x00, 0, false, moveIntoNewGroup("0xffff")},
        {"highest ordinary category", "0x100", 0, 0xFF00, "", 0x00, 0, false, moveIntoNewGroup("0xff00")},
        {"library's own category", "0x100", 0, 0xFF01, "", 0x27, 0x21, false, lookupOnly},
        {"unknown volume", "", 0, 0xFF10, "", 0x66, 0, false, lookupOnly},
        {"eject cancelled", "0x100", 0, 0xFF10, moveAnswers("cancelled"), 0x23, 0, false, moveIntoNewGroup("0xff10")},
        {"eject of a volume the server lost", "0x100", 0, 0xFF10, moveAnswers("error VRZ1016E gone"), 0x66, 0, false,
         moveIntoNewGroup("0xff10")},
        {"move refused without a known reason", "0x100", 0, 0x0200, moveAnswers("error VRZ9999E no"), 0x40, 0, false,
         moveIntoNewGroup("0x200")},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(c.rules + ja0001Rule(c.group))) << c.name;
        const std::uint32_t id = nextMessageId();
        const Frame frame = request(0x03, 0x80, "JA0001", c.target, c.source);
        execute(frame);

        std::vector<Frame> expected = {initialResponse(frame, id, c.era, c.modifier, "JA0001")};
        if (c.ejectComplete) {
            // Takes the id after the initial response's. The 0x23 here is the message type, not
            // the ERA code 0x23 that a cancelled eject gets.
            expected.push_back(completion(0x23, frame, id + 1, 0x00, 0x0000, "JA0001"));
        }
        ASSERT_NO_FATAL_FAILURE(expectAnswers(expected, c.name));
        expectRequests(c.requests, c.name);
    }
}

TEST_F(SetVolumeCategory03Test, ASourceMismatchIsTracedWithBothCategories)
{
    ASSERT_NO_FATAL_FAILURE(start(ja0001Rule("scratch")));
    // The target is passed before the source, while the trace line names the source 0x100 first.
    execute(request(0x03, 0x00, "JA0001", 0x0200, 0x0100));
    answers();
    const std::string log = trace();
    EXPECT_NE(log.find("Start-Set Volume Category(3): 2 - 1 - JA0001 - 0x100 - 0x200"), std::string::npos) << log;
    EXPECT_NE(log.find("Error: source category 0x100 does not match volume category scratch"), std::string::npos)
        << log;
    EXPECT_NE(log.find("End-Set Volume Category(3): 2 - 1 - 0x100"), std::string::npos) << log;
}

// A serial that could end the quoted value or the statement early never
// reaches the server: the host hears of an unknown volume, its serial
// echoed as it came.
TEST_F(SetVolumeCategory03Test, SerialsThatCannotBeQuotedAreUnknownVolumes)
{
    // Each serial has six characters like JA0001, so it is refused for the quote, backslash or
    // semicolon in it and not for its length.
    for (const std::string volser : {"JA\"001", "JA\\001", "JA;001"}) {
        ASSERT_NO_FATAL_FAILURE(start(ja0001Rule("0x100")));
        const std::uint32_t id = nextMessageId();
        const Frame frame = request(0x03, 0x00, volser, 0xFF10);
        execute(frame);
        const std::vector<Frame> got = answers();
        ASSERT_EQ(got.size(), 1u) << volser;
        EXPECT_EQ(LmTestHost::hex(got[0]), LmTestHost::hex(initialResponse(frame, id, 0x66, 0, volser))) << volser;
        expectRequests({}, volser);
    }
}

// A frame that ends inside its order block leaves the missing bytes 0: a
// shorter serial, a category of 0 or one that keeps only its high byte.
TEST_F(SetVolumeCategory03Test, AFrameCutInsideTheBlockReadsZerosBeyondItsEnd)
{
    struct Case {
        std::size_t length;
        std::uint8_t era;
        std::string echo; // the serial the order read
        std::vector<std::string> requests;
    };
    // Counted from 0, the serial takes bytes 41 to 46 and the target 47 and 48. A length of 44
    // keeps JA0, 47 keeps the whole serial with target 0, which changes nothing, and 48 keeps the
    // 0xFF of 0xFF10, hence 0xff00. The source 0x0100 is lost in each case and reads 0.
    const Case cases[] = {
        {40, 0x66, "", {volumeLookup("")}},
        {44, 0x66, "JA0", {volumeLookup("JA0")}},
        {47, 0x00, "JA0001", {volumeLookup("JA0001")}},
        {48, 0x00, "JA0001", moveIntoNewGroup("0xff00")},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(ja0001Rule("0x100")));
        const std::uint32_t id = nextMessageId();
        const Frame whole = request(0x03, 0x00, "JA0001", 0xFF10, 0x0100);
        const Frame cut(whole.begin(), whole.begin() + static_cast<long>(c.length));
        PLFRequest31 order(cut.data(), static_cast<unsigned>(cut.size()), HOST, 40000);
        order.setHostLink(&link);
        EXPECT_EQ(order.execute(), 0);
        const std::vector<Frame> got = answers();
        ASSERT_EQ(got.size(), 1u) << c.length;
        EXPECT_EQ(LmTestHost::hex(got[0]), LmTestHost::hex(initialResponse(whole, id, c.era, 0, c.echo))) << c.length;
        expectRequests(c.requests, std::to_string(c.length));
    }
}

TEST(SetVolumeCategory03, MoveFailuresTurnIntoEraCodes)
{
    struct Case {
        int result;
        byte era;
    };
    // Results without a code of their own give 0x40, and so does 0; 10 and 20 share 0x43.
    const Case cases[] = {
        {7, 0x23}, {10, 0x43}, {20, 0x43}, {19, 0x40}, {24, 0x64}, {25, 0x66},
        {2, 0x40}, {3, 0x40},  {8, 0x40},  {17, 0x40}, {21, 0x40}, {0, 0x40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PLFSetVolumeCategory03::moveFailureEra(c.result), c.era) << "move result " << c.result;
    }
}

} // namespace
