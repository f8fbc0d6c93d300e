/*
 * Puts mount, unmount and cancel statements to a catalogue service and checks both the answers and
 * the state they leave behind. ask() returns the answers at once, with each delay written as an
 * entry such as "+1000 ms" before the answer it holds back. The state behind them changes only as
 * wait() lets that time pass, so a test can look at a task halfway with show(). A number passed to
 * ask() is the connection of the request, and an answer meant for another connection is marked
 * with "to" and its number.
 */
#include "CatalogueTesting.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace catalogue {
namespace {

using std::chrono::milliseconds;

// Library L1 has three cartridges but two drives, so a third mount there finds no free drive. The
// only drive of L2 is disabled, so V4 cannot be mounted at all. Only D2 has a DM, which ties it to
// hostB. The server settings must stay on the first line, because some tests cut that line off and
// put their own in its place.
const std::string fixture = "server MountTime=1000 UnmountTime=500\n"
                            "Library LibraryName=L1\n"
                            "Library LibraryName=L2\n"
                            "Cartridge CartridgePCL=P1 LibraryName=L1\n"
                            "Cartridge CartridgePCL=P2 LibraryName=L1\n"
                            "Cartridge CartridgePCL=P3 LibraryName=L1\n"
                            "Cartridge CartridgePCL=P4 LibraryName=L2\n"
                            "Slot SlotName=A01 LibraryName=L1 CartridgePCL=P1\n"
                            "Slot SlotName=A02 LibraryName=L1 CartridgePCL=P2\n"
                            "Slot SlotName=A03 LibraryName=L1 CartridgePCL=P3\n"
                            "Slot SlotName=B01 LibraryName=L2 CartridgePCL=P4\n"
                            "Drive DriveName=D1 LibraryName=L1\n"
                            "Drive DriveName=D2 LibraryName=L1\n"
                            "Drive DriveName=D3 LibraryName=L2 DriveDisabled=true\n"
                            "DM DMName=M2 DriveName=D2 DMHost=hostB Handle=/dev/tape2\n"
                            "Volume VolumeName=V1 CartridgePCL=P1 ApplicationName=APP\n"
                            "Volume VolumeName=V2 CartridgePCL=P2\n"
                            "Volume VolumeName=V3 CartridgePCL=P3\n"
                            "Volume VolumeName=V4 CartridgePCL=P4\n";

// The volume mount of the client API, without its optional clauses.
std::string mountVolume(const std::string& task, const std::string& volume, const std::string& extra = "")
{
    // The extra clauses are inserted as they are, so they must bring their own leading blank.
    return "mount task[\"" + task + "\"] volname[\"" + volume + "\"] report[MountLogical.\"MountLogicalHandle\"]" +
           extra + " when[\"blocking\"];";
}

// Asks for no report, so a successful final carries no text.
std::string unmountVolume(const std::string& task, const std::string& volume)
{
    return "unmount task[\"" + task + "\"] volname[\"" + volume + "\"];";
}

// Asks for 23 attributes, a number that the test of the unmount report uses to count the quotes in
// the answer. Its checks also depend on the order given here.
const char* const dcaReport =
    R"(report[DriveCartridgeAccess."DriveName" DriveCartridgeAccess."CartridgePCL" DriveCartridgeAccess."ApplicationName" DriveCartridgeAccess."AIName" DriveCartridgeAccess."DriveCartridgeAccessTimeMount" DriveCartridgeAccess."DriveCartridgeAccessTimeUnmount" DriveCartridgeAccess."BytesTransferedFromHost" DriveCartridgeAccess."BytesWrittenToTape" DriveCartridgeAccess."BytesTransferedToHost" DriveCartridgeAccess."BytesReadFromTape" DriveCartridgeAccess."ReadCompression" DriveCartridgeAccess."WriteCompression" DriveCartridgeAccess."DriveCartridgeAccessHardReadErrorCount" DriveCartridgeAccess."DriveCartridgeAccessSoftReadErrorCount" DriveCartridgeAccess."DriveCartridgeAccessHardWriteErrorCount" DriveCartridgeAccess."DriveCartridgeAccessSoftWriteErrorCount" DriveCartridgeAccess."NonMediumErrors" DriveCartridgeAccess."LifeTimeLoadCycles" DriveCartridgeAccess."LifeTimeCleaningCycles" DriveCartridgeAccess."CleaningRequired" DriveCartridgeAccess."NominalCapacity" DriveCartridgeAccess."RemainingCapacity" DriveCartridgeAccess."TapeAlertFlags"])";

bool startsWith(const std::string& s, const std::string& head)
{
    return s.rfind(head, 0) == 0;
}

// Finds a task by the name its client gave it, not by the TaskId of the service. The result is an
// empty string when there is no such task, which is how the tests see that one has ended.
std::string taskOf(ServiceUnderTest& s, const std::string& clientTask, const char* report)
{
    return s.show(report, "streq(Task.\"ClientTaskId\" \"" + clientTask + "\")");
}

TEST(Mount, TheFinalComesAfterTheMountTime)
{
    ServiceUnderTest s(fixture);
    auto answers = s.ask(mountVolume("T", "V1"));
    // Accepted, the delay and the final. The final is already known here, although the mount it
    // reports is still under way in the state checked next.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], acceptedFor());
    EXPECT_EQ(answers[1], "+1000 ms");
    EXPECT_TRUE(startsWith(answers[2], R"(response task["T"] success text["M)")) << answers[2];
    const char* state = R"(Task."TaskState" Task."UserHelpState" Task."theTaskDriveName" Task."TaskType")";
    // No drive was asked for; D1 is the first free one by name.
    EXPECT_EQ(taskOf(s, "T", state), R"(text["dispatched" "mountinprocess" "D1" "mount"])");

    s.wait(milliseconds(1000));
    EXPECT_EQ(taskOf(s, "T", state), "");
    // Cuts out the handle with its quotes and the end of the statement. From text["M1"]; this
    // leaves "M1"]; and dropping the last character below gives "M1"], which completes the text
    // that show() returns without a semicolon.
    std::string handle = answers[2].substr(answers[2].find("text[") + 5);
    EXPECT_EQ(s.show(R"(MountPhysical."DriveName" MountPhysical."SlotName" MountLogical."MountLogicalHandle")",
                     R"(streq(MountLogical."VolumeName" "V1"))"),
              R"(text["D1" "A01" )" + handle.substr(0, handle.size() - 1));
    // Reports on three kinds of object while matching only the volume, so the service has to
    // follow the links from V1 to its cartridge and on to the drive that holds it.
    EXPECT_EQ(s.show(R"(Volume."VolumeNumberMounts" Cartridge."CartridgeNumberMounts" Drive."DriveNumberMounts")",
                     R"(streq(Volume."VolumeName" "V1"))"),
              R"(text["1" "1" "1"])");
    // The slot is empty while the cartridge is in the drive, yet the physical mount above still
    // names A01 as the place it came from.
    EXPECT_EQ(s.show(R"(Slot."CartridgePCL")", R"(streq(Slot."SlotName" "A01"))"), R"(text[""])");
}

TEST(Mount, WhichDriveIsTaken)
{
    struct Case {
        const char* name;
        std::string request;
        const char* drive;
    };
    // In the second and third case the host decides: hostB is the host of D2's DM, so D2 goes
    // before D1, while hostC is known to no DM and the choice falls back to the first free drive.
    // The first case names no volume and finds its cartridge by a match.
    const Case cases[] = {
        {"FirstFreeByName",
         R"(mount task["T"] match[regex("^P2" Cartridge."CartridgePCL")] type[PARTITION] report[MountPhysical."DriveName"] when["immediate"];)",
         "D1"},
        {"OneOfTheHost", R"(mount task["T"] volname["V2"] report[MountPhysical."DriveName"] where["hostB"];)", "D2"},
        {"OneForAnUnknownHost", R"(mount task["T"] volname["V2"] report[MountPhysical."DriveName"] where["hostC"];)",
         "D1"},
        {"TheOneAskedFor",
         R"(mount task["T"] accessmode["readonly"] volname["V2"] report[MountPhysical."DriveName"] drive["D2"];)",
         "D2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service for each case, so that no drive is taken by an earlier mount.
        ServiceUnderTest s(fixture);
        EXPECT_EQ(s.data(c.request), std::string("text[\"") + c.drive + "\"]");
    }
}

TEST(Mount, TheLogicalHandleIsTheDeviceOfTheDrivesManager)
{
    ServiceUnderTest s(fixture);
    // The where clause leads to D2, and the answer is the Handle of its DM. D1 has no DM, which is
    // why the handle in the first test is a name starting with M instead.
    EXPECT_EQ(s.final(mountVolume("T", "V2", " where[\"hostB\"]")), successWith(R"(text["/dev/tape2"])"));
}

TEST(Mount, WithoutAMountTimeTheFinalFollowsAtOnce)
{
    // Replaces the first line of the fixture: everything after the first line end is kept and a
    // new server line is put in front.
    ServiceUnderTest s("server MountTime=0\n" + fixture.substr(fixture.find('\n') + 1));
    auto answers = s.ask(R"(mount task["T"] volname["V1"] report[MountPhysical."DriveName"];)");
    // With a mount time of 0 there is no entry for a delay between the two answers.
    EXPECT_EQ(answers, (std::vector<std::string>{acceptedFor(), successWith(R"(text["D1"])")}));
}

TEST(Mount, Refusals)
{
    ServiceUnderTest s(fixture);
    // These two mounts take D1 and D2, so that no drive of L1 is free for the cases below.
    s.ask(mountVolume("A", "V1"));
    s.ask(mountVolume("B", "V2"));
    struct Case {
        std::string request;
        const char* id;
    };
    // V3 is refused because it asks for an immediate mount and both drives are busy. V1 is being
    // mounted already, D3 is disabled, and V9 and D9 do not exist. V4 is refused although it says
    // blocking, since the only drive of its library is disabled and waiting would not help. The
    // last two have a when clause with an unknown word and no volume or match at all.
    const Case cases[] = {
        {R"(mount task["T"] volname["V3"] when["immediate"];)", "VRZ1017E"},
        {mountVolume("T", "V9"), "VRZ1401E"},
        {mountVolume("T", "V1"), "VRZ1003E"},
        {mountVolume("T", "V4", " drive[\"D3\"]"), "VRZ1005E"},
        {mountVolume("T", "V3", " drive[\"D9\"]"), "VRZ1401E"},
        {mountVolume("T", "V4"), "VRZ1017E"},
        {R"(mount task["T"] volname["V3"] when["later"];)", "VRZ1402E"},
        {R"(mount task["T"] report[MountPhysical."DriveName"];)", "VRZ1402E"},
    };
    for (const Case& c : cases) {
        auto answers = s.ask(c.request);
        // Even a refused request is accepted first; the error follows without a delay.
        ASSERT_EQ(answers.size(), 2u) << c.request;
        EXPECT_EQ(messageId(answers[1]), c.id) << c.request;
    }
    // Only mounts A and B are left, so a refused mount leaves no task behind.
    EXPECT_EQ(s.data(R"(show task["T"] reportmode[number] report[Task."TaskId"];)"), R"(text["2"])");
}

TEST(Mount, ABlockedMountsFinalGoesToItsConnectionWithTheUnmountThatFreesItsDrive)
{
    ServiceUnderTest s(fixture);
    s.ask(mountVolume("A", "V1"));
    s.ask(mountVolume("B", "V2"));
    s.wait(milliseconds(1000));
    // Sent on connection 1 and answered with accepted alone, because the service cannot know yet
    // when a drive will be free.
    EXPECT_EQ(s.ask(mountVolume("C", "V3"), 1), std::vector<std::string>{acceptedFor("C")});
    const char* state = R"(Task."TaskState" Task."UserHelpState")";
    EXPECT_EQ(taskOf(s, "C", state), R"(text["blocked" "mountpending"])");

    // Sent on connection 2. Its own final comes after 500 ms, and the freed drive then starts the
    // blocked mount, whose final follows another 1000 ms later, 1500 ms after the request, and is
    // marked for connection 1.
    auto answers = s.ask(unmountVolume("U", "V1"), 2);
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(answers[0], acceptedFor("U"));
    EXPECT_EQ(answers[1], "+500 ms");
    EXPECT_EQ(answers[2], successWith("", "U"));
    EXPECT_EQ(answers[3], "+1000 ms");
    EXPECT_TRUE(startsWith(answers[4], R"(to 1: response task["C"] success text[")")) << answers[4];
    // 499 ms and then 1 ms show that the mount gets its drive exactly when the 500 ms of the
    // unmount are over, not when the unmount is accepted.
    s.wait(milliseconds(499));
    EXPECT_EQ(taskOf(s, "C", state), R"(text["blocked" "mountpending"])");
    s.wait(milliseconds(1));
    EXPECT_EQ(taskOf(s, "C", state), R"(text["dispatched" "mountinprocess"])");
    s.wait(milliseconds(1000));
    EXPECT_EQ(taskOf(s, "C", state), "");
    EXPECT_EQ(s.show(R"(Drive."DriveName")", R"(streq(Drive."CartridgePCL" "P3"))"), R"(text["D1"])");
}

TEST(Cancel, ABlockedMountsCancelledGoesToItsConnectionWithTheCancelsAnswers)
{
    ServiceUnderTest s(fixture);
    s.ask(mountVolume("A", "V1"));
    s.ask(mountVolume("B", "V2"));
    s.ask(mountVolume("C", "V3"), 1);
    std::string id = taskOf(s, "C", R"(Task."TaskId")");
    ASSERT_TRUE(startsWith(id, "text[\"")) << id;
    // Takes the bare id out of the text: 6 characters go at the front and 2 at the end. From
    // text["42"], 10 characters long, substr(6, 2) leaves 42.
    id = id.substr(6, id.size() - 8);
    auto answers = s.ask("cancel task[\"X\"] match[and(streq(Task.\"TaskId\" \"" + id +
                             "\") streq(Task.\"TaskState\" \"blocked\"))];",
                         2);
    // The mount's cancelled comes before the success of the cancel that caused it, and without a
    // delay.
    EXPECT_EQ(answers, (std::vector<std::string>{acceptedFor("X"), R"(to 1: response task["C"] cancelled;)",
                                                 successWith("", "X")}));
    EXPECT_EQ(taskOf(s, "C", R"(Task."TaskId")"), "");
    // A freed drive no longer serves the cancelled mount.
    EXPECT_EQ(s.ask(unmountVolume("U", "V1")).size(), 3u);
}

TEST(Cancel, TasksThatHaveTheirDriveOrDoNotExist)
{
    ServiceUnderTest s(fixture);
    s.ask(mountVolume("A", "V1"));
    // A has its drive already, and only a mount that still waits for one can be cancelled. The
    // other two cases match no task and give no match clause.
    EXPECT_EQ(messageId(s.final(R"(cancel task["X"] match[streq(Task."ClientTaskId" "A")];)")), "VRZ1112E");
    EXPECT_EQ(messageId(s.final(R"(cancel task["X"] match[streq(Task."TaskId" "none")];)")), "VRZ1401E");
    EXPECT_EQ(messageId(s.final(R"(cancel task["X"];)")), "VRZ1402E");
}

TEST(Unmount, ReportsTheDriveCartridgeAccessAndPutsTheCartridgeHome)
{
    ServiceUnderTest s(fixture);
    s.ask(mountVolume("A", "V1"));
    s.wait(milliseconds(1000));
    auto answers = s.ask(std::string("unmount task[\"U\"] volname[\"V1\"] ") + dcaReport + ";");
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1], "+500 ms");
    const std::string& final = answers[2];
    // The mount time depends on the clock, so only the first two digits of its year are compared.
    // AIName is empty because the mount named none.
    EXPECT_TRUE(startsWith(final, R"(response task["U"] success text["D1" "P1" "APP" "" "20)")) << final;
    // Two quotes for each of the 23 values and two for the task name make 48, so a value left out
    // or added is noticed although the times are not compared.
    EXPECT_EQ(std::count(final.begin(), final.end(), '"'), 2 * (1 + 23)) << final;
    EXPECT_NE(final.find(R"("0" "0" "0" "0" "0" "0" "0" "0" "0" "0" "0" "0" "0" "0" "0" "0" "")"), std::string::npos);

    // The cartridge is back in its slot and the drive is empty only after the 500 ms of the
    // unmount.
    s.wait(milliseconds(500));
    EXPECT_EQ(s.show(R"(Slot."SlotName")", R"(streq(Slot."CartridgePCL" "P1"))"), R"(text["A01"])");
    EXPECT_EQ(s.show(R"(Drive."DriveStateHard")", R"(streq(Drive."DriveName" "D1"))"), R"(text["unloaded"])");
    EXPECT_EQ(s.data(R"(show task["T"] reportmode[number] report[MountLogical."MountLogicalId"];)"), R"(text["0"])");
}

TEST(Unmount, ByDriveAndIntoAnotherSlotWhenHomeIsTaken)
{
    // Both times are 0, so each request is complete when its answers are returned and no wait is
    // needed.
    ServiceUnderTest s("server MountTime=0 UnmountTime=0\n" + fixture.substr(fixture.find('\n') + 1));
    s.ask(mountVolume("A", "V1"));
    // Moves P2 from A02 into A01, the slot that P1 left for the drive. Now A02 is the only empty
    // slot in L1, so the place where P1 ends up is certain.
    EXPECT_EQ(s.final(R"(move task["T"] library["L1" "A02" "A01"];)"), successWith());
    EXPECT_EQ(s.ask(R"(unmount task["U"] type[DRIVE] match[streq(Drive."DriveName" "D1")];)"),
              (std::vector<std::string>{acceptedFor("U"), successWith("", "U")}));
    EXPECT_EQ(s.show(R"(Slot."SlotName")", R"(streq(Slot."CartridgePCL" "P1"))"), R"(text["A02"])");
}

TEST(Unmount, WhileTheMountIsUnderWayItWaitsForIt)
{
    ServiceUnderTest s(fixture);
    s.ask(mountVolume("A", "V1"));
    // 200 of the 1000 ms have passed, so the unmount first waits the remaining 800 ms and then
    // takes its own 500 ms, which gives the 1300 ms below.
    s.wait(milliseconds(200));
    auto answers = s.ask(unmountVolume("U", "V1"));
    EXPECT_EQ(answers, (std::vector<std::string>{acceptedFor("U"), "+1300 ms", successWith("", "U")}));
    // The first unmount has not finished, but a second one for the same volume is refused as if
    // the volume were not mounted.
    EXPECT_EQ(messageId(s.final(unmountVolume("W", "V1"))), "VRZ1109E");
}

TEST(Unmount, Refusals)
{
    // Nothing is mounted here. The volume and the drive that exist give one message id, and those
    // the catalogue does not know give another, whether the request names a volume or matches a
    // drive.
    ServiceUnderTest s(fixture);
    EXPECT_EQ(messageId(s.final(unmountVolume("U", "V9"))), "VRZ1401E");
    EXPECT_EQ(messageId(s.final(unmountVolume("U", "V2"))), "VRZ1109E");
    EXPECT_EQ(messageId(s.final(R"(unmount task["U"] type[DRIVE] match[streq(Drive."DriveName" "D2")];)")), "VRZ1109E");
    EXPECT_EQ(messageId(s.final(R"(unmount task["U"] type[DRIVE] match[streq(Drive."DriveName" "D9")];)")), "VRZ1401E");
}

} // namespace
} // namespace catalogue
