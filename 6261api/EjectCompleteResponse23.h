// The eject-complete message (type 0x23) that follows the initial response
// of a volume moved into the eject category: to the host the volume has
// left the library.
#pragma once

#include "CompletionResponse.h"

class EjectCompleteResponse23 : public CompletionResponse {
public:
    static constexpr byte TYPE = LmFrame::Completion::EJECT_COMPLETE;

    EjectCompleteResponse23();

    void setPLFMessageId(std::uint32_t id);
};
