/*
 * Matches library events with clients that wait for them. ServeEventWait registers a wait on the
 * library and answers it at once if its instance already has a queued event; otherwise the
 * connection stays open. LinkAllOpenLew later copies an event into the queues of the interested
 * instances and then serves the waits, while EventWaitTimeout ends a wait with a time-out record.
 * Queued events and waits share the EventWait type but are on different lists: events hang on the
 * open instance with clientFd -1, waits on the library with a live connection.
 */
#include "EventWaits.h"

#include "ClientIo.h"
#include "CodeTables.h"
#include "EventDigest.h"
#include "OpenInstances.h"
#include "RecordIdentity.h"
#include "SyslogError.h"
#include "TimerList.h"
#include "orvatl.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "user_command";

// The record comes from new[] and the entry from the daemon's allocator, so each goes back its own
// way. A wait that never got its record has a null argument, which delete[] accepts.
void freeEvent(DaemonState& state, EventWait* event)
{
    delete[] event->argument;
    state.allocator.release(event);
}

void unlinkWait(Library& library, EventWait* wait)
{
    // link points at the pointer that leads to the current entry, so removing the first entry
    // needs no special case. A wait that is not on the list changes nothing.
    for (EventWait** link = &library.eventWaits; *link != nullptr; link = &(*link)->next) {
        if (*link == wait) {
            *link = wait->next;
            return;
        }
    }
}

// The wait is over: its connection closed, its timer stopped, freed.
void endWait(DaemonState& state, Library& library, EventWait* wait)
{
    // The timer was started with this wait as its owner, so it has to be stopped before the wait
    // is freed.
    if (wait->timer != 0) {
        state.timers.StopTimer(wait->timer);
    }
    if (wait->clientFd >= 0) {
        close(wait->clientFd);
    }
    unlinkWait(library, wait);
    freeEvent(state, wait);
}

void freeOldest(DaemonState& state, OpenInstanceEntry& instance, std::uint32_t pid)
{
    // The queue must not be empty. New events join at the tail, so the head is the oldest.
    EventWait* oldest = instance.events;
    instance.events = oldest->next;
    QTRACE(state.trace, *instance.library, "[%04X] FreeOpenLew: LD(%d) instance %08X, command %08X", pid,
           static_cast<int>(instance.ld), RecordIdentity(&instance), RecordIdentity(oldest));
    freeEvent(state, oldest);
}

// Writes the instance's oldest event to the wait and drops it from the queue.
void answerWithOldest(DaemonState& state, Library& library, EventWait& wait, OpenInstanceEntry& instance,
                      std::size_t traced, const char* failure)
{
    // The first 16 bytes keep what this client sent; the rest comes from the queued event.
    std::memcpy(wait.argument + EVENT_CLIENT_PART, instance.events->argument + EVENT_CLIENT_PART,
                EVENT_RECORD_SIZE - EVENT_CLIENT_PART);
    state.trace.TraceMessage(library, wait.argument, traced, false, "(OUTLEW)");
    // A failed write is traced and no more: the event leaves the queue either way. The caller
    // still has to end the wait. The failure text is a format with one %s for the reason.
    if (const int error = WriteClient(wait.clientFd, wait.argument, EVENT_RECORD_SIZE)) {
        QTRACE(state.trace, library, failure, ErrnoText(error).c_str());
    }
    freeOldest(state, instance, instance.clientPid);
}

bool clientGone(const OpenInstanceEntry& instance)
{
    // Signal 0 delivers nothing and only tests whether the process exists. Just ESRCH proves that
    // it has ended; a refusal for lack of permission means it is there. Pid 0 would address the
    // daemon's own process group, so it counts as not gone.
    return instance.clientPid != 0 && kill(static_cast<pid_t>(instance.clientPid), 0) != 0 && errno == ESRCH;
}

std::uint32_t zmfNumberOfControlUnit(const Library& library, int controlUnit)
{
    for (const DeviceEntry* device = library.devices; device != nullptr; device = device->next) {
        if (device->controlUnit == controlUnit) {
            return device->zmfNumber;
        }
    }
    // With no device on the control unit the answer is 0, so a format 1 event then matches the
    // instances whose own zmfNumber is 0.
    return 0;
}

bool wants(const OpenInstanceEntry& instance, const EventWait& event, int format, std::uint32_t zmfNumber)
{
    // The order of the tests matters: a Vorne instance takes delayed responses whatever the format
    // and nothing else. Of the remaining instances, those with zmfOpen get every event; the others
    // get format 1 events only for their own ZMF number.
    if (instance.vorneOpen) {
        return event.marker == EVENT_MARKER_DELAYED;
    }
    if (format == 1 && !instance.zmfOpen) {
        return instance.zmfNumber == zmfNumber;
    }
    return true;
}

// Each instance gets its own copy, since each queue frees its events by itself. Without memory
// this instance misses the event and the others are still served.
void linkOpenLew(DaemonState& state, OpenInstanceEntry& instance, const EventWait& event)
{
    EventWait* copy = nullptr;
    if (state.allocator.allocate(&copy) != 0) {
        SyslogError("No memory for Library Event struct");
        return;
    }
    copy->argument = new (std::nothrow) std::uint8_t[EVENT_RECORD_SIZE];
    if (copy->argument == nullptr) {
        state.allocator.release(copy);
        SyslogError("No memory for Library Event struct");
        return;
    }
    std::memcpy(copy->argument, event.argument, EVENT_RECORD_SIZE);
    copy->marker = event.marker;
    copy->ld = instance.ld;
    copy->library = instance.library;
    copy->clientFd = -1;
    // Counts the events queued before this one while looking for the tail.
    int count = 0;
    EventWait** tail = &instance.events;
    while (*tail != nullptr) {
        tail = &(*tail)->next;
        ++count;
    }
    *tail = copy;
    // The new event is already linked here. With 4 events queued before, the list now has 5; the
    // oldest goes, 4 remain, and count becomes 3 so that the traces print 4.
    if (count >= EVENT_QUEUE_MAX) {
        freeOldest(state, instance, instance.clientPid);
        count = EVENT_QUEUE_MAX - 1;
    }
    if (count == 0) {
        QTRACE(state.trace, *instance.library, "[%04X] LinkOpenLew: LD(%d), ZMF(%d), instance %08X, count %d",
               instance.clientPid, static_cast<int>(instance.ld), static_cast<int>(instance.zmfNumber),
               RecordIdentity(&instance), count + 1);
    } else {
        QTRACE(state.trace, *instance.library, "[%04X] LinkOpenLew: LD(%d) instance %08X, command %08X, count %d",
               instance.clientPid, static_cast<int>(instance.ld), RecordIdentity(&instance), RecordIdentity(copy),
               count + 1);
    }
}

} // namespace

void ServeEventWait(DaemonState& state, int fd, std::uint32_t clientPid, OpenInstanceEntry& instance)
{
    Library& library = *instance.library;
    const int ld = static_cast<int>(instance.ld);
    const HeaderReply noMemory = ENOMEM;
    EventWait* wait = nullptr;
    if (state.allocator.allocate(&wait) != 0) {
        SyslogError("No memory for Library Event Wait struct");
        QTRACE(state.trace, library, "ERROR No memory for Library Event Wait struct");
        WriteClient(fd, &noMemory, sizeof noMemory);
        // No wait exists yet, so the descriptor is closed by hand; after this point endWait closes
        // it.
        close(fd);
        return;
    }
    wait->clientFd = fd;
    wait->ld = instance.ld;
    wait->library = &library;
    wait->next = library.eventWaits;
    library.eventWaits = wait;
    QTRACE(state.trace, library, "[%04X] LM_LIBRARYEVENTWAIT function LD(%d), ZMF(%d)", clientPid, ld,
           static_cast<int>(instance.zmfNumber));
    if (instance.zmfOpen || instance.zmfNumber != 0) {
        QTRACE(state.trace, state.zmf, "pid %d LM_LIBRARYEVENTWAIT function LD(%d)", static_cast<int>(clientPid), ld);
    }
    wait->argument = new (std::nothrow) std::uint8_t[EVENT_RECORD_SIZE];
    if (wait->argument == nullptr) {
        WriteClient(fd, &noMemory, sizeof noMemory);
        endWait(state, library, wait);
        return;
    }
    // The client gets this header before its record is read, so the record buffer had to be
    // allocated first: a shortage can still be reported in the header.
    const HeaderReply accepted = 0;
    WriteClient(fd, &accepted, sizeof accepted);
    QTRACE(state.trace, library, "[%04X] LibEventWait6261 function, length %d", clientPid,
           static_cast<int>(EVENT_RECORD_SIZE));
    if (const int error = ReadClient(fd, wait->argument, EVENT_RECORD_SIZE)) {
        SyslogErrorf("Error reading lew command from client: %s", ErrnoText(error).c_str());
        QTRACE(state.trace, library, "ERROR LM_LIBRARYEVENTWAIT unable to read arg: %s", ErrnoText(error).c_str());
        endWait(state, library, wait);
        return;
    }
    // From now on LinkAllOpenLew collects events for this instance, also while no wait is open. It
    // is set only after the client's record has arrived.
    instance.eventWaitSeen = 1;
    if (instance.events != nullptr) {
        answerWithOldest(state, library, *wait, instance, EVENT_RECORD_SIZE, "Error writing lew event to client: %s");
        endWait(state, library, wait);
        return;
    }
    // The client's time limit in seconds is at bytes 12 to 15, in host byte order. A negative
    // value takes the default, and 0 starts no timer, so that wait lasts until an event comes.
    std::int32_t timeout;
    std::memcpy(&timeout, wait->argument + 12, sizeof timeout);
    if (timeout < 0) {
        timeout = EVENT_WAIT_DEFAULT_SECONDS;
    }
    QTRACE(state.trace, library, "LibEventWait6261 time %d", timeout);
    if (timeout >= 1) {
        state.timers.StartTimer(TimerOwner::of(*wait), TIMER_EVENT_WAIT, timeout);
    }
}

void EventWaitTimeout(DaemonState& state, EventWait& wait)
{
    Library* library = wait.library;
    if (library == nullptr) {
        QTRACE(state.trace, state.qotrd, "Invalid library pointer for LEW command.");
        state.timers.StopTimer(wait.timer);
        return;
    }
    // Only a wait still on its library's list is answered and freed. The search compares
    // addresses; for any other wait just the timer is stopped.
    bool linked = false;
    for (EventWait* w = library->eventWaits; w != nullptr; w = w->next) {
        linked = linked || w == &wait;
    }
    if (!linked) {
        QTRACE(state.trace, *library, "LEW command not linked to library.");
        state.timers.StopTimer(wait.timer);
        return;
    }
    QTRACE(state.trace, *library, "Library Event Wait timeout");
    // Only these three words change; the rest of the record goes back as the client sent it.
    SetRecordWord(wait.argument, EVENT_CC, 0);
    SetRecordWord(wait.argument, EVENT_KIND, EVENT_KIND_TIME_OUT);
    SetRecordWord(wait.argument, EVENT_CODE, EVENT_CODE_TIME_OUT);
    if (const int error = WriteClient(wait.clientFd, wait.argument, EVENT_RECORD_SIZE)) {
        QTRACE(state.trace, *library, "ERROR writing LEW status to client: %s", ErrnoText(error).c_str());
    }
    endWait(state, *library, &wait);
}

void LinkAllOpenLew(DaemonState& state, Library& library, const EventWait& event, int format, int controlUnit)
{
    QTRACE(state.trace, library, "LinkAllOpenLew: command %08X", RecordIdentity(&event));
    // Looked up once, as it is the same for all instances.
    const std::uint32_t zmfNumber = zmfNumberOfControlUnit(library, controlUnit);
    for (OpenInstanceEntry* instance = state.openInstances; instance != nullptr;) {
        // Taken before the body runs, because CloseDescriptor may remove the instance from the
        // list.
        OpenInstanceEntry* next = instance->next;
        if (instance->library == &library && instance->eventWaitSeen) {
            // A client that has ended never fetches its events: its
            // descriptor goes instead of collecting them for ever.
            if (clientGone(*instance)) {
                QTRACE(state.trace, library, "[%04X] Client of LD(%d) has ended, closing it", instance->clientPid,
                       static_cast<int>(instance->ld));
                CloseDescriptor(state, *instance, instance->clientPid);
            } else if (wants(*instance, event, format, zmfNumber)) {
                linkOpenLew(state, *instance, event);
            }
        }
        instance = next;
    }
    // This second pass starts when all queues are filled. New waits are put at the head of the
    // list, so with one queued event and two waits on the same instance the newer wait gets the
    // event and the older one stays open.
    for (EventWait* wait = library.eventWaits; wait != nullptr;) {
        // endWait frees the wait, so its successor has to be read first.
        EventWait* next = wait->next;
        OpenInstanceEntry* instance = FindOpenInstance(state, wait->ld);
        if (instance == nullptr) {
            QTRACE(state.trace, library, "No Open Instance found for LD(%d)", static_cast<int>(wait->ld));
        } else {
            QTRACE(state.trace, library, "[%04X] GetOpenInstance: LD(%d) instance %08X, event %08X",
                   instance->clientPid, static_cast<int>(wait->ld), RecordIdentity(instance),
                   RecordIdentity(instance->events));
            if (instance->events != nullptr) {
                answerWithOldest(state, library, *wait, *instance, 32, "ERROR writing lew event to client: %s");
                endWait(state, library, wait);
            } else {
                QTRACE(state.trace, library, "[%04X] No event found on Open Instance", instance->clientPid);
            }
        }
        wait = next;
    }
}
