// The timer list: order, one timer per library, ids, ageing with a clock
// that the test moves, and the bounds of a duration.
#include "TimerList.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class TimerListTest : public ::testing::Test {
protected:
    // One file of 100 records is ample for these tests, so no trace line is overwritten.
    TimerListTest() : ring(dir.path() + "/", 100, 1), trace(ring, false) { std::strcpy(target.name, "qotrd"); }

    // Walks the list from its head, so the result shows the order as well as the ids.
    std::vector<std::uint32_t> ids() const
    {
        std::vector<std::uint32_t> result;
        for (TimerEntry* entry = timers.first(); entry != nullptr; entry = entry->next) {
            result.push_back(entry->id);
        }
        return result;
    }

    std::vector<int> remaining() const
    {
        std::vector<int> result;
        for (TimerEntry* entry = timers.first(); entry != nullptr; entry = entry->next) {
            result.push_back(entry->remaining);
        }
        return result;
    }

    TempDir dir;
    TraceRing ring;
    DaemonTrace trace;
    RecordAllocator allocator;
    Library target{};
    // The tests move time by changing this value; the list reads it through the lambda below and
    // never waits for real seconds.
    std::time_t now = 1000000;
    // Declared after the allocator, the trace, the target and the clock value, because it works
    // with all four and must be destroyed before them.
    TimerList timers{allocator, trace, target, [this] { return now; }};
    Library libraries[4]{};
    EventWait waits[4]{};
    UserCommand commands[2]{};
};

TEST_F(TimerListTest, SortedByRemainingSeconds)
{
    // Started longest first, so that mere appending would give the wrong order. The timeout is
    // that of the head of the list, 10 s or 10000 ms.
    timers.StartTimer(TimerOwner::of(libraries[0]), TIMER_RESPONSE, 240);
    timers.StartTimer(TimerOwner::of(libraries[1]), TIMER_ACK, 20);
    timers.StartTimer(TimerOwner::of(libraries[2]), TIMER_SNAK, 10);
    EXPECT_EQ(remaining(), (std::vector<int>{10, 20, 240}));
    EXPECT_EQ(timers.TimeoutMilliseconds(), 10000);
}

TEST_F(TimerListTest, NewTimerGoesBeforeEqualOnes)
{
    const auto first = timers.StartTimer(TimerOwner::of(libraries[0]), TIMER_ACK, 20);
    const auto second = timers.StartTimer(TimerOwner::of(libraries[1]), TIMER_ACK, 20);
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{second, first}));
}

TEST_F(TimerListTest, IdsCountUpAndReachTheOwner)
{
    const auto first = timers.StartTimer(TimerOwner::of(waits[0]), TIMER_EVENT_WAIT, 600);
    const auto second = timers.StartTimer(TimerOwner::of(commands[0]), TIMER_PASSTHRU, 120);
    // Ids begin at 1, which leaves 0 free to mean "no timer" in the owner's field. StartTimer both
    // returns the id and stores it there.
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(waits[0].timer, first);
    EXPECT_EQ(commands[0].timer, second);
}

TEST_F(TimerListTest, LibraryHasAtMostOneTimer)
{
    const auto running = timers.StartTimer(TimerOwner::of(libraries[0]), TIMER_RESPONSE, 240);
    // The second start is answered with the id of the running timer and allocates nothing, as the
    // live count shows.
    EXPECT_EQ(timers.StartTimer(TimerOwner::of(libraries[0]), TIMER_ACK, 20), running);
    EXPECT_EQ(ids().size(), 1u);
    EXPECT_EQ(allocator.live(), 1);
}

// The limit of one holds for libraries; two event waits each get a timer, even with the same
// reason and duration.
TEST_F(TimerListTest, EventWaitsOfOneOwnerTypeAreNotLimited)
{
    timers.StartTimer(TimerOwner::of(waits[0]), TIMER_EVENT_WAIT, 30);
    timers.StartTimer(TimerOwner::of(waits[1]), TIMER_EVENT_WAIT, 30);
    EXPECT_EQ(ids().size(), 2u);
}

TEST_F(TimerListTest, StopRemovesAndClearsTheOwner)
{
    const auto a = timers.StartTimer(TimerOwner::of(libraries[0]), TIMER_ACK, 20);
    const auto b = timers.StartTimer(TimerOwner::of(libraries[1]), TIMER_SNAK, 10);
    // Stopping needs just the id: the list finds the entry, sets the owner's field back to 0 and
    // frees the record. The other library's timer is untouched.
    timers.StopTimer(a);
    EXPECT_EQ(libraries[0].timerId, 0u);
    EXPECT_EQ(libraries[1].timerId, b);
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{b}));
    EXPECT_EQ(allocator.live(), 1);
    // Once stopped the library may have a new timer.
    EXPECT_NE(timers.StartTimer(TimerOwner::of(libraries[0]), TIMER_ACK, 20), a);
}

TEST_F(TimerListTest, StopOfZeroOrUnknownIdChangesNothing)
{
    // Covers an empty list, the id 0, an id never given out and one already stopped. Callers may
    // therefore stop a timer without first checking that it still runs.
    timers.StopTimer(7);
    const auto a = timers.StartTimer(TimerOwner::of(libraries[0]), TIMER_ACK, 20);
    timers.StopTimer(0);
    timers.StopTimer(a + 100);
    timers.StopTimer(a);
    timers.StopTimer(a);
    EXPECT_TRUE(ids().empty());
    EXPECT_EQ(allocator.live(), 0);
}

TEST_F(TimerListTest, AgeingCutsWholeSecondsAndStopsAtZero)
{
    timers.StartTimer(TimerOwner::of(libraries[0]), TIMER_SNAK, 10);
    timers.StartTimer(TimerOwner::of(libraries[1]), TIMER_ACK, 20);
    // After 15 s the first timer would stand at -5 and is held at 0, while the second goes from 20
    // to 5. Ageing does not remove the expired entry, and its timeout of 0 makes the wait return
    // at once.
    now += 15;
    timers.ChangeTimes();
    EXPECT_EQ(remaining(), (std::vector<int>{0, 5}));
    EXPECT_EQ(timers.TimeoutMilliseconds(), 0);
}

TEST_F(TimerListTest, InsertAgesTheListFirst)
{
    timers.StartTimer(TimerOwner::of(libraries[0]), TIMER_ACK, 20);
    // If the insertion compared with the 20 s of the start, the new timer would wrongly go first,
    // although the older one has just 5 s left.
    now += 15;
    // 10 s now comes after the 5 s left of the first timer.
    const auto later = timers.StartTimer(TimerOwner::of(libraries[1]), TIMER_SNAK, 10);
    EXPECT_EQ(remaining(), (std::vector<int>{5, 10}));
    EXPECT_EQ(ids().back(), later);
}

TEST_F(TimerListTest, ClockSteppingBackLengthensTimers)
{
    timers.StartTimer(TimerOwner::of(libraries[0]), TIMER_ACK, 20);
    // The elapsed time is -30 s, and subtracting it gives 20 + 30 = 50. Timers are cut or
    // lengthened by the same arithmetic.
    now -= 30;
    timers.ChangeTimes();
    EXPECT_EQ(remaining(), (std::vector<int>{50}));
}

TEST_F(TimerListTest, ZeroSecondsExpiresAtOnce)
{
    timers.StartTimer(TimerOwner::of(waits[0]), TIMER_EVENT_WAIT, 0);
    EXPECT_EQ(timers.TimeoutMilliseconds(), 0);
}

TEST_F(TimerListTest, NoTimerNoTimeout)
{
    // For poll, -1 means waiting without a limit, whereas 0 would make an idle loop spin.
    EXPECT_EQ(timers.TimeoutMilliseconds(), -1);
}

TEST_F(TimerListTest, DurationsAreHeldWithinTheLoopTimeout)
{
    // A passthru of many minutes cannot overflow the milliseconds of poll.
    timers.StartTimer(TimerOwner::of(commands[0]), TIMER_PASSTHRU, std::int64_t{0xFFFFFFFF} * 60);
    // A negative duration is raised to 0, so it expires at once and sorts ahead of the timer cut
    // to MAX_SECONDS.
    timers.StartTimer(TimerOwner::of(commands[1]), TIMER_PASSTHRU, -5);
    EXPECT_EQ(remaining(), (std::vector<int>{0, TimerList::MAX_SECONDS}));
    // With the expired timer gone, the long one heads the list and decides the timeout.
    timers.StopTimer(commands[1].timer);
    now -= std::time_t{1} << 40; // a clock far in the past
    // However far back the clock goes, the remaining time stays capped, so the product in
    // milliseconds still fits an int.
    EXPECT_EQ(timers.TimeoutMilliseconds(), TimerList::MAX_SECONDS * 1000);
}

TEST_F(TimerListTest, IdsSkipZeroWhenTheyWrap)
{
    // The last argument is the id counted as used last. The next one is 0xFFFFFFFF, and the one
    // after it would wrap to 0, which means "no timer", so 1 is given.
    TimerList nearWrap(
        allocator, trace, target, [this] { return now; }, 0xFFFFFFFE);
    EXPECT_EQ(nearWrap.StartTimer(TimerOwner::of(waits[0]), TIMER_EVENT_WAIT, 1), 0xFFFFFFFFu);
    EXPECT_EQ(nearWrap.StartTimer(TimerOwner::of(waits[1]), TIMER_EVENT_WAIT, 1), 1u);
}

TEST_F(TimerListTest, ShowTimersTracesEveryEntry)
{
    timers.StartTimer(TimerOwner::of(libraries[0]), TIMER_ACK, 20);
    timers.StartTimer(TimerOwner::of(waits[0]), TIMER_EVENT_WAIT, 600);
    // Writes one record per timer in list order, so the 20 s timer is in the first record.
    timers.ShowTimers();
    LogFileHeader header{};
    FILE* file = std::fopen(ring.filePath("qotrd", 1).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Records start right behind the header, so two reads in a row reach the first of them.
    ASSERT_EQ(std::fread(&header, sizeof header, 1, file), 1u);
    LogRecord first{};
    ASSERT_EQ(std::fread(&first, sizeof first, 1, file), 1u);
    std::fclose(file);
    EXPECT_EQ(header.count, 2u);
    EXPECT_NE(std::strstr(first.text, "ShowTimers: reason 6, duration 20, time 1000000, id 1"), nullptr) << first.text;
}

} // namespace
