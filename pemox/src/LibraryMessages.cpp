#include "LibraryMessages.h"

#include "DeviceList.h"
#include "LibraryInit.h"
#include "LibraryQueue.h"
#include "LmFrame.h"
#include "MessageHeader.h"
#include "MessageIds.h"
#include "UserCommands.h"

namespace {

static constexpr const char* TRACE_MODULE = "parse";

constexpr std::uint8_t MSG_INIT_RESPONSE = 0x81;
constexpr std::uint8_t MSG_ATTACHMENT_PAGE = 0x83;
constexpr std::uint8_t MSG_ATTACHMENT_CHANGE = 0x8F;
constexpr std::uint8_t MSG_ONLINE = 0x54;
constexpr std::size_t REQUEST_ID = 20;

UserCommand* pendingInit(Library& library)
{
    for (UserCommand* command = library.userCommands; command != nullptr; command = command->next) {
        if (command->initRequest) {
            return command;
        }
    }
    return nullptr;
}

UserCommand* byHid(Library& library, std::uint32_t hid)
{
    for (UserCommand* command = library.userCommands; command != nullptr; command = command->next) {
        if (command->hid == hid) {
            return command;
        }
    }
    return nullptr;
}

} // namespace

void ReceiveLibraryMessage(DaemonState& state, Library& library, std::uint8_t* frame, std::size_t length)
{
    const MessageIds ids = GetMessageIds(frame, length);
    if (ids.lid != 0 && ids.lid == library.lastLid) {
        QTRACE(state.trace, library, "HID(%08X) LID(%08X) duplicate record received",
               static_cast<unsigned>(ids.correlation), static_cast<unsigned>(ids.lid));
        return;
    }
    LibraryCommand* command = FindLibraryCommand(library, ids.correlation);
    const std::uint32_t hid = command != nullptr ? command->hid : PLACEHOLDER_ID;
    const std::uint32_t qid = command != nullptr ? command->qid : PLACEHOLDER_ID;
    QTRACE(state.trace, library, "HID(%08X) LID(%08X) QID(%08X), status %X, lock [%04X]", static_cast<unsigned>(hid),
           static_cast<unsigned>(ids.lid), static_cast<unsigned>(qid), ids.final ? 1u : 0u,
           static_cast<unsigned>(library.lock));
    if (ids.final && command != nullptr && (ids.correlation == hid || ids.correlation == qid)) {
        if (library.timerId != 0) {
            QTRACE(state.trace, library, "Status Received, stopping timer %d", static_cast<int>(library.timerId));
            state.timers.StopTimer(library.timerId);
        }
        QTRACE(state.trace, library, "Unlocking library %s, lock [%04X]", library.name,
               static_cast<unsigned>(library.lock));
        library.lock = 0;
        FreeLibraryCommand(state, library, command);
    }
    library.lastLid = ids.lid;
    ParseLibraryMessage(state, library, frame, length);
    ReleaseRequests(state, library);
}

void ParseLibraryMessage(DaemonState& state, Library& library, std::uint8_t* frame, std::size_t length)
{
    const std::uint8_t type = frame[LmFrame::TYPE];
    switch (type) {
    case MSG_INIT_RESPONSE:
        QTRACE(state.trace, library, "Initialization Response (0x81), lock %d", library.lock);
        library.online = 0;
        UnlockLibrary(state, library);
        // An answer that asks for another init request leaves the one it
        // answers in the queue; it is done and must not be sent again.
        if (library.current != nullptr && library.current->initRequest) {
            if (library.timerId != 0) {
                state.timers.StopTimer(library.timerId);
            }
            FreeLibraryCommand(state, library, library.current);
        }
        if (UserCommand* init = pendingInit(library)) {
            Receive81(state, library, *init, frame, length);
        } else {
            AsyncInitRequest(state, library);
        }
        return;
    case MSG_ATTACHMENT_PAGE: {
        UserCommand* request =
            byHid(library, static_cast<std::uint32_t>(LmFrame::readBigEndian(frame + REQUEST_ID, 4)));
        if (request == nullptr || length < ATTACHMENT_PAGE_END) {
            QTRACE(state.trace, library, "Attachment configuration page without a request, or too short: %d bytes",
                   static_cast<int>(length));
            return;
        }
        ConvertAttachmentTexts(frame);
        const std::uint8_t page = frame[LmFrame::REQUEST_PAGE];
        const std::uint8_t maxPages = frame[LmFrame::MAX_PAGES];
        ProcessAttachmentPage(state, library, frame, length, page);
        FreeUserCommand(state, library, request);
        // A page number is one byte: a library cannot lead the daemon on
        // beyond page 255.
        if (page < maxPages) {
            RequestAttachmentPage(state, library, static_cast<std::uint8_t>(page + 1));
        }
        return;
    }
    case MSG_ATTACHMENT_CHANGE:
        AnswerAttachmentChange(state, library);
        return;
    case MSG_ONLINE:
        QTRACE(state.trace, library, "Library %s online to host", library.name);
        library.online = 1;
        return;
    default:
        QTRACE(state.trace, library, "Message type %02X from library %s: not dispatched", type, library.name);
        return;
    }
}
