/*
 * Keeps the list that maps a library descriptor to its library and client, and tears down what
 * hangs on a descriptor when it closes. OpenInstance numbers an entry and appends it;
 * FindOpenInstance looks it up by that number. CloseInstance removes just the entry and its own
 * events, while CloseDescriptor first ends the requests, frames and event waits held by the
 * library under the same number and then calls CloseInstance.
 */
#include "OpenInstances.h"

#include "LibraryQueue.h"
#include "RecordIdentity.h"
#include "UserCommands.h"
#include "orvatl.h"

#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "user_command";

// Counts up from the last descriptor given out, within 28 bits, so the number stays positive as an
// int and cannot be mistaken for the -1 of a failed open. After 0x0FFFFFFF the mask gives 0, which
// is skipped, and the next candidate is 1. Numbers still open are passed over, which matters once
// the count has wrapped.
std::uint32_t nextLd(DaemonState& state)
{
    for (;;) {
        state.lastLd = (state.lastLd + 1) & LD_MASK;
        if (state.lastLd != 0 && FindOpenInstance(state, state.lastLd) == nullptr) {
            return state.lastLd;
        }
    }
}

// The frames of a request that is about to end: the one in flight only
// loses its link to it (the link still waits for the library's answer),
// the others leave the queue.
void dropFrames(DaemonState& state, Library& library, const UserCommand* command)
{
    LibraryCommand* frame = library.queue;
    while (frame != nullptr) {
        // Read before the frame may be freed.
        LibraryCommand* next = frame->next;
        if (frame->userCommand == command) {
            if (frame == library.current) {
                frame->userCommand = nullptr;
            } else {
                FreeLibraryCommand(state, library, frame);
            }
        }
        frame = next;
    }
}

} // namespace

int OpenInstance(DaemonState& state, Library& library, std::uint32_t clientPid, std::uint8_t op,
                 std::uint32_t zmfNumber)
{
    OpenInstanceEntry* instance = nullptr;
    if (state.allocator.allocate(&instance) != 0) {
        QTRACE(state.trace, state.qotrd, "OpenInstance: ERROR, No memory");
        return -1;
    }
    instance->ld = nextLd(state);
    instance->clientPid = clientPid;
    instance->zmfOpen = op == LM_LIBRARY_ZMF_OPEN;
    instance->vorneOpen = op == LM_LIBRARY_ZMF_VORNE_OPEN;
    // The number is kept for this kind of open only; other kinds store 0.
    instance->zmfNumber = op == LM_LIBRARY_ZMF_SCSI_OPEN ? zmfNumber : 0;
    instance->library = &library;
    // Walking the links rather than the entries lets an empty list and a filled one be extended by
    // the same assignment.
    OpenInstanceEntry** tail = &state.openInstances;
    while (*tail != nullptr) {
        tail = &(*tail)->next;
    }
    *tail = instance;
    ++state.openCount;
    QTRACE(state.trace, state.qotrd, "[%04X] OpenInstance: LD(%d), instance %08X", clientPid,
           static_cast<int>(instance->ld), RecordIdentity(instance));
    return static_cast<int>(instance->ld);
}

OpenInstanceEntry* FindOpenInstance(DaemonState& state, std::uint32_t ld)
{
    for (OpenInstanceEntry* instance = state.openInstances; instance != nullptr; instance = instance->next) {
        if (instance->ld == ld) {
            return instance;
        }
    }
    return nullptr;
}

int CloseInstance(DaemonState& state, std::uint32_t ld, std::uint32_t clientPid)
{
    if (state.openInstances == nullptr) {
        QTRACE(state.trace, state.qotrd, "CloseInstance: LD(%d) no open instances", static_cast<int>(ld));
        return 12;
    }
    for (OpenInstanceEntry** link = &state.openInstances; *link != nullptr; link = &(*link)->next) {
        OpenInstanceEntry* instance = *link;
        if (instance->ld != ld) {
            continue;
        }
        *link = instance->next;
        // Each event owns its argument array, which has to go before the record that points to it.
        for (EventWait* event = instance->events; event != nullptr;) {
            EventWait* next = event->next;
            delete[] event->argument;
            state.allocator.release(event);
            event = next;
        }
        --state.openCount;
        QTRACE(state.trace, state.qotrd, "[%04X] CloseInstance: LD(%d) instance %08X", clientPid, static_cast<int>(ld),
               RecordIdentity(instance));
        state.allocator.release(instance);
        return 0;
    }
    QTRACE(state.trace, state.qotrd, "CloseInstance: LD(%d) instance not found", static_cast<int>(ld));
    return 19;
}

void CloseDescriptor(DaemonState& state, OpenInstanceEntry& instance, std::uint32_t clientPid)
{
    Library& library = *instance.library;
    // Copied because CloseInstance releases the instance; the caller must not use its reference
    // after this function returns.
    const std::uint32_t ld = instance.ld;
    UserCommand* command = library.userCommands;
    while (command != nullptr) {
        UserCommand* next = command->next;
        // Init requests are left to run even if they carry this descriptor.
        if (command->ld == ld && !command->initRequest) {
            // The frames are detached first, so that none still points to the request when it is
            // completed.
            dropFrames(state, library, command);
            CompleteUserCommand(state, library, command, CC_INTERNAL_ERROR);
        }
        command = next;
    }
    for (EventWait** link = &library.eventWaits; *link != nullptr;) {
        EventWait* wait = *link;
        if (wait->ld != ld) {
            // The link moves on only when nothing was removed; after a removal it already leads to
            // the next wait.
            link = &wait->next;
            continue;
        }
        *link = wait->next;
        // A timer left running would expire for a wait that no longer exists.
        state.timers.StopTimer(wait->timer);
        if (wait->clientFd >= 0) {
            close(wait->clientFd);
        }
        delete[] wait->argument;
        state.allocator.release(wait);
    }
    CloseInstance(state, ld, clientPid);
}
