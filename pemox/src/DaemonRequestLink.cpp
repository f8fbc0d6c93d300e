/*
 * Forwards the calls of the request handlers and the dispatcher to the free functions that build,
 * queue and answer library frames. Most methods pass their arguments straight on and hand back the
 * result unchanged. Two hold logic of their own: InitResponse settles what an init answer leads
 * to, and AttachmentPage turns one configuration page into devices and asks for the next page
 * until the last one is in.
 */
#include "DaemonRequestLink.h"

#include "DeviceList.h"
#include "LibraryInit.h"
#include "LibraryQueue.h"
#include "MessageIds.h"
#include "RequestFrames.h"
#include "UserCommands.h"

#include "LmFrame.h"

#include <cerrno>

namespace {

static constexpr const char* TRACE_MODULE = "io";

} // namespace

int DaemonRequestLink::Build(DaemonState& state, Library& library, UserCommand& command)
{
    return BuildRequestFrame(state, library, command);
}

int DaemonRequestLink::Queue(DaemonState& state, Library& library, UserCommand& command, std::uint32_t frameLength)
{
    return QueueLibraryCommand(state, library, &command, frameLength, false);
}

int DaemonRequestLink::SelectDefaultDevice(DaemonState& state, Library& library, UserCommand& command)
{
    // The leading :: selects the free function. Without it the name would find this method again
    // and recurse without end.
    return ::SelectDefaultDevice(state, library, command);
}

int DaemonRequestLink::GetDeviceInfo(DaemonState& state, Library& library, UserCommand& command,
                                     std::uint32_t deviceNumber)
{
    return ::GetDeviceInfo(state, library, command, deviceNumber);
}

std::uint32_t DaemonRequestLink::NextMessageId(Library& library)
{
    return ::NextMessageId(library);
}

int DaemonRequestLink::SendPassthru(DaemonState& state, Library& library, UserCommand& command,
                                    const std::uint8_t* frame, std::size_t n)
{
    return ::SendPassthru(state, library, command, frame, n);
}

void DaemonRequestLink::SendOfflineMessage(DaemonState& state, Library& library)
{
    Send32(state, library);
}

void DaemonRequestLink::TakeLibraryOffline(DaemonState& state, Library& library)
{
    ::TakeLibraryOffline(state, library);
}

void DaemonRequestLink::ReleaseRequests(DaemonState& state, Library& library)
{
    ::ReleaseRequests(state, library);
}

void DaemonRequestLink::InitResponse(DaemonState& state, Library& library, std::uint8_t* frame, std::size_t length)
{
    UnlockLibrary(state, library);
    // An answer that asks for another init request leaves the one it
    // answers in the queue; it is done and must not be sent again.
    if (library.current != nullptr && library.current->initRequest) {
        // An id of 0 means the library has no timer, so there is nothing to stop.
        if (library.timerId != 0) {
            state.timers.StopTimer(library.timerId);
        }
        FreeLibraryCommand(state, library, library.current);
    }
    // A user command found here is given the frame; without one the exchange goes on through
    // AsyncInitRequest, which does not get the frame.
    if (UserCommand* init = FindInitRequest(library)) {
        Receive81(state, library, *init, frame, length);
    } else {
        AsyncInitRequest(state, library);
    }
}

void DaemonRequestLink::AttachmentPage(DaemonState& state, Library& library, UserCommand& request, std::uint8_t* frame,
                                       std::size_t length)
{
    // Has to come before the conversion, which writes into all 32 records without a length check,
    // up to byte 765 (29 + 32 * 23).
    if (length < ATTACHMENT_PAGE_END) {
        QTRACE(state.trace, library, "Attachment configuration page too short: %d bytes", static_cast<int>(length));
        // The page request is answered, if badly: kept, every such answer
        // would leave one more request behind until the library is
        // initialised again.
        FreeUserCommand(state, library, &request);
        return;
    }
    // Processing compares models with ASCII literals such as "VT", so the texts are converted
    // first, and once only, since the conversion overwrites the frame.
    ConvertAttachmentTexts(frame);
    const std::uint8_t page = frame[LmFrame::REQUEST_PAGE];
    const std::uint8_t maxPages = frame[LmFrame::MAX_PAGES];
    // The result can be dropped: EINVAL is its only nonzero value, and the length check above has
    // ruled that out.
    ProcessAttachmentPage(state, library, frame, length, page);
    FreeUserCommand(state, library, &request);
    // A page number is one byte: a library cannot lead the daemon on
    // beyond page 255.
    if (page < maxPages) {
        // Pages count from 0 and the maximum is the last page number: with 2, pages 0 and 1 each
        // ask for one more and page 2 ends the chain.
        RequestAttachmentPage(state, library, static_cast<std::uint8_t>(page + 1));
    }
}

void DaemonRequestLink::AttachmentChange(DaemonState& state, Library& library)
{
    AnswerAttachmentChange(state, library);
}
