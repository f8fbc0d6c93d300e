// Unmounts and cancels against the media-manager server stand-in: request
// texts, filing, the drive-cartridge access, and the unmount a refused
// cancel turns into.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "MountE2EFixture.h"
#include "TaskIdKeeper.h"
#include "zuldcapi.h"

namespace mounttest {
namespace {

// Added to an unmount when the caller passes a record for the drive-cartridge access; the unmounts
// without such a record carry no report. The answer brings its values in this order, so the order
// counts as much as the names.
const char* const kDcaReport =
    "report[DriveCartridgeAccess.\"DriveName\" DriveCartridgeAccess.\"CartridgePCL\" "
    "DriveCartridgeAccess.\"ApplicationName\" DriveCartridgeAccess.\"AIName\" "
    "DriveCartridgeAccess.\"DriveCartridgeAccessTimeMount\" "
    "DriveCartridgeAccess.\"DriveCartridgeAccessTimeUnmount\" "
    "DriveCartridgeAccess.\"BytesTransferedFromHost\" DriveCartridgeAccess.\"BytesWrittenToTape\" "
    "DriveCartridgeAccess.\"BytesTransferedToHost\" DriveCartridgeAccess.\"BytesReadFromTape\" "
    "DriveCartridgeAccess.\"ReadCompression\" DriveCartridgeAccess.\"WriteCompression\" "
    "DriveCartridgeAccess.\"DriveCartridgeAccessHardReadErrorCount\" "
    "DriveCartridgeAccess.\"DriveCartridgeAccessSoftReadErrorCount\" "
    "DriveCartridgeAccess.\"DriveCartridgeAccessHardWriteErrorCount\" "
    "DriveCartridgeAccess.\"DriveCartridgeAccessSoftWriteErrorCount\" "
    "DriveCartridgeAccess.\"NonMediumErrors\" DriveCartridgeAccess.\"LifeTimeLoadCycles\" "
    "DriveCartridgeAccess.\"LifeTimeCleaningCycles\" DriveCartridgeAccess.\"CleaningRequired\" "
    "DriveCartridgeAccess.\"NominalCapacity\" DriveCartridgeAccess.\"RemainingCapacity\" "
    "DriveCartridgeAccess.\"TapeAlertFlags\"]";

// The cancel names the server's task id S1, found by a lookup, and not the caller's C1. It is
// spelled "TaskId", so the script pattern with "TaskID" answers the lookup and not the cancel.
const char* const kCancelS1 = "cancel task[\"{tid}\"] match[streq(Task.\"TaskId\" \"S1\")];\n";
const char* const kClientC1 = " match[streq(Task.\"ClientTaskId\" \"C1\")]";

// The count that tells whether the cartridge is mounted in the drive. The two conditions follow
// each other without a blank, unlike in the cancel of a blocked mount, and the text is compared as
// it stands.
std::string physicalCount(const std::string& drive, const std::string& pcl)
{
    return " report[MountPhysical.\"MountPhysicalId\"] match[and(streq(MountPhysical.\"DriveName\" "
           "\"" +
           drive + "\")streq(MountPhysical.\"CartridgePCL\" \"" + pcl + "\"))]";
}

TEST_F(MountE2E, UnmountAndCancelRequestTexts)
{
    // One script serves the whole table: ACC1 leads to drive DRV7, VOL001 to cartridge ABC123, and
    // a task search to S1. These are the values that turn up in the later requests of each case.
    const std::string lookups = answer("DM\\.\"Handle\"", dmRecord("DRV7", "ACC1")) +
                                answer("Volume\\.\"VolumeName\" \"VOL001\"", volumeRecord("VOL001", "ABC123")) +
                                answer("Task\\.\"TaskID\"", taskRecord("S1", "DRV1", "ABC123"));
    // The sent lists are in order, since each lookup supplies a value for what follows. The cancel
    // through a drive manager needs three: the drive, the cartridge, then the task that has both.
    // A task id of the caller, "U-1", is used unchanged.
    const CallCase cases[] = {
        {"volume unmount",
         [](ZULDHandle h) {
             // The record's contents are not looked at here; passing it is what brings the report
             // into the request.
             zuldDCA dca;
             return zuldUnmountVolume(h, "VOL001", &dca, 1, nullptr, nullptr);
         },
         {exact(std::string("unmount task[\"{tid}\"] volname[\"VOL001\"] ") + kDcaReport + ";\n")}},
        {"drive unmount with the caller's task id",
         [](ZULDHandle h) { return zuldUnmountDrive(h, "DRV1", 1, "U-1", nullptr); },
         {exact("unmount task[\"U-1\"] type[DRIVE] match[streq(Drive.\"DriveName\" \"DRV1\")];\n")}},
        {"unmount of a drive manager's drive",
         [](ZULDHandle h) { return zuldUnmountHandle(h, "ACC1", nullptr, 1, nullptr, nullptr); },
         {holds(" match[streq(DM.\"Handle\" \"ACC1\")]"),
          exact("unmount task[\"{tid}\"] type[DRIVE] match[streq(Drive.\"DriveName\" "
                "\"DRV7\")];\n")}},
        {"cancel of a client task id",
         [](ZULDHandle h) { return zuldCancelMount(h, "C1"); },
         {holds(kClientC1), exact(kCancelS1)}},
        {"cancel of a blocked mount",
         [](ZULDHandle h) { return zuldCancelBlockedMount(h, "C1"); },
         {holds(kClientC1), exact("cancel task[\"{tid}\"] match[and(streq(Task.\"TaskId\" \"S1\") "
                                  "streq(Task.\"TaskState\" \"blocked\"))];\n")}},
        {"cancel of a volume's mount on a drive",
         [](ZULDHandle h) { return zuldCancelMountVD(h, "VOL001", "DRV1"); },
         {holds(" match[streq(Volume.\"VolumeName\" \"VOL001\")]"),
          holds(" match[and(streq(Task.\"theTaskDriveName\" \"DRV1\")"
                "streq(Task.\"theTaskCartridgePCL\" \"ABC123\"))]"),
          exact(kCancelS1)}},
        {"cancel of a volume's mount through a drive manager",
         [](ZULDHandle h) { return zuldCancelMountVH(h, "VOL001", "ACC1"); },
         {holds(" match[streq(DM.\"Handle\" \"ACC1\")]"), holds(" match[streq(Volume.\"VolumeName\" \"VOL001\")]"),
          holds(" match[and(streq(Task.\"theTaskDriveName\" \"DRV7\")"
                "streq(Task.\"theTaskCartridgePCL\" \"ABC123\"))]"),
          exact(kCancelS1)}},
    };
    for (const CallCase& c : cases)
        expectCall(c.what, lookups, c.call, ZULD_OK, c.sent);
}

// Without waiting, acceptance is enough: the script sends no final result, and the calls still
// return ZULD_OK. What remains is an entry under the caller's task id, which a newly made
// TaskIdKeeper can find.
TEST_F(MountE2E, UnmountWithoutWaitIsFiled)
{
    start("on ^unmount\n  accept\nend\n");
    EXPECT_EQ(zuldUnmountVolume(h, "VOL001", nullptr, 0, "UNM-V", nullptr), ZULD_OK);
    EXPECT_EQ(zuldUnmountDrive(h, "DRV1", 0, "UNM-D", nullptr), ZULD_OK);
    struct Case {
        const char* id;
        const char* volume;
        const char* drive;
    } cases[] = {{"UNM-V", "VOL001", ""}, {"UNM-D", "", "DRV1"}};
    for (const Case& c : cases) {
        int operation = 0;
        // The question marks show that the status call writes both texts: the one that was not
        // part of the unmount must come back empty, not untouched.
        std::string response, volume = "?", drive = "?";
        EXPECT_EQ(TaskIdKeeper().getTaskIdStatus(c.id, &operation, response, volume, drive), 3);
        EXPECT_EQ(operation, TaskIdKeeper::kUnmount);
        EXPECT_EQ(volume, c.volume);
        EXPECT_EQ(drive, c.drive);
    }
}

TEST_F(MountE2E, UnmountHandsBackTheAccessOrTheFailure)
{
    // One value for each of the 23 attributes of kDcaReport, in the same order. The seventh is the
    // bytes from the host: 3145728 / 1048576 gives the 3 MB expected below. The eleventh, "0x10",
    // is hexadecimal for 16. The last lists the numbers of the flags that are set.
    std::vector<std::string> dca = {"DRV1", "ABC123",  "app",     "ai", "2026-01-05-07.08.09.120000",
                                    "",     "3145728", "1048575", "0",  "0",
                                    "0x10", "0",       "0",       "0",  "0",
                                    "0",    "0",       "7",       "2",  "1",
                                    "0",    "0",       "3 20 64"};
    start(answer("volname\\[\"VOL001\"\\]", quoted(dca)) +
          "on VOL002\n  accept\n  error loctext[\"VRZ1101E unmount failed\"]\nend\n");
    zuldDCA record;
    // A pattern other than zero, so that a field the call left alone would not pass for a real
    // value.
    std::memset(&record, 0x55, sizeof record);
    EXPECT_EQ(zuldUnmountVolume(h, "VOL001", &record, 1, nullptr, nullptr), ZULD_OK);
    EXPECT_STREQ(record.pcl, "ABC123");
    EXPECT_EQ(record.MBTransferedFromHost, 3);
    EXPECT_EQ(record.ReadCompression, 16);
    // The flag number is the index itself: 20 from "3 20 64" sets element 20, not 19.
    EXPECT_EQ(record.TapeAlertFlags[20], 1);

    zuldFailure f;
    std::memset(&f, 0, sizeof f);
    std::strcpy(f.slot, "KEPT");
    // The server accepts this unmount and then reports VRZ1101E, which becomes the result 51, so
    // acceptance alone does not count when the caller waits.
    EXPECT_EQ(zuldUnmountVolume(h, "VOL002", &record, 1, nullptr, &f), 51);
    EXPECT_EQ(f.fi, ZULD_FI_UNMOUNT);
    EXPECT_STREQ(f.slot, "KEPT") << "an unmount does not clear the failure record";
}

// After a refused cancel the call counts the physical mounts of the task's drive and cartridge
// until one appears, ten times at most, and then unmounts. The unmount is sent even if no mount
// was seen, and its outcome is what the caller gets, not the refusal.
TEST_F(MountE2E, RefusedCancelTurnsIntoAnUnmountOfTheDrive)
{
    struct Case {
        const char* what;
        std::function<int(ZULDHandle)> cancel;
        // The drive in the server's task record, which the polls ask about. It can differ from the
        // drive that is unmounted: in the last case DRVT is polled, but DRV1, the caller's
        // argument, is unmounted.
        std::string taskDrive;
        std::string unmounted;
        int zeroCounts;
        std::string unmountAnswer;
        int result;
    } cases[] = {
        {"mount seen after two polls", [](ZULDHandle h) { return zuldCancelMount(h, "C1"); }, "DRV1", "DRV1", 2,
         "success", ZULD_OK},
        {"mount never seen, unmount fails", [](ZULDHandle h) { return zuldCancelMount(h, "C1"); }, "DRV1", "DRV1", 10,
         "error loctext[\"VRZ1101E\"]", 51},
        {"drive argument is unmounted", [](ZULDHandle h) { return zuldCancelMountVD(h, "VOL001", "DRV1"); }, "DRVT",
         "DRV1", 0, "success", ZULD_OK},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script = answer("Task\\.\"TaskID\"", taskRecord("S1", c.taskDrive, "ABC123")) +
                             answer("Volume\\.\"VolumeName\"", volumeRecord("VOL001", "ABC123")) +
                             "on ^cancel\n  accept\n  error loctext[\"VRZ1017E too late\"]\nend\n" +
                             "on ^unmount\n  accept\n  " + c.unmountAnswer + "\nend\n";
        // Each pass adds one answer of "0", and the "1" after the loop is for the polls that
        // follow. With two zeros the third poll sees the mount; with ten the polls end before the
        // "1" is reached.
        for (int i = 0; i < c.zeroCounts; ++i) {
            script += answer("MountPhysicalId", "text[\"0\"]", true);
        }
        script += answer("MountPhysicalId", "text[\"1\"]");
        start(script);
        // The hook counts the sleeps in place of real waiting; the case with ten empty polls would
        // otherwise take 100 seconds.
        setApiSleepHook(countSleeps);
        EXPECT_EQ(c.cancel(h), c.result);
        // The poll that sees the mount comes on top of the empty ones: 2 zeros make 3 polls. At 10
        // zeros the limit is reached and no further poll follows. A sleep of 10 seconds follows
        // each empty poll, the tenth included.
        const int polls = c.zeroCounts < 10 ? c.zeroCounts + 1 : 10;
        EXPECT_EQ(sleeps, c.zeroCounts);
        EXPECT_EQ(sleptSeconds, 10u * c.zeroCounts);
        std::vector<Sent> sent;
        // Only the cancel by volume and drive looks up the volume first, and in this table it is
        // also the only case whose two drives differ. A new case with equal drives for that call
        // would need another condition here.
        if (c.unmounted != c.taskDrive)
            sent.push_back(holds("Volume.\"VolumeName\""));
        sent.push_back(holds("Task.\"TaskID\""));
        sent.push_back(exact(kCancelS1));
        for (int i = 0; i < polls; ++i)
            sent.push_back(holds(physicalCount(c.taskDrive, "ABC123")));
        sent.push_back(
            exact("unmount task[\"{tid}\"] type[DRIVE] match[streq(Drive.\"DriveName\" \"" + c.unmounted + "\")];\n"));
        expectSent(sent);
    }
}

// In these cases no unmount may follow. Either the lookup gives no single usable task, and then no
// cancel is sent, or the cancel is one for a blocked mount, whose outcome is returned as it is:
// VRZ1017E gives 22 here and starts no polling.
TEST_F(MountE2E, CancelOutcomesWithoutFallback)
{
    struct Case {
        const char* what;
        // The records the task lookup returns. In the two unquotable cases the text is escaped
        // twice, for C++ and for the record, so the values meant are S"1 and DRV\1. The drive is
        // not part of the cancel text, yet it is checked before the cancel goes out.
        std::string tasks;
        std::string cancel;
        std::function<int(ZULDHandle)> call;
        int result;
        bool cancelSent;
    } cases[] = {
        {"two tasks carry the client id", taskRecord("S1", "DRV1", "A") + " " + taskRecord("S2", "DRV2", "B"),
         "success", [](ZULDHandle h) { return zuldCancelMount(h, "C1"); }, ZULD_NOT_UNIQUE, false},
        {"no task carries it", "", "success", [](ZULDHandle h) { return zuldCancelMount(h, "C1"); }, ZULD_NOT_FOUND,
         false},
        {"server task id that cannot be quoted", taskRecord("S\\\"1", "DRV1", "A"), "success",
         [](ZULDHandle h) { return zuldCancelMount(h, "C1"); }, ZULD_INVALID_PARAMETER, false},
        {"task drive that cannot be quoted", taskRecord("S1", "DRV\\\\1", "A"), "success",
         [](ZULDHandle h) { return zuldCancelMount(h, "C1"); }, ZULD_INVALID_PARAMETER, false},
        {"blocked cancel refused", taskRecord("S1", "DRV1", "A"), "error loctext[\"VRZ1017E\"]",
         [](ZULDHandle h) { return zuldCancelBlockedMount(h, "C1"); }, 22, true},
        {"cancel cancelled", taskRecord("S1", "DRV1", "A"), "cancelled",
         [](ZULDHandle h) { return zuldCancelBlockedMount(h, "C1"); }, ZULD_CANCELLED, true},
        {"two blocked tasks", taskRecord("S1", "DRV1", "A") + " " + taskRecord("S2", "DRV2", "B"), "success",
         [](ZULDHandle h) { return zuldCancelBlockedMount(h, "C1"); }, ZULD_NOT_UNIQUE, false},
    };
    for (const Case& c : cases) {
        std::vector<Sent> sent = {holds(kClientC1)};
        if (c.cancelSent)
            sent.push_back(holds("cancel task"));
        const std::string script =
            answer("Task\\.\"TaskID\"", c.tasks) + "on ^cancel\n  accept\n  " + c.cancel + "\nend\n";
        expectCall(c.what, script, c.call, c.result, sent);
    }
}

TEST_F(MountE2E, UnmountAndCancelRefuseMissingOrUnquotableKeys)
{
    start();
    // A missing key, and the three characters that are refused: a quote, a backslash and a
    // semicolon.
    const char* bad[] = {nullptr, "a\"b", "a\\b", "a;b"};
    for (const char* b : bad) {
        EXPECT_EQ(zuldUnmountVolume(h, b, nullptr, 1, nullptr, nullptr), 2);
        EXPECT_EQ(zuldUnmountDrive(h, b, 0, nullptr, nullptr), 2);
        EXPECT_EQ(zuldUnmountHandle(h, b, nullptr, 1, nullptr, nullptr), 2);
        EXPECT_EQ(zuldCancelMount(h, b), 2);
        EXPECT_EQ(zuldCancelBlockedMount(h, b), 2);
        // The calls with two keys get one good key each time, so the 2 can only come from the bad
        // one, whichever place it has.
        EXPECT_EQ(zuldCancelMountVD(h, b, "DRV1"), 2);
        EXPECT_EQ(zuldCancelMountVD(h, "VOL001", b), 2);
        EXPECT_EQ(zuldCancelMountVH(h, b, "ACC1"), 2);
        EXPECT_EQ(zuldCancelMountVH(h, "VOL001", b), 2);
    }
    // A task id chosen by the caller goes into the request between quotes too, and the same rule
    // applies to it.
    EXPECT_EQ(zuldUnmountVolume(h, "VOL001", nullptr, 1, "T\"1", nullptr), 2);
    EXPECT_EQ(zuldUnmountDrive(h, "DRV1", 1, "T;1", nullptr), 2);
    EXPECT_EQ(zuldUnmountVolume(nullptr, "V", nullptr, 1, nullptr, nullptr), 0);
    EXPECT_EQ(zuldUnmountDrive(nullptr, "D", 1, nullptr, nullptr), 0);
    EXPECT_EQ(zuldUnmountHandle(nullptr, "A", nullptr, 1, nullptr, nullptr), 0);
    EXPECT_EQ(zuldCancelMount(nullptr, "C"), 0);
    EXPECT_EQ(zuldCancelBlockedMount(nullptr, "C"), 0);
    EXPECT_EQ(zuldCancelMountVD(nullptr, "V", "D"), 0);
    EXPECT_EQ(zuldCancelMountVH(nullptr, "V", "A"), 0);
    // Some of these calls begin with a lookup, and one of their keys was good. That nothing was
    // sent shows that both keys are checked before the first lookup.
    EXPECT_EQ(requests(), "");
}

} // namespace
} // namespace mounttest
