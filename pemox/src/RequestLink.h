// What the client request handlers and the message dispatcher ask of the
// library link: building and queueing frames, the device lookups, message
// ids, passthru senders, and the library-state steps of initialisation.
// The daemon's link implements it; tests put a recording one in its place.
#pragma once

#include "DaemonState.h"

#include <cstddef>
#include <cstdint>

class RequestLink {
public:
    virtual ~RequestLink() = default;

    // Builds the frame of command.op into command.frame; 0 or an errno value.
    virtual int Build(DaemonState& state, Library& library, UserCommand& command) = 0;
    // Queues command.frame (frameLength bytes) behind the library's lock; 0 or an errno value.
    virtual int Queue(DaemonState& state, Library& library, UserCommand& command, std::uint32_t frameLength) = 0;
    // 0 with command's cuid and dev set, or 19.
    virtual int SelectDefaultDevice(DaemonState& state, Library& library, UserCommand& command) = 0;
    // 0 with command's cuid and dev set, or -1.
    virtual int GetDeviceInfo(DaemonState& state, Library& library, UserCommand& command,
                              std::uint32_t deviceNumber) = 0;
    virtual std::uint32_t NextMessageId(Library& library) = 0;
    // Sends a passthru frame (from its count on, n bytes) in a child of its own.
    virtual int SendPassthru(DaemonState& state, Library& library, UserCommand& command, const std::uint8_t* frame,
                             std::size_t n) = 0;

    // Library-state messages: the take-offline message (0x52 first stage),
    // the final offline, online again (0x54), the init response (0x81), an
    // attachment page (0x83) and the attachment change (0x8F).
    virtual void SendOfflineMessage(DaemonState& state, Library& library) = 0;
    virtual void TakeLibraryOffline(DaemonState& state, Library& library) = 0;
    virtual void ReleaseRequests(DaemonState& state, Library& library) = 0;
    virtual void InitResponse(DaemonState& state, Library& library, std::uint8_t* frame, std::size_t length) = 0;
    virtual void AttachmentPage(DaemonState& state, Library& library, UserCommand& request, std::uint8_t* frame,
                                std::size_t length) = 0;
    virtual void AttachmentChange(DaemonState& state, Library& library) = 0;
};
