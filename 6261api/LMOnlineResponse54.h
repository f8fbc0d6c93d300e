// The library-online message (type 0x54), header only: it follows every
// page of the attachment configuration and tells the host it may send
// orders.
#pragma once

#include "LM6261Message.h"

class LMOnlineResponse54 : public LM6261Message {
public:
    static constexpr byte TYPE = 0x54;
    static constexpr unsigned short NUM_BYTES = 18;

    static_assert(NUM_BYTES + LmFrame::NUM_BYTES_SIZE == LmFrame::BODY, "the message has no body");

    LMOnlineResponse54();

    // Sets the count.
    int execute() override;
};
