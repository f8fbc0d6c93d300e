// The daemon's library link as the request handlers and the dispatcher
// reach it.
#pragma once

#include "RequestLink.h"

// Adds no fields to RequestLink: each call is handed the state and the library it works on, so one
// object can serve all libraries.
class DaemonRequestLink : public RequestLink {
public:
    int Build(DaemonState& state, Library& library, UserCommand& command) override;
    int Queue(DaemonState& state, Library& library, UserCommand& command, std::uint32_t frameLength) override;
    int SelectDefaultDevice(DaemonState& state, Library& library, UserCommand& command) override;
    int GetDeviceInfo(DaemonState& state, Library& library, UserCommand& command, std::uint32_t deviceNumber) override;
    std::uint32_t NextMessageId(Library& library) override;
    int SendPassthru(DaemonState& state, Library& library, UserCommand& command, const std::uint8_t* frame,
                     std::size_t n) override;
    void SendOfflineMessage(DaemonState& state, Library& library) override;
    void TakeLibraryOffline(DaemonState& state, Library& library) override;
    void ReleaseRequests(DaemonState& state, Library& library) override;
    void InitResponse(DaemonState& state, Library& library, std::uint8_t* frame, std::size_t length) override;
    // Consumes the request: it is freed on both paths, a short page included, so the caller must
    // not touch it afterwards. The frame is not const because its text fields are converted in
    // place.
    void AttachmentPage(DaemonState& state, Library& library, UserCommand& request, std::uint8_t* frame,
                        std::size_t length) override;
    void AttachmentChange(DaemonState& state, Library& library) override;
};
