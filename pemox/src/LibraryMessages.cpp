/*
 * Matches an incoming library message to the command waiting for it, then passes it on. A final
 * status for that command stops the response timer, clears the lock and frees the command.
 * ReleaseRequests runs after ParseLibraryMessage has handled the frame, so the next queued command
 * goes out last.
 */
#include "LibraryMessages.h"

#include "LibraryMessageDispatch.h"
#include "LibraryQueue.h"
#include "LmFrame.h"
#include "MessageHeader.h"
#include "MessageIds.h"
#include "UserCommands.h"

namespace {

static constexpr const char* TRACE_MODULE = "parse";

} // namespace

void ReceiveLibraryMessage(DaemonState& state, Library& library, std::uint8_t* frame, std::size_t length)
{
    const MessageIds ids = GetMessageIds(frame, length);
    // A lid of 0 never counts as a repeat, so such messages are dispatched each time.
    if (ids.lid != 0 && ids.lid == library.lastLid) {
        QTRACE(state.trace, library, "HID(%08X) LID(%08X) duplicate record received",
               static_cast<unsigned>(ids.correlation), static_cast<unsigned>(ids.lid));
        return;
    }
    LibraryCommand* command = FindLibraryCommand(library, ids.correlation, ids.statusReply);
    const std::uint32_t hid = command != nullptr ? command->hid : PLACEHOLDER_ID;
    const std::uint32_t qid = command != nullptr ? command->qid : PLACEHOLDER_ID;
    QTRACE(state.trace, library, "HID(%08X) LID(%08X) QID(%08X), status %X, lock [%04X]", static_cast<unsigned>(hid),
           static_cast<unsigned>(ids.lid), static_cast<unsigned>(qid), ids.final ? 1u : 0u,
           static_cast<unsigned>(library.lock));
    // The command counts as answered when a final message carries its own hid or qid; a message
    // that is not final leaves the library locked.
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
