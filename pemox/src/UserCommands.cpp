/*
 * Holds a library's pending requests in its linked userCommands list, looks them up and ends them.
 * CompleteUserCommand puts a code into the record and hands over to AnswerUserCommand, which
 * writes the record to the client and then calls FreeUserCommand whether or not the write worked.
 * After any of these three calls the command pointer is dead. Record lengths and code offsets are
 * looked up by op in the client request table.
 */
#include "UserCommands.h"

#include "ClientIo.h"
#include "ClientRequestTable.h"
#include "CodeTables.h"
#include "SyslogError.h"

#include <cstring>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "user_command";

constexpr std::uint32_t UNSTAMPED = 0xFFFFFFFFu;
constexpr std::uint32_t PLACEHOLDER = 0xDEADBEEFu;

// Walks from the head, and LinkUserCommand appends at the end, so of several matches the one
// linked first wins. Null when none matches.
template <class Match>
UserCommand* findFirst(Library& library, Match match)
{
    for (UserCommand* command = library.userCommands; command != nullptr; command = command->next) {
        if (match(*command)) {
            return command;
        }
    }
    return nullptr;
}

} // namespace

bool IsMatchableId(std::uint32_t id)
{
    return id != 0 && id != UNSTAMPED && id != PLACEHOLDER;
}

UserCommand* FindUserCommandByHid(Library& library, std::uint32_t hid)
{
    if (!IsMatchableId(hid)) {
        return nullptr;
    }
    return findFirst(library, [hid](const UserCommand& c) { return !c.initRequest && c.hid == hid; });
}

UserCommand* FindUserCommandByQid(Library& library, std::uint32_t qid)
{
    if (!IsMatchableId(qid)) {
        return nullptr;
    }
    return findFirst(library, [qid](const UserCommand& c) { return !c.initRequest && c.qid == qid; });
}

UserCommand* FindUserCommandByChildPid(Library& library, int pid)
{
    // The pid counts only for passthru requests; whatever childPid holds in other requests is
    // ignored.
    return findFirst(library, [pid](const UserCommand& c) { return c.passthru && c.childPid == pid; });
}

UserCommand* FindInitRequest(Library& library)
{
    return findFirst(library, [](const UserCommand& c) { return c.initRequest != 0; });
}

bool IsUserCommandOf(const Library& library, const UserCommand* command)
{
    // Compares addresses without reading through command, so null simply gives false.
    for (const UserCommand* c = library.userCommands; c != nullptr; c = c->next) {
        if (c == command) {
            return true;
        }
    }
    return false;
}

void LinkUserCommand(Library& library, UserCommand* command)
{
    command->next = nullptr;
    command->library = &library;
    // tail points at the link to fill, not at a request, so an empty list needs no case of its
    // own: the head pointer itself is then filled.
    UserCommand** tail = &library.userCommands;
    while (*tail != nullptr) {
        tail = &(*tail)->next;
    }
    *tail = command;
}

std::uint32_t RecordLength(std::uint32_t op)
{
    const ClientRequest* request = FindRequestByOp(op);
    return request != nullptr ? request->recordLength : 0;
}

int CompletionCodeOffset(std::uint32_t op)
{
    const ClientRequest* request = FindRequestByOp(op);
    return request != nullptr ? request->ccOffset : NO_CC;
}

void SetCc(UserCommand& command, std::uint32_t cc)
{
    const int offset = CompletionCodeOffset(command.op);
    if (offset != NO_CC && command.record != nullptr) {
        // Copied bytewise in host byte order, so the offset need not be aligned for a 32-bit
        // value.
        std::memcpy(command.record + offset, &cc, sizeof cc);
    }
}

void FreeUserCommand(DaemonState& state, Library& library, UserCommand* command)
{
    QTRACE(state.trace, library, "HID(%08X) Free user command, FD(%d), LD(%d), CUID(%d), DEV(%d)", command->hid,
           command->clientFd, static_cast<int>(command->ld), command->cuid, command->dev);
    // Must come before the release: the timer's owner points at command->timer, and StopTimer
    // writes 0 through that pointer.
    if (command->timer != 0) {
        QTRACE(state.trace, library, "Stopping timer %d", static_cast<int>(command->timer));
        state.timers.StopTimer(command->timer);
    }
    // A request that is not in the list passes through here unchanged and is still freed below.
    for (UserCommand** link = &library.userCommands; *link != nullptr; link = &(*link)->next) {
        if (*link == command) {
            *link = command->next;
            break;
        }
    }
    if (command->clientFd >= 0) {
        close(command->clientFd);
    }
    // The record may be null, which delete[] accepts.
    delete[] command->record;
    state.allocator.release(command);
}

void AnswerUserCommand(DaemonState& state, Library& library, UserCommand* command, std::size_t length, const char* what)
{
    if (command->clientFd >= 0 && command->record != nullptr) {
        state.trace.TraceMessage(library, command->record, length, false, "(OUTUSR)");
        const int error = WriteClient(command->clientFd, command->record, length);
        // A failed write is only logged; the request ends all the same, with no second try.
        if (error != 0) {
            const std::string reason = ErrnoText(error);
            SyslogErrorf("ERROR writing %s to client: %s", what, reason.c_str());
            QTRACE(state.trace, library, "ERROR writing %s to client: %s", what, reason.c_str());
        }
    }
    FreeUserCommand(state, library, command);
}

void CompleteUserCommand(DaemonState& state, Library& library, UserCommand* command, std::uint32_t cc)
{
    if (CompletionCodeOffset(command->op) == NO_CC) {
        // Event waits and the synchronous requests carry no code to answer with.
        FreeUserCommand(state, library, command);
        return;
    }
    SetCc(*command, cc);
    AnswerUserCommand(state, library, command, RecordLength(command->op));
}
