// The demount-complete message (type 0x21) that ends a demount whose host
// asked for a completion message.
#pragma once

#include "CompletionResponse.h"

class DemountCompleteResponse21 : public CompletionResponse {
public:
    static constexpr byte TYPE = LmFrame::Completion::DEMOUNT_COMPLETE;

    DemountCompleteResponse21();

    void setDemountMessageId(std::uint32_t id);
};
