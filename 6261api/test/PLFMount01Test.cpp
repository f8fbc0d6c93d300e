/*
 * Runs mount orders (code 0x01) against a scripted server. An order passes through the check of
 * the target category, the drive lookup by index, the choice of a volume by name or from a
 * category, the mount statement and, when a target is given, the move into its group; the host
 * gets an initial response and, if it asked for one, a completion 0x20 from the wait list. Many
 * tests compare the whole list of statements, so an extra, missing or reordered request fails
 * them. The builders below write the API's own task ids as "#", as normalizedRequests() does.
 */
#include "PLFMount01.h"

#include "OrderFixture.h"
#include "ServerStatements.h"
#include "zuldService.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ServerStatements::driveShow;

std::string namedVolumeShow(const std::string& name)
{
    return ServerStatements::volumeShow(1, 1, ServerStatements::volumeNamed(name));
}

// Asks for the range 1 to 128 where a named lookup asks for 1 to 1, because the search may have to
// pass over several busy cartridges before it reaches a free one.
std::string categoryShow(const std::string& group)
{
    return ServerStatements::volumeShow(1, 128, "streq(Cartridge.\"CartridgeGroupName\" \"" + group + "\")");
}

// Joins the cartridge with TaskCartridge on the cartridge id, so a record comes back only while
// some task holds the cartridge. A record therefore means busy and an empty result means free.
std::string busyShow(const std::string& pcl)
{
    return "show task[#] report[Cartridge.\"CartridgePCL\" Cartridge.\"CartridgeTypeName\" Cartridge.\"LibraryName\" "
           "Cartridge.\"CartridgeGroupName\" Cartridge.\"ApplicationName\" Cartridge.\"CartridgeTimeMountedLast\" "
           "Cartridge.\"CartridgeTimeMovedLast\" Cartridge.\"CartridgeState\" Cartridge.\"CartridgeNumberMounts\" "
           "Cartridge.\"CartridgeNumberVolumes\" Cartridge.\"EjectPending\" Cartridge.\"CartridgeTimeCreated\" "
           "Cartridge.\"UserAttribute1\" Cartridge.\"UserAttribute2\" Cartridge.\"UserAttribute3\" "
           "Cartridge.\"UserAttribute4\" Cartridge.\"UserAttribute5\" ] number[1..1] "
           "match[and(streq(Cartridge.\"CartridgePCL\" \"" +
           pcl +
           "\")streq(TaskCartridge.\"CartridgeId\" Cartridge.\"CartridgeId\"))] "
           "order[strlohi(Cartridge.\"CartridgePCL\")];";
}

// The defaults are what an order gives without settings: a blocking mount for the address of the
// host that sent it. The access mode appears only for read-only mounts, between the task and the
// volume. The task id is passed in because it comes from the message id and, having an "x" in it,
// is not replaced by "#".
std::string mountStatement(const std::string& task, const std::string& volume, const std::string& drive,
                           const std::string& when = "blocking", const std::string& where = "127.0.0.2",
                           bool readonly = false)
{
    return "mount task[\"" + task + "\"] " + (readonly ? "accessmode[\"readonly\"] " : "") + "volname[\"" + volume +
           "\"] report[MountLogical.\"MountLogicalHandle\"] drive[\"" + drive + "\"] when[\"" + when + "\"] where[\"" +
           where + "\"];";
}

// The group in this record is what a completion reports as the volume's category: the text "0x100"
// comes back as the number 0x0100.
const std::string V00001_RULE = OrderFixture::volumeRule("streq\\(Volume\\.\"VolumeName\" \"V00001\"\\)",
                                                         OrderFixture::volumeRecord("V00001", "PCL001", "0x100"));
const std::string GROUP_RULE = "on report\\[CartridgeGroup\\.\n  success text[\"0x200\" \"1000\" \"false\"]\nend\n";
// The text of the success answers the MountLogicalHandle report of the mount statement, so H1 is
// the handle. The delay keeps the end of the task apart from its acceptance.
const std::string MOUNT_DONE_RULE = "on ^mount\n  accept\n  delay 100\n  success text[\"H1\"]\nend\n";

// The seventeen values stand in the order of the attributes that busyShow() reports; a change to
// one of the two lists needs the same change in the other.
std::string cartridgeRecord(const std::string& pcl)
{
    return "text[\"" + pcl +
           "\" \"LTO\" \"LIB1\" \"0x200\" \"APP\" \"\" \"\" \"allocated\" \"1\" \"1\" \"false\" \"\" \"\" "
           "\"\" \"\" \"\" \"\"]";
}

class PLFMount01Test : public OrderFixture {};

// A named mount: one drive lookup by index, one volume lookup, the mount
// with the request's task id and the host's address, then the answer.
TEST_F(PLFMount01Test, NamedVolumeIsLookedUpAndMountedOnTheIndexedDrive)
{
    struct Case {
        const char* name;
        std::string settings;
        std::uint8_t destination, drive;
        unsigned index;
        std::string mount;
    };
    // Destination 3 and drive 2 give index 5, and index 0 asks for the same drive as index 1. The
    // mount names DRV1 in every case, because the drive rule matches a lookup of any index; the
    // index shows only in the drive lookup.
    const Case cases[] = {
        {"defaults, drive index 0", "", 0, 0, 1, mountStatement("0x1000005", "V00001", "DRV1")},
        {"drive index 1", "", 1, 0, 1, mountStatement("0x1000005", "V00001", "DRV1")},
        {"drive index 5", "", 3, 2, 5, mountStatement("0x1000005", "V00001", "DRV1")},
        {"immediate, read-only, mount host", "blockmounts=false\nreadonlycartridge=TRUE\nmounthost=mh1\n", 1, 0, 1,
         mountStatement("0x1000005", "V00001", "DRV1", "immediate", "mh1", true)},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(driveRule("DRV1", "", false) + V00001_RULE, c.settings));
        const Frame frame = plfFrame(order(0x01, 0x00, "V00001"), 1, c.destination, c.drive, 0x01000005u);
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(expectOnlyInitialResponse(frame, 0x00, 0, "V00001"));
        EXPECT_EQ(normalizedRequests(),
                  (std::vector<std::string>{driveShow(c.index), namedVolumeShow("V00001"), c.mount}))
            << c.name;
        // Flags 0x00 ask for no completion, so nothing is filed in the wait list.
        EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 0u) << c.name;
    }
}

// The wait list completes a mount whose host asked for it once the server
// task has ended, with the volume's serials and category.
TEST_F(PLFMount01Test, RequiredCompletionFollowsTheEndOfTheTask)
{
    ASSERT_NO_FATAL_FAILURE(start(driveRule("DRV1", "", false) + V00001_RULE + MOUNT_DONE_RULE));
    const Frame frame = plfFrame(order(0x01, 0x80, "V00001"), 2, 1, 0, 0x02000010u);
    // Read before the order runs, since the initial response takes this id and the completion must
    // carry the next one of the same origin.
    const std::uint32_t id = nextId(2);
    execute(frame);
    std::vector<Frame> got = answers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], initialResponse(frame, id, 0x00, 0, "V00001"));
    // The entry is filed by the order itself; without it the walks in completePending() would find
    // nothing to complete.
    EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 1u);

    completePending();
    EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 0u);
    got = answers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], completion(0x20, frame, id + 1, 0x00, 0x0100, "V00001")) << LmTestHost::hex(got[0]);
}

// How the server ends a mount decides the completion code.
TEST_F(PLFMount01Test, EndOfTheServerTaskGivesTheCompletionCode)
{
    struct Case {
        const char* name;
        std::string end;
        std::string settings;
        std::uint8_t code;
    };
    // Errors with a known id have their own code, VRZ1015E giving 0x64 and VRZ1005E 0x49. For an
    // error without an id the setting decides: 0x40 when mounts block, 0x21 when they are
    // immediate.
    const Case cases[] = {
        {"success", "success text[\"H1\"]", "", 0x00},
        {"cancelled", "cancelled", "", 0x23},
        {"drive not available", "error loctext[\"VRZ1015E drive gone\"]", "", 0x64},
        {"volume in use", "error loctext[\"VRZ1005E in use\"]", "", 0x49},
        {"unknown error, blocking", "error loctext[\"no id\"]", "", 0x40},
        {"unknown error, immediate", "error loctext[\"no id\"]", "blockmounts=false\n", 0x21},
    };
    // Every case its own task id: the task-id keeper outlives the cases.
    std::uint32_t messageId = 0x01000020u;
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(driveRule("DRV1", "", false) + V00001_RULE +
                                          "on ^mount\n  accept\n  delay 50\n  " + c.end + "\nend\n",
                                      c.settings));
        SCOPED_TRACE(c.name);
        expectCompletionAfterTask(plfFrame(order(0x01, 0x80, "V00001"), 1, 1, 0, ++messageId), 0x20, c.code, 0x0100,
                                  "V00001");
    }
}

// The completion code table of a failed mount, and the fields of a
// completion without a volume record.
TEST_F(PLFMount01Test, PostExecuteMapsStatusAndReturnCode)
{
    struct Case {
        int status, returnCode;
        bool blocking;
        std::uint8_t code;
    };
    // The blocking setting counts for return codes without a code of their own: {6, 8} gives 0x40
    // when blocking and 0x21 when immediate. Return codes 3, 4 and 19 stay at 0x40 even for
    // immediate mounts. Status 5 gives 0x00 despite return code 25, which under status 6 means
    // 0x66.
    const Case cases[] = {
        {5, 25, false, 0x00}, {7, 8, false, 0x23}, {6, 7, true, 0x23},   {6, 10, true, 0x43},  {6, 17, true, 0x49},
        {6, 19, false, 0x40}, {6, 20, true, 0x43}, {6, 21, true, 0x62},  {6, 22, false, 0x62}, {6, 23, true, 0x62},
        {6, 24, true, 0x64},  {6, 25, true, 0x66}, {6, 8, true, 0x40},   {6, 8, false, 0x21},  {6, 3, false, 0x40},
        {6, 4, false, 0x40},  {6, 5, false, 0x21}, {6, 14, false, 0x21},
    };
    for (const Case& c : cases) {
        // The blocking setting is read from the configuration file, so each row needs a start of
        // its own before its request is built.
        ASSERT_NO_FATAL_FAILURE(start("", c.blocking ? "" : "blockmounts=false\n"));
        SCOPED_TRACE("status " + std::to_string(c.status) + " return code " + std::to_string(c.returnCode) +
                     " blocking " + std::to_string(c.blocking));
        expectPostExecuteCompletion(0x01, 0x20, c.status, c.returnCode, c.code);
    }
    EXPECT_TRUE(requests().empty());
}

// Every way a mount is refused before the mount request, with what the
// server got up to that point.
TEST_F(PLFMount01Test, RefusalsAnswerTheirERACode)
{
    struct Case {
        const char* name;
        std::string script;
        std::string volser;
        std::uint16_t target;
        std::uint8_t era, modifier;
        // The serial in the response is empty as long as the order fails before its volume is
        // considered, and is the order's own serial once the volume is the reason.
        std::string echoed;
        std::vector<std::string> requests;
    };
    const std::string drive = driveRule("DRV1", "", false);
    // The two refused targets fail before anything is sent. A serial that cannot be quoted gets
    // the same 0x66 as an unknown volume, but its request list ends with the drive lookup: the
    // name never reaches the server.
    const Case cases[] = {
        {"target 0xFF01", drive + V00001_RULE, "V00001", 0xFF01, 0x27, 0x21, "", {}},
        {"target 0xFFFE", drive + V00001_RULE, "V00001", 0xFFFE, 0x27, 0x21, "", {}},
        {"no drive at the index", V00001_RULE, "V00001", 0, 0x62, 0, "", {driveShow(1)}},
        {"unknown volume", drive, "V00002", 0, 0x66, 0, "V00002", {driveShow(1), namedVolumeShow("V00002")}},
        {"serial with a quote", drive, "V0\"01", 0, 0x66, 0, "V0\"01", {driveShow(1)}},
        {"serial with a backslash", drive, "V0\\01", 0, 0x66, 0, "V0\\01", {driveShow(1)}},
        {"serial with a semicolon", drive, "V0;01", 0, 0x66, 0, "V0;01", {driveShow(1)}},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(c.script));
        const Frame frame = plfFrame(order(0x01, 0x80, c.volser, c.target), 1, 1, 0, 0x01000030u);
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(expectOnlyInitialResponse(frame, c.era, c.modifier, c.echoed));
        EXPECT_EQ(normalizedRequests(), c.requests) << c.name;
        EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 0u) << c.name;
    }
}

// A server that drops the connection on every request: the drive lookup
// fails after the retries and the host is told the interface is down.
TEST_F(PLFMount01Test, LostServerAnswersERA0x62)
{
    // The API sleeps between its retries; the empty hook takes those waits out of the test.
    // TearDown() removes it again, so later tests sleep as usual.
    setApiSleepHook([](unsigned) {});
    ASSERT_NO_FATAL_FAILURE(start(driveRule("DRV1", "", false), "", {"--close-after", "2"}));
    const Frame frame = plfFrame(order(0x01, 0x80, "V00001"), 1, 1, 0, 0x01000031u);
    ASSERT_NO_FATAL_FAILURE(expectOnlyInitialResponse(frame, 0x62, 0, ""));
    const std::vector<std::string> sent = normalizedRequests();
    // The number of retries is left open. What counts is that at least one request was sent and
    // that each one is the same drive lookup, so the order never went on to the volume or the
    // mount.
    EXPECT_FALSE(sent.empty());
    for (const std::string& s : sent) {
        EXPECT_EQ(s, driveShow(1));
    }
}

// A refused mount: with a completion message required the host hears 0x40
// and nothing more happens; without one it hears 0x00 and the target
// category move is made all the same.
TEST_F(PLFMount01Test, RefusedMountWithAndWithoutCompletionMessage)
{
    const std::string refuse = "on ^mount\n  unacceptable\nend\n";
    struct Case {
        std::uint8_t flags;
        std::uint8_t era;
        std::vector<std::string> after;
    };
    // The second row expects the move after a mount that did not happen, because the refusal is
    // passed over when no completion was asked for.
    const Case cases[] = {
        {0x80, 0x40, {}},
        {0x00, 0x00, {groupShow("0x200"), moveStatement("V00001", "0x200")}},
    };
    for (const Case& c : cases) {
        // The group rule serves both cases, so the missing move in the first is due to the refusal
        // and not to a missing group.
        ASSERT_NO_FATAL_FAILURE(start(driveRule("DRV1", "", false) + V00001_RULE + GROUP_RULE + refuse));
        const Frame frame = plfFrame(order(0x01, c.flags, "V00001", 0x200), 1, 1, 0, 0x01000040u);
        // Unlike a demount's, the response names the volume, even when the answer is the refusal
        // 0x40.
        ASSERT_NO_FATAL_FAILURE(expectOnlyInitialResponse(frame, c.era, 0, "V00001"));
        std::vector<std::string> expected = {driveShow(1), namedVolumeShow("V00001"),
                                             mountStatement("0x1000040", "V00001", "DRV1")};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(normalizedRequests(), expected) << int(c.flags);
        EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 0u);
    }
}

// A target category moves the mounted volume into its group; a missing
// group is created and linked to the emulator's application first.
TEST_F(PLFMount01Test, TargetCategoryMovesTheVolume)
{
    struct Case {
        std::uint16_t target;
        bool groupExists;
        std::string group;
    };
    // The group is named after the category in lower-case hex without leading zeros: 0xFF10
    // becomes "0xff10". 0xFF00, 0xFF10 and 0xFFFF are valid targets, although 0xFF01 and 0xFFFE
    // are refused.
    const Case cases[] = {
        {0x200, true, "0x200"}, {0xFF10, false, "0xff10"}, {0xFFFF, false, "0xffff"}, {0xFF00, false, "0xff00"}};
    for (const Case& c : cases) {
        // Leaving the group rule out makes the group lookup find nothing, and that is what brings
        // on the two create statements.
        ASSERT_NO_FATAL_FAILURE(start(driveRule("DRV1", "", false) + V00001_RULE + (c.groupExists ? GROUP_RULE : "")));
        const Frame frame = plfFrame(order(0x01, 0x00, "V00001", c.target), 1, 1, 0, 0x01000050u);
        SCOPED_TRACE(c.group);
        ASSERT_NO_FATAL_FAILURE(expectOnlyInitialResponse(frame, 0x00, 0, "V00001"));
        std::vector<std::string> expected = {driveShow(1), namedVolumeShow("V00001"),
                                             mountStatement("0x1000050", "V00001", "DRV1"), groupShow(c.group)};
        if (!c.groupExists) {
            expected.push_back("create task[#] type[CartridgeGroup] set[\"CartridgeGroupName\" \"" + c.group +
                               "\"] set[\"CartridgeGroupPriority\" \"1000\"];");
            // The link names the group and so has to follow its creation, and the move comes last
            // because it needs the group to exist. The task id of the link is a fixed word, which
            // normalizedRequests() leaves alone since it replaces only ids made of digits.
            expected.push_back(
                "create task[\"6261lmcga\"] type[CartridgeGroupApplication] set[\"CartridgeGroupName\" \"" + c.group +
                "\" ] set[\"ApplicationName\" \"6261LM\"];");
        }
        expected.push_back(moveStatement("V00001", c.group));
        EXPECT_EQ(normalizedRequests(), expected) << c.group;
    }
}

// Six EBCDIC blanks ask for the first volume of the source category (or of
// the alternate one) whose cartridge no task holds.
TEST_F(PLFMount01Test, CategoryMountTakesTheFirstFreeVolume)
{
    const std::string drive = driveRule("DRV1", "", false);
    // A success without text is an empty result and not an error. The rule failing100 below makes
    // the search itself fail, and the two lead to different answers.
    const std::string empty100 = "on \"CartridgeGroupName\" \"0x100\"\\)\n  success\nend\n";
    // VA1 is busy wherever this rule is used with busyPA1. The cartridge of VA2 contains a quote
    // and cannot go into a busy query, so that volume is passed over without a statement. VA3 is
    // then the first candidate that can be free.
    const std::string full200 = "on \"CartridgeGroupName\" \"0x200\"\\)\n  success " +
                                volumeRecord("VA1", "PA1", "0x200") + " " + volumeRecord("VA2", "PA\"2", "0x200") +
                                " " + volumeRecord("VA3", "PA3", "0x200") + " " + volumeRecord("VA4", "PA4", "0x200") +
                                "\nend\n";
    const std::string busyPA1 = "on \"CartridgePCL\" \"PA1\"\n  success " + cartridgeRecord("PA1") + "\nend\n";
    const std::string busyPA3 = "on \"CartridgePCL\" \"PA3\"\n  success " + cartridgeRecord("PA3") + "\nend\n";
    const std::string busyPA4 = "on \"CartridgePCL\" \"PA4\"\n  success " + cartridgeRecord("PA4") + "\nend\n";
    const std::string failing100 = "on \"CartridgeGroupName\" \"0x100\"\\)\n  error loctext[\"no id\"]\nend\n";
    struct Case {
        const char* name;
        std::string script;
        std::uint16_t alt;
        std::uint8_t era;
        std::string volser;
        std::vector<std::string> requests;
    };
    // An empty source category leads on to the alternate one, where 0 means there is none. Nothing
    // free anywhere gives 0x67, whether the categories are empty or their cartridges busy. A
    // failed search gives 0x66 and ends the order at once: the alternate 0x200 is set in the last
    // case but not searched.
    const Case cases[] = {
        {"empty category, no alternate", drive + empty100, 0, 0x67, "", {driveShow(1), categoryShow("0x100")}},
        {"empty category, the alternate holds volumes",
         drive + empty100 + full200 + busyPA1,
         0x200,
         0x00,
         "VA3",
         {driveShow(1), categoryShow("0x100"), categoryShow("0x200"), busyShow("PA1"), busyShow("PA3"),
          mountStatement("0x1000060", "VA3", "DRV1")}},
        {"every cartridge busy",
         drive + empty100 + full200 + busyPA1 + busyPA3 + busyPA4,
         0x200,
         0x67,
         "",
         {driveShow(1), categoryShow("0x100"), categoryShow("0x200"), busyShow("PA1"), busyShow("PA3"),
          busyShow("PA4")}},
        {"search fails", drive + failing100, 0x200, 0x66, "", {driveShow(1), categoryShow("0x100")}},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(c.script));
        // The target is 0, which asks for no move, so a successful order ends with the mount
        // statement.
        const Frame frame = plfFrame(order(0x01, 0x00, "      ", 0, 0x100, c.alt), 1, 1, 0, 0x01000060u);
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(expectOnlyInitialResponse(frame, c.era, 0, c.volser));
        EXPECT_EQ(normalizedRequests(), c.requests) << c.name;
    }
}

// Six EBCDIC at signs are a volume named "@@@@@@", not a category mount.
TEST_F(PLFMount01Test, AtSignsNameAVolume)
{
    ASSERT_NO_FATAL_FAILURE(start(driveRule("DRV1", "", false)));
    // The source category 0x100 is set on purpose: a category mount would search that group, while
    // the expected requests hold a lookup by name.
    const Frame frame = plfFrame(order(0x01, 0x00, "@@@@@@", 0, 0x100), 1, 1, 0, 0x01000061u);
    ASSERT_NO_FATAL_FAILURE(expectOnlyInitialResponse(frame, 0x66, 0, "@@@@@@"));
    EXPECT_EQ(normalizedRequests(), (std::vector<std::string>{driveShow(1), namedVolumeShow("@@@@@@")}));
}

// With synchronous mounts the answer waits for the end of the mount, and the
// next walk of the wait list finds the task finished.
TEST_F(PLFMount01Test, SynchronousMountIsFiledFinished)
{
    // With syncmount=true the order returns only after the delayed success of the mount rule, so
    // the task has already ended when execute() comes back.
    ASSERT_NO_FATAL_FAILURE(start(driveRule("DRV1", "", false) + V00001_RULE + MOUNT_DONE_RULE, "syncmount=true\n"));
    const Frame frame = plfFrame(order(0x01, 0x80, "V00001"), 1, 1, 0, 0x01000070u);
    const std::uint32_t id = nextId(1);
    execute(frame);
    std::vector<Frame> got = answers();
    // Just the initial response may have arrived by now. Although the task is finished, its
    // completion is left to the wait list.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], initialResponse(frame, id, 0x00, 0, "V00001"));
    std::string response, volume, drive;
    // The keeper is asked with the message id in unpadded hex, the same text the mount statement
    // carries. Status 5 is the one that the completion table above turns into 0x00.
    EXPECT_EQ(TaskIdKeeper().getTaskIdStatus("0x1000070", nullptr, response, volume, drive), 5);
    EXPECT_EQ(volume, "V00001");
    EXPECT_EQ(drive, "DRV1");

    // A single walk is enough, where completePending() allows up to five, because no running task
    // has to be waited for.
    ZULDInterface().checkWaitRequests(link);
    got = answers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], completion(0x20, frame, id + 1, 0x00, 0x0100, "V00001"));
}

} // namespace
