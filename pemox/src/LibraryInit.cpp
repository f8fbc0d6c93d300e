/*
 * Introduces this host to a library and follows up its answer. InitLibrary clears the library's
 * state and queues an init request (0x80). Receive81 reads the response and either sends the
 * request again or goes on to the attachment configuration (0x82) at page 0, with the same command
 * record. The messages take one path: internalCommand links a record to the library, a Build
 * function fills it, SetSendFlags marks it and QueueLibraryCommand takes it with its length. A
 * result of 0 means queued, another value is an errno.
 */
#include "LibraryInit.h"

#include "CodeTables.h"
#include "ControlMessageBuilders.h"
#include "DaemonEbcdic.h"
#include "LibraryQueue.h"
#include "LmFrame.h"
#include "MessageHeader.h"
#include "SyslogError.h"
#include "UserCommands.h"

#include <cerrno>
#include <cstring>

namespace {

static constexpr const char* TRACE_MODULE = "initialize";

constexpr std::size_t HOST_NAME = 20;
constexpr std::size_t HOST_NAME_SIZE = 8;
constexpr std::size_t LSN = 28;
constexpr std::size_t HOST_ID = 31;
constexpr std::size_t CODE_LEVEL = 32;
constexpr std::size_t LAST_MESSAGE_ID = 48;
// End of the last field read from the response: the four-byte message id at 48 ends at 52, so a
// frame of 51 bytes is refused.
constexpr std::size_t INIT_RESPONSE_END = 52;

// Makes a command that the daemon sends for itself; it has no client, and -1 is no valid
// descriptor. The record is already linked to the library when it is returned, so dropping the
// pointer does not release it. Null means no memory, with nothing linked.
UserCommand* internalCommand(DaemonState& state, Library& library)
{
    UserCommand* command = nullptr;
    if (state.allocator.allocate(&command) != 0) {
        return nullptr;
    }
    command->clientFd = -1;
    command->hid = 0xFFFFFFFF;
    LinkUserCommand(library, command);
    return command;
}

int queueInit(DaemonState& state, Library& library, UserCommand& command)
{
    BuildInitRequest(state, library, command);
    SetSendFlags(command);
    QTRACE(state.trace, library, "Sending (0x80) initialization request");
    return QueueLibraryCommand(state, library, &command, INIT_REQUEST_LENGTH, true);
}

} // namespace

// Starts the exchange from the beginning, whatever state the library was in. What an earlier init
// left behind goes first, both its user command and its queued message, so that the new request
// does not stand beside an old one.
int InitLibrary(DaemonState& state, Library& library)
{
    library.lastMessageId = 0;
    library.online = 0;
    library.devicesKnown = 0;
    UnlockLibrary(state, library);
    if (UserCommand* previous = FindInitRequest(library)) {
        FreeUserCommand(state, library, previous);
    }
    for (LibraryCommand* command = library.queue; command != nullptr; command = command->next) {
        if (command->hid == 0 && command->initRequest) {
            FreeLibraryCommand(state, library, command);
            // The loop must end here: its step would read next from the entry just freed.
            break;
        }
    }
    UserCommand* init = internalCommand(state, library);
    if (init == nullptr) {
        SyslogError("No memory for init command");
        QTRACE(state.trace, library, "ERROR No memory for init command");
        return ENOMEM;
    }
    return queueInit(state, library, *init);
}

void AsyncInitRequest(DaemonState& state, Library& library)
{
    QTRACE(state.trace, library, "ASYNC INITIALIZATION REQUEST (0x81) received from %s", library.name);
    library.online = 0;
    TakeLibraryOffline(state, library);
    InitLibrary(state, library);
}

// Works on the frame in place: bytes 20 to 27 are turned to ASCII and compared with two special
// names. Either of them leaves the library's stored identity as it was; another name counts as
// acceptance.
void Receive81(DaemonState& state, Library& library, UserCommand& init, std::uint8_t* frame, std::size_t length)
{
    QTRACE(state.trace, library, "Receive81 message");
    if (length < INIT_RESPONSE_END) {
        QTRACE(state.trace, library, "ERROR init response of %d bytes is too short", static_cast<int>(length));
        return;
    }
    EbcdicToAsciiCopy(frame + HOST_NAME, frame + HOST_NAME, HOST_NAME_SIZE);
    const char* hostName = reinterpret_cast<const char*>(frame + HOST_NAME);
    // With a maximum of 3, the first three such responses in a row each send a new request and the
    // fourth is dropped.
    if (std::memcmp(hostName, "********", HOST_NAME_SIZE) == 0) {
        // The library made an entry for this host; a manager that keeps
        // asking again is not followed for ever.
        if (++library.initRepeats > INIT_REPEATS_MAX) {
            QTRACE(state.trace, library, "ERROR library %s keeps asking for another init request", library.name);
            return;
        }
        queueInit(state, library, init);
        return;
    }
    // Reached by each name but the stars, the host-table-full answer included, so the limit counts
    // consecutive repeats.
    library.initRepeats = 0;
    if (std::memcmp(hostName, "??UNIN??", HOST_NAME_SIZE) == 0) {
        return; // the library's host table is full
    }
    std::memcpy(library.lsn, frame + LSN, sizeof library.lsn);
    library.hostId = frame[HOST_ID];
    library.lmCodeLevel = frame[CODE_LEVEL];
    library.lastMessageId = LmFrame::readBigEndian(frame + LAST_MESSAGE_ID, 4);
    QTRACE(state.trace, library, "(0x81) library initial HID(%08X)", static_cast<unsigned>(library.lastMessageId));
    SendReadAttachment(state, library, init, 0);
}

int SendReadAttachment(DaemonState& state, Library& library, UserCommand& command, std::uint8_t page)
{
    BuildInitAttach(state, library, command, page);
    SetSendFlags(command);
    QTRACE(state.trace, library, "Sending (0x82) read attachment configuration for page %d", page);
    return QueueLibraryCommand(state, library, &command, READ_ATTACHMENT_LENGTH, true);
}

// On success the command stays linked, where the 0x83 reply finds it by its id. On failure no
// reply will come, so it is freed here.
void RequestAttachmentPage(DaemonState& state, Library& library, std::uint8_t page)
{
    UserCommand* command = internalCommand(state, library);
    if (command == nullptr) {
        const std::string reason = ErrnoText(ENOMEM);
        SyslogErrorf("Unable to allocate memory for 0x82 response to LM: %s", reason.c_str());
        QTRACE(state.trace, library, "ERROR Unable to allocate memory for 0x82 response to LM: %s", reason.c_str());
        return;
    }
    if (const int error = SendReadAttachment(state, library, *command, page)) {
        const std::string reason = ErrnoText(error);
        SyslogErrorf("Unable to send 0x82 response to LM: %s", reason.c_str());
        QTRACE(state.trace, library, "ERROR Unable to send 0x82 response to LM: %s", reason.c_str());
        FreeUserCommand(state, library, command);
    }
}

// Reads the configuration again from page 0; the command is owned as in RequestAttachmentPage.
void AnswerAttachmentChange(DaemonState& state, Library& library)
{
    UserCommand* command = internalCommand(state, library);
    if (command == nullptr) {
        const std::string reason = ErrnoText(ENOMEM);
        SyslogErrorf("Unable to allocate memory for 82 response to LM's 8F message: %s", reason.c_str());
        QTRACE(state.trace, library, "ERROR Unable to allocate memory for 0x82 response to LM's 0x8f message: %s",
               reason.c_str());
        return;
    }
    if (const int error = SendReadAttachment(state, library, *command, 0)) {
        const std::string reason = ErrnoText(error);
        SyslogErrorf("Unable to send 82 response to LM's 8F message: %s", reason.c_str());
        QTRACE(state.trace, library, "ERROR Unable to send 0x82 response to LM's 0x8f message: %s", reason.c_str());
        FreeUserCommand(state, library, command);
    }
}

// When queueing fails, the linked command is freed without a message from here.
void Send32(DaemonState& state, Library& library)
{
    UserCommand* command = internalCommand(state, library);
    if (command == nullptr) {
        SyslogError("No memory for Send32 command");
        QTRACE(state.trace, library, "ERROR No memory for Send32 command");
        return;
    }
    BuildOffline(state, library, *command);
    SetSendFlags(*command);
    QTRACE(state.trace, library, "Sending (0x32) taking library offline");
    if (QueueLibraryCommand(state, library, command, OFFLINE_LENGTH, true) != 0) {
        FreeUserCommand(state, library, command);
    }
}
