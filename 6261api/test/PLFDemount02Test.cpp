/*
 * Runs demount orders (code 0x02) against a scripted server and checks the statements the server
 * got, the initial response, and the completion 0x21 that follows when the wait list sees the task
 * end. A test joins the rule strings below into a script, starts a server with it, executes a
 * frame and compares. answers() hands over what has arrived since its last call, so the initial
 * response has to be taken before the wait list is polled for the completion.
 */
#include "PLFDemount02.h"

#include "OrderFixture.h"
#include "ServerStatements.h"

#include <gtest/gtest.h>

namespace {

using ServerStatements::driveShow;

// The frames built in this file carry destination 1 and drive 0, which add up to index 1, so this
// is the first statement of each order that gets as far as the server.
const std::string DRIVE_SHOW_1_1 = driveShow(1);

std::string byName(const std::string& name)
{
    return ServerStatements::volumeShow(1, 1, ServerStatements::volumeNamed(name));
}

std::string byPcl(const std::string& pcl)
{
    return ServerStatements::volumeShow(1, 1, ServerStatements::cartridgeNamed(pcl));
}

// The volume unmount reports the drive-cartridge access; its attribute list
// is the API's and is not repeated here.
std::string volumeUnmountStart(const std::string& task, const std::string& volume)
{
    return "unmount task[\"" + task + "\"] volname[\"" + volume + "\"] report[DriveCartridgeAccess.\"DriveName\" ";
}

// Selects by drive name and names no volume, so a drive can be emptied even when the volume in it
// could not be found.
std::string driveUnmount(const std::string& task, const std::string& drive)
{
    return "unmount task[\"" + task + "\"] type[DRIVE] match[streq(Drive.\"DriveName\" \"" + drive + "\")];";
}

// The loaded drive reports cartridge ABC123, while V00001 below lies on PCL001. The demount by
// serial succeeds all the same, which shows that the volume's cartridge is not compared with the
// drive's.
const std::string LOADED = OrderFixture::driveRule("DRV1", "ABC123", true);
// The text after "on" is a regular expression, hence the escaped parentheses and dot. This rule
// matches a lookup by volume name and the next one a lookup by cartridge, so the volume that comes
// back tells which way the order searched.
const std::string V00001_RULE = OrderFixture::volumeRule("streq\\(Volume\\.\"VolumeName\" \"V00001\"\\)",
                                                         OrderFixture::volumeRecord("V00001", "PCL001", "0x100"));
const std::string ABC123_RULE = OrderFixture::volumeRule("streq\\(Cartridge\\.\"CartridgePCL\" \"ABC123\"\\)",
                                                         OrderFixture::volumeRecord("VOLX", "ABC123", "0x300"));
const std::string GROUP_RULE = "on report\\[CartridgeGroup\\.\n  success text[\"0x200\" \"1000\" \"false\"]\nend\n";
// Accepting and ending are two separate answers with a delay between them, so the initial response
// can go out while the task is still running.
const std::string UNMOUNT_DONE = "on ^unmount\n  accept\n  delay 50\n  success\nend\n";
const std::string UNMOUNT_REFUSED = "on ^unmount\n  unacceptable\nend\n";

class PLFDemount02Test : public OrderFixture {
protected:
    // The requests with a volume unmount cut to its start.
    std::vector<std::string> sent() const
    {
        // Only statements with volname[ are cut; an unmount by drive stays whole and is compared
        // to its last character. The cut keeps everything up to and including the first report
        // attribute, which is the text volumeUnmountStart() builds.
        std::vector<std::string> found = normalizedRequests();
        for (std::string& s : found) {
            if (s.rfind("unmount ", 0) == 0 && s.find(" volname[") != std::string::npos) {
                s = s.substr(0, s.find("report[") + std::string("report[DriveCartridgeAccess.\"DriveName\" ").size());
            }
        }
        return found;
    }
};

// A demount by serial and one by drive: the lookups, the unmount, the
// answer, and once the task has ended the completion with the volume found.
TEST_F(PLFDemount02Test, DemountByVolumeAndByDrive)
{
    struct Case {
        const char* name;
        std::string volser;
        std::vector<std::string> requests;
        std::uint16_t category;
        std::string reported;
        std::uint32_t messageId;
    };
    // The message id becomes the task id of the unmount, 0x03000005 giving 0x3000005. Category and
    // serial of the completion come from the volume record: group "0x100" is reported as 0x0100,
    // and the order by drive, which names no serial, reports VOLX.
    const Case cases[] = {
        {"by volume",
         "V00001",
         {DRIVE_SHOW_1_1, byName("V00001"), volumeUnmountStart("0x3000005", "V00001")},
         0x0100,
         "V00001",
         0x03000005u},
        {"by drive",
         "      ",
         {DRIVE_SHOW_1_1, byPcl("ABC123"), driveUnmount("0x3000015", "DRV1")},
         0x0300,
         "VOLX",
         0x03000015u},
    };
    for (const Case& c : cases) {
        // A failed ASSERT inside start() only leaves start(); the macro is what also ends the
        // test, which would otherwise go on without a connected server.
        ASSERT_NO_FATAL_FAILURE(start(LOADED + V00001_RULE + ABC123_RULE + UNMOUNT_DONE));
        const Frame frame = plfFrame(order(0x02, 0x80, c.volser), 3, 1, 0, c.messageId);
        // Has to be read before the order runs, because the initial response uses this id up. The
        // completion then carries id + 1.
        const std::uint32_t id = nextId(3);
        execute(frame);
        std::vector<Frame> got = answers();
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0], initialResponse(frame, id, 0x00, 0, "")) << c.name << ": " << LmTestHost::hex(got[0]);
        EXPECT_EQ(sent(), c.requests) << c.name;
        EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 1u) << c.name;

        completePending();
        got = answers();
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0], completion(0x21, frame, id + 1, 0x00, c.category, c.reported)) << c.name;
    }
}

TEST_F(PLFDemount02Test, EndOfTheServerTaskGivesTheCompletionCode)
{
    struct Case {
        const char* name;
        std::string end;
        std::uint8_t code;
    };
    // The id at the head of the error text picks the code: VRZ1401E gives 0x43, a text without an
    // id 0x40. That holds with blockmounts=false too, where a mount would end in 0x21. Serial and
    // category are reported for a failed unmount as well.
    const Case cases[] = {
        {"success", "success", 0x00},
        {"cancelled", "cancelled", 0x23},
        {"not found", "error loctext[\"VRZ1401E no such volume\"]", 0x43},
        {"unknown error", "error loctext[\"no id\"]", 0x40},
    };
    // Every case its own task id: the task-id keeper outlives the cases.
    std::uint32_t messageId = 0x03000020u;
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(
            LOADED + V00001_RULE + "on ^unmount\n  accept\n  delay 50\n  " + c.end + "\nend\n", "blockmounts=false\n"));
        SCOPED_TRACE(c.name);
        expectCompletionAfterTask(plfFrame(order(0x02, 0x80, "V00001"), 3, 1, 0, ++messageId), 0x21, c.code, 0x0100,
                                  "V00001");
    }
}

// The demount's table: the mount's, except that nothing gives 0x21.
TEST_F(PLFDemount02Test, PostExecuteMapsStatusAndReturnCode)
{
    struct Case {
        int status, returnCode;
        std::uint8_t code;
    };
    // Status 5 outranks the return code: {5, 25} gives 0x00 but {6, 25} gives 0x66. Status 7 gives
    // 0x23 with return code 8, which under status 6 ends in 0x40.
    const Case cases[] = {
        {5, 25, 0x00}, {7, 8, 0x23},  {6, 7, 0x23},  {6, 10, 0x43}, {6, 17, 0x49}, {6, 19, 0x40}, {6, 20, 0x43},
        {6, 21, 0x62}, {6, 22, 0x62}, {6, 23, 0x62}, {6, 24, 0x64}, {6, 25, 0x66}, {6, 8, 0x40},  {6, 14, 0x40},
    };
    // With this setting a mount answers 0x21 for return codes 8 and 14 under status 6, so the last
    // two rows show where the demount differs.
    ASSERT_NO_FATAL_FAILURE(start("", "blockmounts=false\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status) + " return code " + std::to_string(c.returnCode));
        expectPostExecuteCompletion(0x02, 0x21, c.status, c.returnCode, c.code);
    }
    EXPECT_TRUE(requests().empty());
}

TEST_F(PLFDemount02Test, RefusalsAnswerTheirERACode)
{
    struct Case {
        const char* name;
        std::string script;
        std::uint16_t target;
        std::uint8_t era, modifier;
        std::vector<std::string> requests;
    };
    // The requests show the order of the checks. The target category is tested before anything is
    // sent, and the state of the drive before the volume is looked up, so V00001 is not searched
    // for in a drive without a cartridge.
    const Case cases[] = {
        {"target 0xFF01", LOADED + V00001_RULE, 0xFF01, 0x27, 0x21, {}},
        {"no drive at the index", V00001_RULE, 0, 0x62, 0, {DRIVE_SHOW_1_1}},
        {"drive holds no cartridge",
         OrderFixture::driveRule("DRV1", "", false) + V00001_RULE,
         0,
         0x68,
         0,
         {DRIVE_SHOW_1_1}},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(c.script));
        const Frame frame = plfFrame(order(0x02, 0x80, "V00001", c.target), 3, 1, 0, 0x03000008u);
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(expectOnlyInitialResponse(frame, c.era, c.modifier, ""));
        EXPECT_EQ(sent(), c.requests) << c.name;
        // The order asked for a completion with flag 0x80, but a refused order must not leave an
        // entry behind: its initial response is the only answer.
        EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 0u) << c.name;
    }
}

// A refused unmount: 0x40 when a completion message was required, else
// 0x00 and the found volume still goes into the target category.
TEST_F(PLFDemount02Test, RefusedUnmountWithAndWithoutCompletionMessage)
{
    struct Case {
        std::uint8_t flags;
        std::uint8_t era;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {0x80, 0x40, {}},
        {0x00, 0x00, {groupShow("0x200"), moveStatement("V00001", "0x200")}},
    };
    for (const Case& c : cases) {
        // The group rule is present in both cases, so the move missing after flag 0x80 is due to
        // the refusal and not to a group that could not be found.
        ASSERT_NO_FATAL_FAILURE(start(LOADED + V00001_RULE + GROUP_RULE + UNMOUNT_REFUSED));
        const Frame frame = plfFrame(order(0x02, c.flags, "V00001", 0x200), 3, 1, 0, 0x03000009u);
        ASSERT_NO_FATAL_FAILURE(expectOnlyInitialResponse(frame, c.era, 0, ""));
        std::vector<std::string> expected = {DRIVE_SHOW_1_1, byName("V00001"),
                                             volumeUnmountStart("0x3000009", "V00001")};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(sent(), expected) << int(c.flags);
        EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 0u);
    }
}

// An unknown volume does not stop the unmount, but it is moved nowhere and
// the completion names no volume.
TEST_F(PLFDemount02Test, UnknownVolumeIsStillUnmounted)
{
    // The script has no rule for V00002, but it does have the group 0x200, so the statement list
    // below proves that the move is left out because the volume is unknown.
    ASSERT_NO_FATAL_FAILURE(start(LOADED + GROUP_RULE + UNMOUNT_DONE));
    const Frame frame = plfFrame(order(0x02, 0x80, "V00002", 0x200), 3, 1, 0, 0x0300000Au);
    const std::uint32_t id = nextId(3);
    execute(frame);
    std::vector<Frame> got = answers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], initialResponse(frame, id, 0x00, 0, ""));
    EXPECT_EQ(sent(),
              (std::vector<std::string>{DRIVE_SHOW_1_1, byName("V00002"), volumeUnmountStart("0x300000a", "V00002")}));
    completePending();
    got = answers();
    ASSERT_EQ(got.size(), 1u);
    // Without a volume record the completion is filled with category 0xFF00 and six at signs; the
    // serial from the order is not repeated.
    EXPECT_EQ(got[0], completion(0x21, frame, id + 1, 0x00, 0xFF00, "@@@@@@"));
}

// A serial that could end a quoted value is never sent: no lookup, and the
// API refuses the unmount before sending it.
TEST_F(PLFDemount02Test, SerialThatCannotBeQuotedIsNeverSent)
{
    struct Case {
        std::string volser;
        std::uint8_t flags, era;
    };
    // In the last case the host hears 0x00 although no unmount was sent. The target 0x200 still
    // causes no move, since without a lookup there is no found volume to move.
    const Case cases[] = {{"V0\"01", 0x80, 0x40}, {"V0\\01", 0x80, 0x40}, {"V0;01", 0x00, 0x00}};
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(LOADED + UNMOUNT_DONE));
        const Frame frame = plfFrame(order(0x02, c.flags, c.volser, 0x200), 3, 1, 0, 0x0300000Bu);
        SCOPED_TRACE(c.volser);
        ASSERT_NO_FATAL_FAILURE(expectOnlyInitialResponse(frame, c.era, 0, ""));
        EXPECT_EQ(sent(), (std::vector<std::string>{DRIVE_SHOW_1_1})) << c.volser;
    }
}

// A drive's PCL goes into a match only when it cannot end the quoted value:
// the volume counts as not found, the drive is unmounted all the same.
TEST_F(PLFDemount02Test, DrivePclThatCannotBeQuotedIsNotLookedUp)
{
    // In the script the cartridge reads AB\"123, with a backslash before the quote. The unmount by
    // drive needs only the name DRV1, so the unusable cartridge does not hold it up.
    ASSERT_NO_FATAL_FAILURE(start(OrderFixture::driveRule("DRV1", "AB\\\"123", true) + UNMOUNT_DONE));
    const Frame frame = plfFrame(order(0x02, 0x80, "      "), 3, 1, 0, 0x0300000Cu);
    const std::uint32_t id = nextId(3);
    execute(frame);
    std::vector<Frame> got = answers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], initialResponse(frame, id, 0x00, 0, ""));
    EXPECT_EQ(sent(), (std::vector<std::string>{DRIVE_SHOW_1_1, driveUnmount("0x300000c", "DRV1")}));
    completePending();
    got = answers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], completion(0x21, frame, id + 1, 0x00, 0xFF00, "@@@@@@"));
}

} // namespace
