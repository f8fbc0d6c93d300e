// The one time source of the daemon: timers sorted by remaining seconds,
// the first of which gives the poll loop its time-out.
#pragma once

#include "DaemonRecords.h"
#include "DaemonTrace.h"
#include "RecordAllocator.h"

#include <cstdint>
#include <ctime>
#include <functional>

// What a timer guards.
enum TimerReason : std::uint8_t {
    TIMER_ACK = 6,         // serial line: the acknowledgement of a frame
    TIMER_SNAK = 26,       // serial line: the pause after a send-later answer
    TIMER_RESPONSE = 42,   // the library's answer to a command
    TIMER_EVENT_WAIT = 34, // a client's wait for a library event
    TIMER_PASSTHRU = 58,   // a client's passthru command
};

constexpr int ACK_SECONDS = 20;
constexpr int SNAK_SECONDS = 10;
constexpr int RESPONSE_SECONDS = 240;
constexpr int EVENT_WAIT_DEFAULT_SECONDS = 600;

// The record a timer belongs to and the place where it keeps the timer's id.
struct TimerOwner {
    void* record;
    std::uint32_t* timerId;

    static TimerOwner of(Library& library) { return {&library, &library.timerId}; }
    static TimerOwner of(EventWait& wait) { return {&wait, &wait.timer}; }
    static TimerOwner of(UserCommand& command) { return {&command, &command.timer}; }
};

struct TimerEntry {
    std::uint8_t reason;
    int remaining;
    std::time_t lastUpdate;
    std::uint32_t id;
    TimerOwner owner;
    TimerEntry* next;
};

class TimerList {
public:
    // Longest time a timer holds: its milliseconds still fit poll's int, so
    // no duration a client asks for can overflow the loop's time-out.
    static constexpr int MAX_SECONDS = 0x7FFFFFFF / 1000;

    using Clock = std::function<std::time_t()>;

    // trace and target receive "Start Timer: no memory" and ShowTimers;
    // lastId is the id handed out last (ids start after it).
    TimerList(RecordAllocator& allocator, DaemonTrace& trace, Library& target, Clock clock = wallClock,
              std::uint32_t lastId = 0);
    ~TimerList();
    TimerList(const TimerList&) = delete;
    TimerList& operator=(const TimerList&) = delete;

    // The new timer's id (also stored in the owner), or 0 without memory. A
    // library (reasons other than event wait and passthru) has at most one
    // timer: while it runs, its id is returned and nothing is made. seconds
    // is held within 0 to MAX_SECONDS.
    std::uint32_t StartTimer(TimerOwner owner, std::uint8_t reason, std::int64_t seconds);
    // Removes the timer and zeroes its owner's id; 0 or an unknown id change nothing.
    void StopTimer(std::uint32_t id);
    // Brings every remaining time up to the clock; a clock that stepped back
    // lengthens the timers by the step.
    void ChangeTimes();
    void ShowTimers();

    // The poll time-out in milliseconds after ChangeTimes, -1 without timers.
    int TimeoutMilliseconds();
    // The first timer (the one that expires first), or null.
    TimerEntry* first() const { return head_; }

    static std::time_t wallClock();

private:
    RecordAllocator& allocator_;
    DaemonTrace& trace_;
    Library& target_;
    Clock clock_;
    TimerEntry* head_ = nullptr;
    std::uint32_t lastId_ = 0;
};
