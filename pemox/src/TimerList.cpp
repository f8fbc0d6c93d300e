/*
 * Keeps timers in a singly linked list sorted by remaining seconds, so that the head alone gives
 * the poll time-out. A remaining time holds as of the entry's lastUpdate, so StartTimer and
 * TimeoutMilliseconds both run ChangeTimes before they rely on one. StartTimer writes the id
 * through the owner's pointer and StopTimer zeroes it there, so the owner must outlive its timer.
 */
#include "TimerList.h"

#include <algorithm>
#include <utility>

namespace {

static constexpr const char* TRACE_MODULE = "timer";

int heldSeconds(std::int64_t seconds)
{
    // Clamped while still 64 bits wide, so the cast cannot change the value: -5 becomes 0 and
    // 3000000 becomes 2147483.
    return static_cast<int>(std::clamp<std::int64_t>(seconds, 0, TimerList::MAX_SECONDS));
}

bool ownedByLibrary(std::uint8_t reason)
{
    return reason != TIMER_EVENT_WAIT && reason != TIMER_PASSTHRU;
}

} // namespace

TimerList::TimerList(RecordAllocator& allocator, DaemonTrace& trace, Library& target, Clock clock, std::uint32_t lastId)
    : allocator_(allocator), trace_(trace), target_(target), clock_(std::move(clock)), lastId_(lastId)
{
}

TimerList::~TimerList()
{
    while (head_ != nullptr) {
        TimerEntry* entry = head_;
        head_ = entry->next;
        allocator_.release(entry);
    }
}

std::time_t TimerList::wallClock()
{
    return std::time(nullptr);
}

std::uint32_t TimerList::StartTimer(TimerOwner owner, std::uint8_t reason, std::int64_t seconds)
{
    if (ownedByLibrary(reason) && *owner.timerId != 0) {
        return *owner.timerId;
    }
    TimerEntry* entry = nullptr;
    if (allocator_.allocate(&entry) != 0) {
        QTRACE(trace_, target_, "Start Timer: no memory");
        return 0;
    }
    // Id 0 stands for "no timer" in the owners, so the counter goes from 0xFFFFFFFF to 1.
    if (++lastId_ == 0) {
        ++lastId_;
    }
    entry->reason = reason;
    entry->remaining = heldSeconds(seconds);
    entry->lastUpdate = clock_();
    entry->id = lastId_;
    entry->owner = owner;
    *owner.timerId = entry->id;

    // Without this, a timer set to 100 s half a minute ago would still count as 100, not 70, and a
    // new one of 80 s would wrongly go in front of it.
    if (head_ != nullptr) {
        ChangeTimes();
    }
    // In front of every timer with the same remaining time.
    TimerEntry** link = &head_;
    while (*link != nullptr && (*link)->remaining < entry->remaining) {
        link = &(*link)->next;
    }
    entry->next = *link;
    *link = entry;
    return entry->id;
}

void TimerList::StopTimer(std::uint32_t id)
{
    if (id == 0) {
        return;
    }
    for (TimerEntry** link = &head_; *link != nullptr; link = &(*link)->next) {
        TimerEntry* entry = *link;
        if (entry->id == id) {
            *link = entry->next;
            *entry->owner.timerId = 0;
            // Released last, because the owner's pointer is read from the entry.
            allocator_.release(entry);
            return;
        }
    }
}

void TimerList::ChangeTimes()
{
    const std::time_t now = clock_();
    for (TimerEntry* entry = head_; entry != nullptr; entry = entry->next) {
        const std::int64_t elapsed = static_cast<std::int64_t>(now) - static_cast<std::int64_t>(entry->lastUpdate);
        // An overdue timer stays at 0 (5 s left, 8 s elapsed), which makes the poll time-out 0,
        // not negative.
        entry->remaining = heldSeconds(entry->remaining - elapsed);
        entry->lastUpdate = now;
    }
}

void TimerList::ShowTimers()
{
    for (TimerEntry* entry = head_; entry != nullptr; entry = entry->next) {
        QTRACE(trace_, target_, "ShowTimers: reason %d, duration %d, time %d, id %d", entry->reason, entry->remaining,
               static_cast<int>(entry->lastUpdate), static_cast<int>(entry->id));
    }
}

int TimerList::TimeoutMilliseconds()
{
    if (head_ == nullptr) {
        return -1;
    }
    ChangeTimes();
    return head_->remaining * 1000;
}
