/*
 * Files task ids, records answers for them and looks them up again. The entries belong to a table
 * shared by the TaskIdKeeper objects, so lookup uses a fresh object and still finds what another
 * one filed. An id has to be filed by addTaskId before setTaskIdStatus can change its entry.
 */
#include "TaskIdKeeper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The table is process-wide; every test case runs in a process of its own,
// and the ids below are unique to their test all the same.
struct Lookup {
    int status;
    int operation;
    std::string response, volume, drive;
};

Lookup lookup(const std::string& id)
{
    // The presets let a test see which outputs an unknown id leaves unwritten.
    Lookup l{0, -1, "", "untouched", "untouched"};
    l.status = TaskIdKeeper().getTaskIdStatus(id, &l.operation, l.response, l.volume, l.drive);
    return l;
}

TEST(TaskIdKeeper, FiledTaskMovesFromAcceptedToItsFinalAnswer)
{
    TaskIdKeeper keeper;
    // 3 is the type the parser tests expect for accepted, and 5 below is the one for success.
    keeper.addTaskId("mount-1", TaskIdKeeper::kMount, "VOL001", "DRV1", 3);
    Lookup filed = lookup("mount-1");
    EXPECT_EQ(filed.status, 3);
    EXPECT_EQ(filed.operation, TaskIdKeeper::kMount);
    EXPECT_EQ(filed.response, "");
    EXPECT_EQ(filed.volume, "VOL001");
    EXPECT_EQ(filed.drive, "DRV1");

    keeper.setTaskIdStatus("mount-1", 5, "response task[\"mount-1\"] success;");
    Lookup done = lookup("mount-1");
    EXPECT_EQ(done.status, 5);
    EXPECT_EQ(done.response, "response task[\"mount-1\"] success;");
    EXPECT_EQ(done.volume, "VOL001");
}

TEST(TaskIdKeeper, UnknownIdGivesZeroAndLeavesVolumeAndDrive)
{
    TaskIdKeeper().addTaskId("known", TaskIdKeeper::kUnmount, "V", "D", 3);
    Lookup l = lookup("never-filed");
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.response, "");
    EXPECT_EQ(l.volume, "untouched");
    EXPECT_EQ(l.drive, "untouched");
}

TEST(TaskIdKeeper, AnswerForUnfiledTaskStoresNothing)
{
    TaskIdKeeper keeper;
    keeper.setTaskIdStatus("stranger", 5, "text");
    EXPECT_EQ(lookup("stranger").status, 0);
}

TEST(TaskIdKeeper, OperationPointerMayBeNull)
{
    TaskIdKeeper keeper;
    keeper.addTaskId("no-op-ptr", TaskIdKeeper::kMount, "", "", 3);
    std::string response, volume, drive;
    EXPECT_EQ(keeper.getTaskIdStatus("no-op-ptr", nullptr, response, volume, drive), 3);
}

TEST(TaskIdKeeper, RingOverwritesTheOldestEntryAfter1024Filings)
{
    TaskIdKeeper keeper;
    // The <= makes 1025 filings for 1024 entries, so the last one takes the entry of ring-0 and
    // ring-1 becomes the oldest left.
    for (unsigned i = 0; i <= TaskIdKeeper::kEntries; ++i) {
        keeper.addTaskId("ring-" + std::to_string(i), TaskIdKeeper::kMount, "", "", 3);
    }
    EXPECT_EQ(lookup("ring-0").status, 0) << "entry 0 was overwritten by the 1025th filing";
    EXPECT_EQ(lookup("ring-1").status, 3);
    EXPECT_EQ(lookup("ring-1024").status, 3);
}

// Both the update and the lookup stop at the first match, so the second filing stays out of reach
// while the first is in the table.
TEST(TaskIdKeeper, DuplicateIdsReachTheLowerIndex)
{
    TaskIdKeeper keeper;
    keeper.addTaskId("twice", TaskIdKeeper::kMount, "FIRST", "", 3);
    keeper.addTaskId("twice", TaskIdKeeper::kUnmount, "SECOND", "", 3);
    keeper.setTaskIdStatus("twice", 6, "error");
    Lookup l = lookup("twice");
    EXPECT_EQ(l.volume, "FIRST");
    EXPECT_EQ(l.operation, TaskIdKeeper::kMount);
    EXPECT_EQ(l.status, 6);
}

TEST(TaskIdKeeper, EmptyIdReachesTheLowestUnwrittenEntry)
{
    TaskIdKeeper keeper;
    keeper.addTaskId("only", TaskIdKeeper::kMount, "", "", 3);
    // Gives the same 0 as an unknown id; the status 3 of the filed entry must not come back.
    EXPECT_EQ(lookup("").status, 0);
}

} // namespace
