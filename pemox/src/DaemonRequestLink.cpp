#include "DaemonRequestLink.h"

#include "DeviceList.h"
#include "LibraryQueue.h"
#include "MessageIds.h"
#include "RequestFrames.h"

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

// The passthru sender and the initialisation steps belong to the library
// link; until it has them, each is traced where it would act.
int DaemonRequestLink::SendPassthru(DaemonState& state, Library& library, UserCommand& command, const std::uint8_t*,
                                    std::size_t n)
{
    QTRACE(state.trace, library, "HID(%08X) passthru of %d bytes: no passthru sender in the library link", command.hid,
           static_cast<int>(n));
    return ENOSYS;
}

void DaemonRequestLink::SendOfflineMessage(DaemonState& state, Library& library)
{
    QTRACE(state.trace, library, "Library %s: no take-offline message in the library link", library.name);
}

void DaemonRequestLink::TakeLibraryOffline(DaemonState& state, Library& library)
{
    ::TakeLibraryOffline(state, library);
}

void DaemonRequestLink::ReleaseRequests(DaemonState& state, Library& library)
{
    ::ReleaseRequests(state, library);
}

void DaemonRequestLink::InitResponse(DaemonState& state, Library& library, const std::uint8_t*, std::size_t)
{
    QTRACE(state.trace, library, "Library %s: init response waits for the library initialisation", library.name);
}

void DaemonRequestLink::AttachmentPage(DaemonState& state, Library& library, UserCommand&, const std::uint8_t*,
                                       std::size_t)
{
    QTRACE(state.trace, library, "Library %s: attachment page waits for the library initialisation", library.name);
}

void DaemonRequestLink::AttachmentChange(DaemonState& state, Library& library)
{
    QTRACE(state.trace, library, "Library %s: attachment change waits for the library initialisation", library.name);
}
