// Mounts against the media-manager server stand-in: the request texts, the
// tasks filed when not waiting, the answers handed back, the failure
// details and the waits after a device error.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "MountE2EFixture.h"
#include "MountInternal.h"
#include "TaskIdKeeper.h"
#include "zuldcapi.h"

namespace mounttest {
namespace {

// Checks the mount calls, the polling of unfinished tasks and the task getter against scripted
// servers. Most tests go through start(), which pairs a new handle with a new server, then compare
// the status, the output buffers and the statements sent. A mount given a failure record first
// sends the slot lookup below, unless it is a direct one; a mount by drive manager handle asks for
// the drive name before that. Mounts without waiting are filed in the process-wide TaskIdKeeper,
// so tests use distinct task ids.
const char* const kSlotLookup = "show task[\"{tid}\"] report[Slot.\"SlotName\"] match[streq(Volume.\"VolumeName\" "
                                "\"VOL001\")];\n";

TEST_F(MountE2E, RequestTexts)
{
    // A case with an empty script relies on the server's default answers to reach ZULD_OK. The
    // sent list is complete and in order, because expectSent also fails on leftover bytes.
    struct Case {
        const char* what;
        std::string script;
        std::function<int(ZULDHandle)> call;
        std::vector<Sent> sent;
    } cases[] = {
        {"read-only immediate mount on a host, no drive",
         "",
         [](ZULDHandle h) {
             // The 0 after the host gives when["immediate"], the 1 after it waits for the end, and
             // the last 1 adds accessmode["readonly"]. The null drive leaves out its clause.
             return zuldMountVolumeAcc(h, "VOL001", nullptr, nullptr, nullptr, "hostA", 0, 1, nullptr, nullptr, 1);
         },
         {exact("mount task[\"{tid}\"] accessmode[\"readonly\"] volname[\"VOL001\"] "
                "report[MountLogical.\"MountLogicalHandle\"] when[\"immediate\"] "
                "where[\"hostA\"];\n")}},
        {"blocking mount on a drive with the caller's task id",
         "",
         [](ZULDHandle h) {
             // A task id from the caller goes out as it is, so the expected text holds T-1 and not
             // {tid}.
             return zuldMountVolume(h, "VOL001", "DRV1", nullptr, nullptr, nullptr, 1, 1, "T-1", nullptr);
         },
         {exact("mount task[\"T-1\"] volname[\"VOL001\"] "
                "report[MountLogical.\"MountLogicalHandle\"] drive[\"DRV1\"] "
                "when[\"blocking\"];\n")}},
        {"mount with failure record asks for the slot first",
         "",
         [](ZULDHandle h) {
             // Passing a failure record is what causes the extra statement: the slot is asked for
             // before the mount, under a task id of its own.
             zuldFailure f;
             return zuldMountVolume(h, "VOL001", nullptr, nullptr, nullptr, nullptr, 1, 1, nullptr, &f);
         },
         {exact(kSlotLookup), exact("mount task[\"{tid}\"] volname[\"VOL001\"] "
                                    "report[MountLogical.\"MountLogicalHandle\"] when[\"blocking\"];\n")}},
        {"direct mount with failure record asks nothing first",
         "",
         [](ZULDHandle h) {
             // The direct call gets a failure record too and still sends the mount alone.
             zuldFailure f;
             return zuldMountVolumeDirectAcc(h, "VOL001", "DRV1", nullptr, nullptr, "hostA", 0, 1, nullptr, &f, 1);
         },
         {exact("mount task[\"{tid}\"] accessmode[\"readonly\"] volname[\"VOL001\"] "
                "report[MountLogical.\"MountLogicalHandle\"] drive[\"DRV1\"] "
                "when[\"immediate\"] where[\"hostA\"];\n")}},
        {"cartridge mount",
         "",
         [](ZULDHandle h) {
             // The PCL becomes a regular expression anchored at its start, so ABC123 is sent as
             // ^ABC123.
             return zuldMountCartridgeDirect(h, "ABC123", "DRV1", nullptr, nullptr, "hostA", 1, 1, nullptr, nullptr);
         },
         {exact("mount task[\"{tid}\"] match[regex(\"^ABC123\" Cartridge.\"CartridgePCL\")] "
                "type[PARTITION] report[MountPhysical.\"DriveName\"] drive[\"DRV1\"] "
                "when[\"blocking\"] where[\"hostA\"];\n")}},
        {"read-only cartridge mount of an anchored PCL",
         "",
         [](ZULDHandle h) {
             // A PCL that already starts with ^ does not get a second one.
             return zuldMountCartridgeDirectAcc(h, "^ABC", nullptr, nullptr, nullptr, nullptr, 0, 1, nullptr, nullptr,
                                                1);
         },
         {exact("mount task[\"{tid}\"] accessmode[\"readonly\"] match[regex(\"^ABC\" "
                "Cartridge.\"CartridgePCL\")] type[PARTITION] "
                "report[MountPhysical.\"DriveName\"] when[\"immediate\"];\n")}},
        {"mount through a drive manager on a host",
         answer("DM\\.\"Handle\"", dmRecord("DRV7", "ACC1")),
         [](ZULDHandle h) { return zuldMountVolumeHandle(h, "VOL001", "ACC1", "hostA", 1, 1, nullptr, nullptr); },
         {holds(" match[and(streq(DM.\"DMHost\" \"hostA\")streq(DM.\"Handle\" \"ACC1\"))]"),
          exact("mount task[\"{tid}\"] volname[\"VOL001\"] "
                "report[MountLogical.\"MountLogicalHandle\"] drive[\"DRV7\"] when[\"blocking\"] "
                "where[\"hostA\"];\n")}},
        {"read-only mount through a drive manager, any host, with failure record",
         answer("DM\\.\"Handle\"", dmRecord("DRV7", "ACC1")),
         [](ZULDHandle h) {
             // Three statements must follow in this order: the lookup of handle ACC1, the slot
             // lookup, then the mount with DRV7 taken from the first answer. Without a host the
             // match has one condition and needs no and().
             zuldFailure f;
             return zuldMountVolumeHandleAcc(h, "VOL001", "ACC1", nullptr, 0, 1, nullptr, &f, 1);
         },
         {holds(" match[streq(DM.\"Handle\" \"ACC1\")]"), exact(kSlotLookup),
          exact("mount task[\"{tid}\"] accessmode[\"readonly\"] volname[\"VOL001\"] "
                "report[MountLogical.\"MountLogicalHandle\"] drive[\"DRV7\"] "
                "when[\"immediate\"];\n")}},
        {"tasks from the start with a match and the default order",
         answer("Task\\.\"TaskID\"", taskRecord("S1", "DRV1", "ABC123")),
         [](ZULDHandle h) {
             zuldTask t[3];
             long n = 3;
             // A start of 0 is sent as 1, so three entries give number[1..3].
             return zuldGetTasks(h, 0, &n, t, "streq(Task.\"TaskState\" \"blocked\")", nullptr);
         },
         {exact("show task[\"{tid}\"] report[Task.\"TaskID\" Task.\"TaskPriority\" "
                "Task.\"TaskState\" Task.\"UserHelpState\" Task.\"TaskDispatchTime\" "
                "Task.\"ApplicationName\" Library.\"LibraryName\" Task.\"theTaskDriveName\" "
                "Task.\"theTaskCartridgePCL\" Task.\"TaskArrivalTime\" Task.\"TaskHandle\" "
                "Task.\"clientTaskID\"] number[1..3] match[streq(Task.\"TaskState\" "
                "\"blocked\")] order[strlohi(Task.\"TaskPriority\")];\n")}},
        {"tasks past the range of int in the caller's order",
         answer("Task\\.\"TaskID\"", taskRecord("S1", "DRV1", "ABC123")),
         [](ZULDHandle h) {
             zuldTask t[2];
             long n = 2;
             // The last number is start + count - 1, here 3000000000 + 2 - 1 = 3000000001. Both
             // exceed a 32-bit int, so they must be kept and printed as long. The constant itself
             // needs a 64-bit long.
             return zuldGetTasks(h, 3000000000L, &n, t, nullptr, "strhilo(Task.\"TaskId\")");
         },
         {exact("show task[\"{tid}\"] report[Task.\"TaskID\" Task.\"TaskPriority\" "
                "Task.\"TaskState\" Task.\"UserHelpState\" Task.\"TaskDispatchTime\" "
                "Task.\"ApplicationName\" Library.\"LibraryName\" Task.\"theTaskDriveName\" "
                "Task.\"theTaskCartridgePCL\" Task.\"TaskArrivalTime\" Task.\"TaskHandle\" "
                "Task.\"clientTaskID\"] number[3000000000..3000000001] "
                "order[strhilo(Task.\"TaskId\")];\n")}},
        {"a range past the largest start ends there",
         answer("Task\\.\"TaskID\"", taskRecord("S1", "DRV1", "ABC123")),
         [](ZULDHandle h) {
             zuldTask t[3];
             long n = 3;
             // LONG_MAX + 3 - 1 would overflow a signed long, so the end of the range is held at
             // the largest value.
             return zuldGetTasks(h, LONG_MAX, &n, t, nullptr, nullptr);
         },
         {holds(" number[9223372036854775807..9223372036854775807] ")}},
        {"number of tasks",
         answer("reportmode", "text[\"4\"]"),
         [](ZULDHandle h) {
             long n = 0;
             return zuldGetNumTasks(h, &n, "streq(Task.\"TaskState\" \"blocked\")");
         },
         {holds(" report[Task.\"TaskId\"] match[streq(Task.\"TaskState\" \"blocked\")]")}},
    };
    for (const Case& c : cases)
        expectCall(c.what, c.script, c.call, ZULD_OK, c.sent);
}

TEST_F(MountE2E, WithoutWaitTheTaskIsFiledAndItsEndIsLearntByPolling)
{
    // The polled status is 5 for success, 6 for an error and 7 for cancelled. The error code is
    // written for the error alone, so -1 remains in the other two cases.
    struct Case {
        const char* final;
        int status;
        int errorCode;
    } cases[] = {
        {"success text[\"MLH1\"]", 5, -1},
        {"error loctext[\"VRZ1402E volume in use\"]", 6, 14},
        {"cancelled", 7, -1},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.final);
        // The keeper is process-wide and answers for the oldest entry of an id.
        const std::string id = "POLL-" + std::to_string(++round);
        // The delay keeps the final answer back, so the keeper can be seen at status 3 before
        // polling starts.
        start(std::string("on ^mount\n  accept\n  delay 300\n  ") + c.final + "\nend\n");
        // The 0 before the task id means not to wait: the call returns once the mount is accepted
        // and leaves the entry behind.
        EXPECT_EQ(zuldMountVolumeAcc(h, "VOL001", "DRV1", nullptr, nullptr, nullptr, 1, 0, id.c_str(), nullptr, 0),
                  ZULD_OK);
        int operation = 0;
        int errorCode = -1;
        std::string response, volume, drive;
        EXPECT_EQ(TaskIdKeeper().getTaskIdStatus(id, &operation, response, volume, drive), 3);
        EXPECT_EQ(operation, TaskIdKeeper::kMount);
        EXPECT_EQ(volume, "VOL001");
        EXPECT_EQ(drive, "DRV1");

        int status = 3;
        // The limit of 20 polls turns a final answer that does not arrive into a failed check
        // instead of an endless loop.
        for (int poll = 0; poll < 20 && status == 3; ++poll) {
            status = zuldGetTaskIdStatus(h, id.c_str(), &errorCode, &operation, nullptr, nullptr, nullptr, nullptr);
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(errorCode, c.errorCode);
    }
}

TEST_F(MountE2E, TaskStatusCopiesAtMostTheBufferAndSaysHowMuch)
{
    // The entry is filed directly as finished, so this test needs no mount and tests the copying
    // alone.
    TaskIdKeeper().addTaskId("COPY-1", TaskIdKeeper::kUnmount, "VOL001", "DRV1", 5);
    start();
    // VOL001 has 6 characters. Room for 4 gives VOL0 and room for 6 gives the whole name, both
    // without a terminator; room for 8 fills the last two bytes with zeros. The length comes back
    // as the characters copied: 4, 6 and 6.
    struct Case {
        std::size_t room;
        std::string volume;
        std::size_t copied;
    } cases[] = {
        {4, std::string("VOL0", 4), 4},
        {6, std::string("VOL001", 6), 6},
        {8, std::string("VOL001\0\0", 8), 6},
    };
    for (const Case& c : cases) {
        char volbuf[16];
        // The filler makes a byte written behind the stated room visible, as volbuf is larger than
        // any room used.
        std::memset(volbuf, 'x', sizeof volbuf);
        char drivebuf[3];
        std::size_t vlen = c.room;
        std::size_t dlen = sizeof drivebuf;
        int operation = 0;
        EXPECT_EQ(zuldGetTaskIdStatus(h, "COPY-1", nullptr, &operation, volbuf, &vlen, drivebuf, &dlen), 5);
        EXPECT_EQ(operation, TaskIdKeeper::kUnmount);
        EXPECT_EQ(std::string(volbuf, c.room), c.volume);
        EXPECT_EQ(volbuf[c.room], 'x') << "written past the buffer";
        EXPECT_EQ(vlen, c.copied);
        // DRV1 is cut to three bytes with no terminator, so the string is built with an explicit
        // length.
        EXPECT_EQ(std::string(drivebuf, 3), "DRV");
        EXPECT_EQ(dlen, 3u);
    }
}

TEST_F(MountE2E, TaskStatusOfUnknownTasksAndMissingKeys)
{
    start();
    // An unknown id yields 0 and must leave the outputs alone; 42 is a marker that shows a stray
    // write.
    int operation = 42;
    std::size_t zero = 0;
    char untouched = 'x';
    EXPECT_EQ(zuldGetTaskIdStatus(h, "NEVER-FILED", nullptr, &operation, &untouched, &zero, nullptr, nullptr), 0);
    EXPECT_EQ(operation, 42);
    EXPECT_EQ(untouched, 'x');
    EXPECT_EQ(zuldGetTaskIdStatus(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              ZULD_INVALID_PARAMETER);
    EXPECT_EQ(zuldGetTaskIdStatus(nullptr, "X", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              ZULD_INVALID_HANDLE);
}

TEST_F(MountE2E, NotAcceptedMountIsNotFiled)
{
    start("on ^mount\n  unacceptable\nend\n");
    EXPECT_EQ(zuldMountVolumeDirect(h, "VOL001", nullptr, nullptr, nullptr, nullptr, 1, 0, "REFUSED-1", nullptr),
              ZULD_NOT_ACCEPTED);
    std::string response, volume, drive;
    // Status 0 means that no entry exists. Filing before the answer to the request would leave a
    // task whose end could not arrive.
    EXPECT_EQ(TaskIdKeeper().getTaskIdStatus("REFUSED-1", nullptr, response, volume, drive), 0);
}

TEST_F(MountE2E, FinalAnswerValueGoesIntoTheCallersBuffer)
{
    // MLH-0001 has 8 characters. Room for 16 takes it with its terminator and leaves the length at
    // 16. Room for 5 keeps MLH- and a terminator, and the length becomes 8, the size of the full
    // value. Room for 0 writes nothing and still reports 8.
    struct Case {
        std::size_t room;
        std::string held;
        std::size_t len;
    } cases[] = {
        {16, std::string("MLH-0001\0", 9), 16},
        {5, std::string("MLH-\0", 5), 8},
        {0, "", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        start(answer("^mount", "text[\"MLH-0001\"]"));
        char buf[24];
        std::memset(buf, 'x', sizeof buf);
        std::size_t len = c.room;
        EXPECT_EQ(zuldMountVolumeDirect(h, "VOL001", nullptr, buf, &len, nullptr, 1, 1, nullptr, nullptr), ZULD_OK);
        // The comparison covers the terminator, because held counts its final zero byte.
        EXPECT_EQ(std::string(buf, c.held.size()), c.held);
        EXPECT_EQ(buf[c.room], 'x') << "written past the buffer";
        EXPECT_EQ(len, c.len);
    }
}

TEST_F(MountE2E, FailedMountGivesTranslatedStatusAndFailureDetails)
{
    // Status and failure kind are separate results: VRZ1402E still gives 14 when errno(5) is
    // present, while the kind reported is ZULD_FI_SYSTEM. Without a known id or after a cancel the
    // kind is ZULD_FI_UNKNOWN.
    struct Case {
        std::string final;
        int status;
        ZULD_FAILURE_IND fi;
    } cases[] = {
        {"error loctext[\"VRZ1027E mount failed\"]", 51, ZULD_FI_MOUNT},
        {"error loctext[\"VRZ1402E in use\"] errno(5)", 14, ZULD_FI_SYSTEM},
        {"error loctext[\"no id at all\"]", ZULD_SERVER_ERROR, ZULD_FI_UNKNOWN},
        {"cancelled", ZULD_CANCELLED, ZULD_FI_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.final);
        start(answer("report\\[Slot", "text[\"SLOT-17\"]") + "on ^mount\n  accept\n  " + c.final + "\nend\n");
        zuldFailure f;
        // The record starts out as garbage, so the kind and the slot checked below must have been
        // written by the call, even for a cancelled mount.
        std::memset(&f, 0x55, sizeof f);
        EXPECT_EQ(zuldMountVolume(h, "VOL001", nullptr, nullptr, nullptr, nullptr, 1, 1, nullptr, &f), c.status);
        EXPECT_EQ(f.fi, c.fi);
        // The slot comes from the lookup made before the mount, so it is present although the
        // mount failed.
        EXPECT_STREQ(f.slot, "SLOT-17");
    }
}

TEST_F(MountE2E, FailedSlotLookupMountsNothing)
{
    start("on report\\[Slot\n  accept\n  error loctext[\"VRZ1401E\"]\nend\n");
    zuldFailure f;
    // The error of the lookup becomes the result of the mount call, and the list below proves that
    // no mount followed.
    EXPECT_EQ(zuldMountVolume(h, "VOL001", nullptr, nullptr, nullptr, nullptr, 1, 1, nullptr, &f), ZULD_NOT_FOUND);
    expectSent({exact(kSlotLookup)});
}

TEST_F(MountE2E, DeviceErrorWaitsUntilTheCartridgeIsBackInASlot)
{
    // zeroCounts is how many polls find no cartridge in a slot before one does. A volume is
    // matched by name and a cartridge by its anchored PCL.
    struct Case {
        const char* what;
        std::function<int(ZULDHandle, zuldFailure*)> mount;
        std::string count;
        int zeroCounts;
        int sleeps;
    } cases[] = {
        {"volume back after two polls",
         [](ZULDHandle h, zuldFailure* f) {
             return zuldMountVolumeDirect(h, "VOL001", "DRV1", nullptr, nullptr, nullptr, 1, 1, nullptr, f);
         },
         "match[streq(Volume.\"VolumeName\" \"VOL001\")]", 2, 2},
        {"cartridge never back",
         [](ZULDHandle h, zuldFailure* f) {
             return zuldMountCartridgeDirect(h, "ABC123", "DRV1", nullptr, nullptr, nullptr, 1, 1, nullptr, f);
         },
         "match[regex(\"^ABC123\" Cartridge.\"CartridgePCL\")]", 6, 6},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script = "on ^mount\n  accept\n  error loctext[\"VRZ3004E drive error\"] errno = 0x0\nend\n";
        // Rules marked once serve a single statement each, so a run of them gives that many
        // answers of 0 before the lasting rule answers 1.
        for (int i = 0; i < c.zeroCounts; ++i)
            script += answer("report\\[Slot\\.\"SlotId\"", "text[\"0\"]", true);
        script += answer("report\\[Slot\\.\"SlotId\"", "text[\"1\"]");
        start(script);
        // The hook replaces the real pauses, which would add up to minutes, and is set after
        // start() has cleared the counters.
        setApiSleepHook(countSleeps);
        zuldFailure f;
        EXPECT_EQ(c.mount(h, &f), 50);
        EXPECT_EQ(f.fi, ZULD_FI_DRIVE);
        EXPECT_EQ(f.u.d.error, 8) << "VRZ3004 without errno is error 8";
        EXPECT_EQ(sleeps, c.sleeps);
        // Each pause asks for 30 seconds, so the two cases add up to 60 and 180.
        EXPECT_EQ(sleptSeconds, 30u * c.sleeps);
        std::vector<Sent> sent = {holds("mount task")};
        // Two zero counts need a third poll that sees the cartridge, with 2 pauses between them.
        // With six zero counts the wait gives up after 6 polls, and it has paused after the last
        // one too, hence 6 pauses.
        const int polls = c.zeroCounts < 6 ? c.zeroCounts + 1 : 6;
        for (int i = 0; i < polls; ++i)
            sent.push_back(holds(" report[Slot.\"SlotId\"] " + c.count));
        expectSent(sent);
    }
}

TEST_F(MountE2E, RecoveryWaitStopsAtAFailedPoll)
{
    start("on report\\[Slot\\.\"SlotId\"\n  accept\n  error loctext[\"VRZ1101E\"]\nend\n");
    sleeps = 0;
    setApiSleepHook(countSleeps);
    // An error answer ends the wait at once with false. It is not treated like a count of 0, which
    // would lead to a pause and another poll.
    EXPECT_FALSE(waitForErrorRecovery(h, "VOL001"));
    EXPECT_EQ(sleeps, 0);
    // The three calls with a null name, a null handle and a PCL holding a quote fail before
    // sending, so the first call's poll stays the one statement on the connection.
    EXPECT_FALSE(waitForErrorRecovery(h, nullptr));
    EXPECT_FALSE(waitForCartridgeSlot(nullptr, "ABC"));
    EXPECT_FALSE(waitForCartridgeSlot(h, "AB\"C"));
    expectSent({holds("match[streq(Volume.\"VolumeName\" \"VOL001\")]")});
}

TEST_F(MountE2E, MountTextsThatCannotBeQuotedAreRefusedBeforeSending)
{
    const char* bad[] = {"VOL\"1", "VOL\\1", "VOL;1"};
    start(answer("DM\\.\"Handle\"", dmRecord("DRV\\\"7", "ACC1")));
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        zuldFailure f;
        std::size_t len = 8;
        char buf[8];
        // The calls below move the bad text through volume, drive, host, task id, drive manager
        // handle and PCL, and each must return 2.
        EXPECT_EQ(zuldMountVolume(h, b, nullptr, buf, &len, nullptr, 1, 1, nullptr, &f), 2);
        EXPECT_EQ(zuldMountVolume(h, "V", b, buf, &len, nullptr, 1, 1, nullptr, &f), 2);
        EXPECT_EQ(zuldMountVolumeAcc(h, "V", nullptr, buf, &len, b, 1, 0, nullptr, &f, 1), 2);
        EXPECT_EQ(zuldMountVolumeDirect(h, "V", nullptr, buf, &len, nullptr, 1, 0, b, nullptr), 2);
        EXPECT_EQ(zuldMountVolumeHandle(h, "V", b, nullptr, 1, 1, nullptr, &f), 2);
        EXPECT_EQ(zuldMountVolumeHandleAcc(h, b, "ACC1", nullptr, 1, 1, nullptr, &f, 0), 2);
        EXPECT_EQ(zuldMountCartridgeDirect(h, b, nullptr, buf, &len, nullptr, 1, 1, nullptr, &f), 2);
        EXPECT_EQ(zuldMountCartridgeDirectAcc(h, "ABC", nullptr, buf, &len, b, 1, 1, nullptr, &f, 1), 2);
    }
    // Even calls that would begin with a slot or drive lookup sent nothing, so the arguments are
    // checked before the first statement and not just before the mount.
    EXPECT_EQ(requests(), "");
    // All arguments are good here. The drive name in the server's answer holds a quote, so the
    // lookup is sent but the mount is refused.
    EXPECT_EQ(zuldMountVolumeHandle(h, "VOL001", "ACC1", nullptr, 1, 1, nullptr, nullptr), 2)
        << "a drive name from the server that cannot be quoted";
    expectSent({holds("streq(DM.\"Handle\" \"ACC1\")")});
}

TEST_F(MountE2E, MissingKeysAndHandle)
{
    start();
    std::size_t len = 4;
    char buf[4];
    // For the mount calls a null handle gives 0 and a missing name gives 2. zuldGetTasks differs
    // and returns ZULD_INVALID_HANDLE for a null handle.
    EXPECT_EQ(zuldMountVolume(nullptr, "V", nullptr, buf, &len, nullptr, 1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(zuldMountVolume(h, nullptr, nullptr, buf, &len, nullptr, 1, 1, nullptr, nullptr), 2);
    EXPECT_EQ(zuldMountVolumeDirectAcc(h, nullptr, nullptr, buf, &len, nullptr, 1, 1, nullptr, nullptr, 0), 2);
    EXPECT_EQ(zuldMountVolumeHandle(h, "V", nullptr, nullptr, 1, 1, nullptr, nullptr), 2);
    EXPECT_EQ(zuldMountVolumeHandle(h, nullptr, "A", nullptr, 1, 1, nullptr, nullptr), 2);
    EXPECT_EQ(zuldMountVolumeHandleAcc(nullptr, "V", "A", nullptr, 1, 1, nullptr, nullptr, 0), 0);
    EXPECT_EQ(zuldMountCartridgeDirect(h, nullptr, nullptr, buf, &len, nullptr, 1, 1, nullptr, nullptr), 2);
    EXPECT_EQ(requests(), "");
}

TEST_F(MountE2E, TaskGetterCountsAndStatuses)
{
    // NONE contains ONE, and the last pattern fits all three requests, so the rules must stand
    // from the most to the least specific.
    start(answer("Task\\.\"TaskID\" .*NONE", "") +
          answer("Task\\.\"TaskID\" .*ONE", taskRecord("S1", "DRV1", "ABC123", "ONE")) +
          answer("Task\\.\"TaskID\"",
                 taskRecord("S1", "DRV1", "ABC123") + " " + taskRecord("S2", "DRV2", "ABC124", "C2")));
    zuldTask tasks[3];
    // The count goes in as the room in the array and comes back as the number of records filled,
    // here 3 and then 2.
    long n = 3;
    EXPECT_EQ(zuldGetTasks(h, 1, &n, tasks, nullptr, nullptr), ZULD_OK);
    // An assertion stops the test here because the next lines read both records.
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(tasks[0].taskid, "S1");
    EXPECT_STREQ(tasks[1].drive, "DRV2");
    EXPECT_STREQ(tasks[1].clienttaskid, "C2");
    // The state word mountpending in the record is translated into its enumeration value, while
    // the names are copied as text.
    EXPECT_EQ(tasks[0].pstate, ZULD_TPS_MOUNTPENDING);
    n = 1;
    EXPECT_EQ(zuldGetTasks(h, 1, &n, tasks, "streq(Task.\"ClientTaskId\" \"ONE\")", nullptr), ZULD_OK);
    EXPECT_EQ(n, 1);
    n = 3;
    // A success without any record is reported as ZULD_NOT_FOUND, and the count is set to 0.
    EXPECT_EQ(zuldGetTasks(h, 1, &n, tasks, "streq(Task.\"ClientTaskId\" \"NONE\")", nullptr), ZULD_NOT_FOUND);
    EXPECT_EQ(n, 0);
    // The bytes sent so far are kept, so the comparison at the end shows that the calls with bad
    // arguments sent nothing more.
    const std::string before = requests();
    // A count of 0 is refused like a missing count, but a missing array has a status of its own,
    // ZULD_INVALID_ARGUMENT.
    n = 0;
    EXPECT_EQ(zuldGetTasks(h, 1, &n, tasks, nullptr, nullptr), ZULD_INVALID_COUNT);
    EXPECT_EQ(zuldGetTasks(h, 1, nullptr, tasks, nullptr, nullptr), ZULD_INVALID_COUNT);
    n = 1;
    EXPECT_EQ(zuldGetTasks(h, 1, &n, nullptr, nullptr, nullptr), ZULD_INVALID_ARGUMENT);
    EXPECT_EQ(zuldGetTasks(nullptr, 1, &n, tasks, nullptr, nullptr), ZULD_INVALID_HANDLE);
    EXPECT_EQ(requests(), before);
}

} // namespace
} // namespace mounttest
