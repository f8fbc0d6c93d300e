/*
 * Serves one accepted connection from its header to its end. An open looks up the library and
 * sends the new descriptor as its reply; later connections carry that descriptor in their header,
 * and it leads to the open instance and its library. A request with a record gets a first reply of
 * 0, then its record is read into a UserCommand, linked to the library and passed to a handler.
 * The handler either leaves the command pending or has it answered at once. Every path closes the
 * socket or passes it on, so nothing here may use it after that.
 */
#include "ClientRequests.h"

#include "ClientIo.h"
#include "ClientRequestTable.h"
#include "CodeTables.h"
#include "DeviceRequests.h"
#include "EventWaits.h"
#include "LibraryDefinitions.h"
#include "LibraryRequests.h"
#include "OpenInstances.h"
#include "PassthruCommand.h"
#include "SyslogError.h"
#include "UserCommands.h"
#include "orvatl.h"

#include <cstring>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "user_command";

constexpr std::size_t RECORD_TRACE_MAX = 128;
// Trace limit for requests that FindLibraryRequest does not know, such as the passthru command.
constexpr std::size_t SYNCHRONOUS_TRACE = 32;

// Lives on the stack of ServeClientRequest and has no destructor, so leaving a function does not
// close fd; each path has to do that explicitly.
struct Connection {
    int fd;
    ClientRequestHeader header;
    std::uint32_t pid; // for the trace lines: the peer's credentials
};

// A failed write is only traced and not reported back, so the caller goes on as if the client had
// received the value.
void reply(DaemonState& state, Connection& client, HeaderReply value)
{
    const int error = WriteClient(client.fd, &value, sizeof value);
    if (error != 0) {
        QTRACE(state.trace, state.qotrd, "[%04X] ERROR writing status to client: %s", client.pid,
               ErrnoText(error).c_str());
    }
}

void replyAndClose(DaemonState& state, Connection& client, HeaderReply value)
{
    reply(state, client, value);
    // The close also follows a failed write, so the descriptor is finished in either case.
    close(client.fd);
}

const char* openName(std::uint8_t op)
{
    switch (op) {
    case LM_LIBRARY_ZMF_OPEN:
        return "LM_LIBRARY_ZMF_OPEN";
    case LM_LIBRARY_ZMF_VORNE_OPEN:
        return "LM_LIBRARY_ZMF_VORNE_OPEN";
    case LM_LIBRARY_ZMF_SCSI_OPEN:
        return "LM_LIBRARY_ZMF_SCSI_OPEN";
    // The plain open shares the default, so call this only for ops of kind Open.
    default:
        return "LM_LIBRARYOPEN";
    }
}

void serveOpen(DaemonState& state, Connection& client)
{
    const std::uint8_t op = client.header.op;
    // One byte longer than the header field and zeroed, so a name that fills the whole field still
    // ends in a NUL.
    char name[ORV_LIBRARY_NAME_FIELD + 1] = {};
    std::memcpy(name, client.header.libraryName, ORV_LIBRARY_NAME_FIELD);
    const bool zmfPseudo = op == LM_LIBRARY_ZMF_OPEN || op == LM_LIBRARY_ZMF_VORNE_OPEN;
    // In an open the descriptor field carries the ZMF number, since the client has no library
    // descriptor yet.
    const std::uint32_t zmf = static_cast<std::uint32_t>(client.header.descriptor);
    Library* library = FindLibrary(state, name);
    // A SCSI open with ZMF number 0 is refused exactly like an unknown library, and with the same
    // trace text.
    if (library == nullptr || (op == LM_LIBRARY_ZMF_SCSI_OPEN && zmf == 0)) {
        QTRACE(state.trace, state.qotrd, "[%04X] %s function, unable to find library %s", client.pid, openName(op),
               name);
        if (zmfPseudo) {
            QTRACE(state.trace, state.zmf, "[%04X] %s function, unable to find library %s", client.pid, openName(op),
                   name);
        }
        state.trace.TraceMessage(state.qotrd, &client.header, sizeof client.header, false, "(REQ)   ");
        // The reply to an open is the descriptor itself, so a failure has to be negative: ENODEV,
        // 19 on Linux, would read as descriptor 19.
        replyAndClose(state, client, -1);
        return;
    }
    const int ld = OpenInstance(state, *library, client.pid, op, zmf);
    if (ld >= 0) {
        if (op == LM_LIBRARY_ZMF_SCSI_OPEN) {
            QTRACE(state.trace, state.qotrd, "[%04X] LM_LIBRARY_ZMF_SCSI_OPEN function, ZMF(%d), LD(%d), count %d",
                   client.pid, static_cast<int>(zmf), ld, state.openCount);
        } else {
            QTRACE(state.trace, state.qotrd, "[%04X] %s function, LD(%d), count %d", client.pid, openName(op), ld,
                   state.openCount);
        }
        if (zmfPseudo) {
            QTRACE(state.trace, state.zmf, "pid %d %s function, LD(%d), count %d", static_cast<int>(client.pid),
                   openName(op), ld, state.openCount);
        }
    }
    // A negative result of OpenInstance goes to the client unchanged, without a trace line from
    // this function.
    replyAndClose(state, client, ld);
}

void serveClose(DaemonState& state, Connection& client, OpenInstanceEntry& instance)
{
    // Traced before CloseDescriptor, so the line shows the descriptor and the open count as they
    // stood before the close.
    QTRACE(state.trace, state.qotrd, "[%04X] LM_LIBRARYCLOSE function, LD(%d), count %d", client.pid,
           static_cast<int>(instance.ld), state.openCount);
    if (instance.zmfOpen || instance.vorneOpen) {
        QTRACE(state.trace, state.zmf, "[%04X] LM_LIBRARYCLOSE function, LD(%d), count %d", client.pid,
               static_cast<int>(instance.ld), state.openCount);
    }
    CloseDescriptor(state, instance, client.pid);
    replyAndClose(state, client, 0);
}

// The name of a request in its trace line ("Mount6261 function, length %d").
const char* requestName(unsigned op)
{
    if (const LibraryRequest* request = FindLibraryRequest(op)) {
        return request->name;
    }
    if (const char* name = DeviceRequestName(op)) {
        return name;
    }
    return "Passthru Command";
}

// Starts from the request's own trace length or 32, then caps it at 128 and at the record's
// length. A 20-byte record with the default of 32 gives 20; a trace length of 200 on a 500-byte
// record gives 128. The last cap keeps the trace inside the allocated record.
std::size_t traceLength(unsigned op, std::size_t recordLength)
{
    std::size_t length = SYNCHRONOUS_TRACE;
    if (const LibraryRequest* request = FindLibraryRequest(op)) {
        length = request->traceLength;
    }
    length = length < RECORD_TRACE_MAX ? length : RECORD_TRACE_MAX;
    return length < recordLength ? length : recordLength;
}

// 0 when the request now waits for the library; otherwise the record is
// answered at once.
int runHandler(DaemonState& state, Library& library, UserCommand& command, RequestKind kind)
{
    if (kind == RequestKind::Synchronous) {
        AnswerDeviceRequest(state, library, command);
        return 1;
    }
    // Passthru must be picked out before the last line, which dereferences the library request
    // entry. Each other asynchronous op in the request table therefore needs an entry that
    // FindLibraryRequest can find.
    if (command.op == ORV_OP_PASSTHRU) {
        return PassthruCommand(state, library, command);
    }
    return HandleLibraryRequest(state, library, command, *FindLibraryRequest(command.op));
}

void serveRequest(DaemonState& state, Connection& client, OpenInstanceEntry& instance, const ClientRequest& entry)
{
    Library& library = *instance.library;
    UserCommand* command = nullptr;
    if (state.allocator.allocate(&command) != 0) {
        QTRACE(state.trace, state.qotrd, "ERROR No memory for User Command structure");
        replyAndClose(state, client, ENOMEM);
        return;
    }
    // The allocator hands out zeroed records, so fields not set here, such as qid, timer and
    // childPid, start at 0.
    command->op = entry.op;
    // Until the record has been read, this function owns the socket and closes it on failure; the
    // command does not carry it yet.
    command->clientFd = -1;
    command->ld = instance.ld;
    command->needsOnline = 1;
    command->refusedWhileInitialising = 0;
    command->zmfNumber = instance.zmfNumber;
    command->library = &library;
    command->hid = 0xFFFFFFFFu;
    QTRACE(state.trace, library, "[%04X] %s function, length %d, FD(%d), LD(%d), ZMF(%d)", client.pid,
           requestName(entry.op), static_cast<int>(entry.recordLength), client.fd, static_cast<int>(instance.ld),
           static_cast<int>(instance.zmfNumber));
    // The client gets this go-ahead before its record is read. It accepts the header only; the
    // outcome of the request follows separately.
    reply(state, client, 0);
    // The nothrow form turns lack of memory into a null pointer, so only this request fails
    // instead of an exception leaving the function.
    command->record = new (std::nothrow) std::uint8_t[entry.recordLength]();
    if (command->record == nullptr) {
        const HeaderReply noMemory = ENOMEM;
        WriteClient(client.fd, &noMemory, sizeof noMemory);
        close(client.fd);
        FreeUserCommand(state, library, command);
        return;
    }
    const int error = ReadClient(client.fd, command->record, entry.recordLength);
    if (error != 0) {
        // A stalled or short record ends this client only.
        QTRACE(state.trace, library, "[%04X] ERROR reading command struct from client: %s", client.pid,
               ErrnoText(error).c_str());
        close(client.fd);
        FreeUserCommand(state, library, command);
        return;
    }
    // From here the command carries the socket. It joins the library's list only with a complete
    // record, so the failure paths above free a command that was never linked, and it joins before
    // the handler runs because the handler may leave it pending.
    command->clientFd = client.fd;
    LinkUserCommand(library, command);
    state.trace.TraceMessage(library, command->record, traceLength(entry.op, entry.recordLength), false, "(INUSR) ");
    // After a 0 the command belongs to the pending work and is not touched again here. Any other
    // value only means "answer now": the value itself is not sent, the record is.
    if (runHandler(state, library, *command, entry.kind) != 0) {
        AnswerUserCommand(state, library, command, entry.recordLength,
                          entry.kind == RequestKind::Synchronous ? "device numbers" : "status");
    }
}

// Prefers the pid the kernel recorded for the peer over the one the client wrote in its header.
// The header's pid is used only when the call fails or yields no positive pid, as for a peer
// outside this pid namespace. The result is also passed to the open, close and event-wait calls,
// not just to the trace.
std::uint32_t peerPid(int fd, const ClientRequestHeader& header)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.pid > 0) {
        return static_cast<std::uint32_t>(credentials.pid);
    }
    return static_cast<std::uint32_t>(header.clientPid);
}

} // namespace

void ServeClientRequest(DaemonState& state, int fd)
{
    Connection client{fd, {}, 0};
    const int error = ReadClient(fd, &client.header, sizeof client.header);
    // Without a complete header there is no request to answer, so the socket is closed without a
    // reply.
    if (error != 0) {
        const std::string reason = ErrnoText(error);
        SyslogErrorf("ERROR reading from new client connection: %s", reason.c_str());
        QTRACE(state.trace, state.qotrd, "ERROR reading from new client connection: %s", reason.c_str());
        close(fd);
        return;
    }
    client.pid = peerPid(fd, client.header);
    const std::uint8_t op = client.header.op;
    const ClientRequest* entry = FindRequestByOp(op);
    // Opens are split off before the descriptor lookup, because their descriptor field does not
    // name an open instance.
    if (entry != nullptr && entry->kind == RequestKind::Open) {
        serveOpen(state, client);
        return;
    }
    const std::uint32_t ld = static_cast<std::uint32_t>(client.header.descriptor);
    OpenInstanceEntry* instance = FindOpenInstance(state, ld);
    // The descriptor is checked before the op, so an unknown op on an unknown descriptor gets
    // ENODEV, not EINVAL.
    if (instance == nullptr) {
        QTRACE(state.trace, state.qotrd, "[%04X] ERROR open instance not found for LD(%d)", client.pid,
               client.header.descriptor);
        state.trace.TraceMessage(state.qotrd, &client.header, sizeof client.header, false, "(REQ)   ");
        replyAndClose(state, client, ENODEV);
        return;
    }
    if (entry == nullptr) {
        QTRACE(state.trace, state.qotrd, "[%04X] ERROR Unknown User Command, FD(%d), LD(%d), CMD(%X)", client.pid, fd,
               client.header.descriptor, op);
        replyAndClose(state, client, EINVAL);
        return;
    }
    switch (entry->kind) {
    case RequestKind::Close:
        serveClose(state, client, *instance);
        return;
    // Obsolete ops succeed without any effect, but still need a valid descriptor to get this far.
    case RequestKind::Obsolete:
        QTRACE(state.trace, state.qotrd, "[%04X] Obsolete User Command, FD(%d), LD(%d), CMD(%X)", client.pid, fd,
               client.header.descriptor, op);
        replyAndClose(state, client, 0);
        return;
    // ServeEventWait takes over the socket, so it is neither answered nor closed here.
    case RequestKind::EventWait:
        ServeEventWait(state, fd, client.pid, *instance);
        return;
    // Only synchronous and asynchronous requests reach this branch, since opens have already
    // returned.
    default:
        serveRequest(state, client, *instance, *entry);
        return;
    }
}
