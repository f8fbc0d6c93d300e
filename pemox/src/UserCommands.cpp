#include "UserCommands.h"

#include <cstring>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "user_command";

struct RequestRecord {
    std::uint32_t op;
    std::uint32_t length;
    int ccOffset;
};

// The requests whose answer is their record with its completion code.
constexpr RequestRecord ANSWERED_REQUESTS[] = {
    {1, 76, 28},    {2, 76, 28},     {3, 80, 28},    {4, 112, 0},       {7, 68, 20},  {10, 80, 28},
    {12, 64, 20},   {13, 596, 24},   {14, 596, 24},  {15, 72, 28},      {17, 56, 0},  {24, 1116, 40},
    {33, 88, 16},   {57, 4672, 532}, {160, 6576, 0}, {162, 24, 0},      {164, 88, 0}, {166, 6576, 0},
    {168, 6576, 0}, {170, 196, 0},   {172, 2464, 0}, {174, 1088, 1032},
};

const RequestRecord* find(std::uint32_t op)
{
    for (const auto& request : ANSWERED_REQUESTS) {
        if (request.op == op) {
            return &request;
        }
    }
    return nullptr;
}

} // namespace

int CompletionCodeOffset(std::uint32_t op)
{
    const RequestRecord* request = find(op);
    return request != nullptr ? request->ccOffset : -1;
}

std::uint32_t RecordLength(std::uint32_t op)
{
    const RequestRecord* request = find(op);
    return request != nullptr ? request->length : 0;
}

bool IsUserCommandOf(const Library& library, const UserCommand* command)
{
    for (const UserCommand* c = library.userCommands; c != nullptr; c = c->next) {
        if (c == command) {
            return true;
        }
    }
    return false;
}

void LinkUserCommand(Library& library, UserCommand* command)
{
    UserCommand** link = &library.userCommands;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    command->next = nullptr;
    command->library = &library;
    *link = command;
}

void CompleteUserCommand(DaemonState& state, Library& library, UserCommand* command, std::uint32_t cc)
{
    const int offset = CompletionCodeOffset(command->op);
    if (offset >= 0 && command->record != nullptr && command->clientFd >= 0) {
        std::memcpy(command->record + offset, &cc, sizeof cc);
        const std::uint32_t length = RecordLength(command->op);
        state.trace.TraceMessage(library, command->record, length, false, "(OUTUSR)");
        std::size_t done = 0;
        while (done < length) {
            const ssize_t put = write(command->clientFd, command->record + done, length - done);
            if (put <= 0) {
                QTRACE(state.trace, library, "HID(%08X) ERROR writing command struct to client, FD(%d)",
                       static_cast<unsigned>(command->hid), command->clientFd);
                break;
            }
            done += static_cast<std::size_t>(put);
        }
        close(command->clientFd);
        command->clientFd = -1;
    }
    FreeUserCommand(state, library, command);
}

void FreeUserCommand(DaemonState& state, Library& library, UserCommand* command)
{
    QTRACE(state.trace, library, "HID(%08X) Free user command, FD(%d), LD(%d), CUID(%d), DEV(%d)",
           static_cast<unsigned>(command->hid), command->clientFd, static_cast<int>(command->ld), command->cuid,
           command->dev);
    if (command->timer != 0) {
        QTRACE(state.trace, library, "Stopping timer %d", static_cast<int>(command->timer));
        state.timers.StopTimer(command->timer);
    }
    delete[] command->record;
    command->record = nullptr;
    for (UserCommand** link = &library.userCommands; *link != nullptr; link = &(*link)->next) {
        if (*link == command) {
            *link = command->next;
            break;
        }
    }
    state.allocator.release(command);
}
