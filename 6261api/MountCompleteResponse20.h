// The mount-complete message (type 0x20) that ends a mount whose host asked
// for a completion message.
#pragma once

#include "CompletionResponse.h"

class MountCompleteResponse20 : public CompletionResponse {
public:
    static constexpr byte TYPE = LmFrame::Completion::MOUNT_COMPLETE;

    MountCompleteResponse20();

    void setMountMessageId(std::uint32_t id);
};
