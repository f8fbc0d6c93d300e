// The mount family against the stand-in's catalogue: a mount sent without
// waiting and learnt by polling, a blocked mount cancelled, the unmount with
// its drive-cartridge access, an eject taken back, a scratch with eject and
// a deletion, each checked in the catalogue afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MountE2EFixture.h"
#include "zuldcapi.h"

namespace mounttest {
namespace {

// Each test gets its own server, started on this catalogue: one drive, two storage slots that each
// hold a cartridge with one volume, and one empty import/export slot. A test calls the client
// through the handle h and reads the effect back by polling a task or counting catalogue rows. The
// steps inside a test depend on their order, because each starts from what the one before left
// behind. Having a single drive is what makes a second mount block while the first volume is still
// in it.
const char* const kCatalogue = "server MountTime=200 UnmountTime=100\n"
                               "Library LibraryName=LIB1 LMName=LM1\n"
                               "Drive DriveName=DRV1 LibraryName=LIB1\n"
                               "DM DMName=DM1 DriveName=DRV1 DMHost=127.0.0.1 Handle=/dev/IBMtape0\n"
                               "SlotGroup SlotGroupName=LIB1STORE LibraryName=LIB1\n"
                               "SlotGroup SlotGroupName=LIB1IO LibraryName=LIB1 Direction=both Type=importexport\n"
                               "Slot SlotName=A01 LibraryName=LIB1 SlotGroupName=LIB1STORE CartridgePCL=JA0001\n"
                               "Slot SlotName=A02 LibraryName=LIB1 SlotGroupName=LIB1STORE CartridgePCL=JA0002\n"
                               "Slot SlotName=IO1 LibraryName=LIB1 SlotGroupName=LIB1IO SlotType=importexport\n"
                               "Cartridge CartridgePCL=JA0001 CartridgeTypeName=JA LibraryName=LIB1\n"
                               "Cartridge CartridgePCL=JA0002 CartridgeTypeName=JA LibraryName=LIB1\n"
                               "Volume VolumeName=VOL001 CartridgePCL=JA0001\n"
                               "Volume VolumeName=VOL002 CartridgePCL=JA0002\n";

class MountRoad : public MountE2E {
protected:
    // Runs in place of the base SetUp, which it does not call. A handle already in h is deleted
    // before the new one overwrites it. The fatal assertion keeps the test body from running
    // without a connection.
    void SetUp() override
    {
        zuldDeleteHandle(&h);
        h = zuldCreateHandle();
        MmServer::Options options;
        options.catalogue = kCatalogue;
        server = std::make_unique<MmServer>(options);
        ASSERT_EQ(zuldConnect(h, server->host().c_str(), server->port(), "app", "ai", "pw"), ZULD_OK);
    }

    // Polls until the task leaves the accepted state; each poll waits at most
    // a second for an answer.
    int statusAfterPolling(const char* taskId, char* volbuf, std::size_t* vlen, char* drivebuf, std::size_t* dlen)
    {
        // Starting at 3 forces at least one query. After 20 polls that still say 3 the loop gives
        // up and returns 3, so a stuck task fails the expectation instead of hanging the test.
        int status = 3;
        for (int poll = 0; poll < 20 && status == 3; ++poll) {
            status = zuldGetTaskIdStatus(h, taskId, nullptr, nullptr, volbuf, vlen, drivebuf, dlen);
        }
        return status;
    }

    // The counter's own status is dropped. If it writes nothing, n stays -1, which matches neither
    // 0 nor 1, so a failed query cannot pass for an empty result.
    long count(int (*counter)(ZULDHandle, long*, const char*), const char* match)
    {
        long n = -1;
        counter(h, &n, match);
        return n;
    }
};

TEST_F(MountRoad, MountPolledBlockedMountCancelledThenUnmounted)
{
    EXPECT_EQ(zuldMountVolumeHandleAcc(h, "VOL001", "/dev/IBMtape0", "127.0.0.1", 1, 0, "ROAD-1", nullptr, 1), ZULD_OK);
    char volume[16] = {};
    char drive[16] = {};
    std::size_t vlen = sizeof volume;
    std::size_t dlen = sizeof drive;
    // A completed mount ends in 5, the cancelled one further down in 7.
    EXPECT_EQ(statusAfterPolling("ROAD-1", volume, &vlen, drive, &dlen), 5);
    EXPECT_STREQ(volume, "VOL001");
    EXPECT_STREQ(drive, "DRV1");
    EXPECT_EQ(count(zuldGetNumTasks, "streq(Task.\"ClientTaskId\" \"ROAD-1\")"), 0)
        << "a finished mount leaves no task";

    // Has to come before the unmount: VOL001 still occupies DRV1, so this request can only wait.
    EXPECT_EQ(zuldMountVolumeDirect(h, "VOL002", nullptr, nullptr, nullptr, nullptr, 1, 0, "ROAD-2", nullptr), ZULD_OK);
    zuldTask task;
    long n = 1;
    // Fatal on failure, since the next check reads task, which nothing else fills.
    ASSERT_EQ(zuldGetTasks(h, 0, &n, &task, "streq(Task.\"ClientTaskId\" \"ROAD-2\")", nullptr), ZULD_OK);
    EXPECT_EQ(task.dstate, ZULD_TDS_BLOCKED) << "the only drive is taken";
    EXPECT_EQ(zuldCancelBlockedMount(h, "ROAD-2"), ZULD_OK);
    EXPECT_EQ(statusAfterPolling("ROAD-2", nullptr, nullptr, nullptr, nullptr), 7);

    zuldDCA dca;
    EXPECT_EQ(zuldUnmountVolume(h, "VOL001", &dca, 1, nullptr, nullptr), ZULD_OK);
    EXPECT_STREQ(dca.drive, "DRV1");
    EXPECT_STREQ(dca.pcl, "JA0001");
    // Both conditions must hold for the same slot, so JA0001 put away in A02 would count 0.
    EXPECT_EQ(count(zuldGetNumSlots, "and(streq(Slot.\"SlotName\" \"A01\")streq(Slot.\"CartridgePCL\" \"JA0001\"))"), 1)
        << "back in its home slot";
}

TEST_F(MountRoad, EjectTakenBackScratchAndDeletion)
{
    // Counts 1 only while JA0001 lies in IO1, so going from 1 to 0 shows that the cancel undid the
    // eject.
    const char* inStation = "and(streq(Slot.\"SlotName\" \"IO1\")streq(Slot.\"CartridgePCL\" \"JA0001\"))";
    zuldFailure f;
    EXPECT_EQ(zuldEject(h, "JA0001", &f), ZULD_OK);
    EXPECT_EQ(count(zuldGetNumSlots, inStation), 1);
    EXPECT_EQ(zuldCancelEject(h, "JA0001"), ZULD_OK);
    EXPECT_EQ(count(zuldGetNumSlots, inStation), 0);

    EXPECT_EQ(zuldScratchVolume(h, "VOL002", 1), ZULD_OK);
    EXPECT_EQ(count(zuldGetNumVolumes, "streq(Volume.\"VolumeName\" \"VOL002\")"), 0);
    EXPECT_EQ(count(zuldGetNumCartridges, "streq(Cartridge.\"CartridgePCL\" \"JA0002\")"), 0);
    // The volume went with the first scratch, so a repeat finds nothing.
    EXPECT_EQ(zuldScratchVolume(h, "VOL002", 0), ZULD_NOT_FOUND);

    // Both PCLs begin with JA, so this relies on the scratch having removed JA0002 first. VOL001
    // disappears together with its cartridge.
    EXPECT_EQ(zuldDeleteCartridge(h, "JA", 1), ZULD_OK) << "only JA0001 is left";
    EXPECT_EQ(count(zuldGetNumVolumes, "streq(Volume.\"VolumeName\" \"VOL001\")"), 0);
    EXPECT_EQ(count(zuldGetNumCartridges, "streq(Cartridge.\"CartridgePCL\" \"JA0001\")"), 0);
}

} // namespace
} // namespace mounttest
