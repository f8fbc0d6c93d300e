// The message-id status response of an order that is still running
// (format 0x02): 30 bytes.
#pragma once

#include "MessageIdStatusResponse.h"

#include <cstddef>
#include <cstdint>

class MessageIdStatusResponse4802 : public MessageIdStatusResponse {
public:
    static constexpr byte FORMAT = 0x02;
    static constexpr unsigned short NUM_BYTES = 28;
    static constexpr std::size_t COMPLETION_CODE = 29;
    // The bytes from the length field to the end of the frame.
    static constexpr std::uint16_t LENGTH_VALUE = 10;
    // The only message code of this format.
    static constexpr byte STATUS_MESSAGE_CODE = 0x01;

    static_assert(COMPLETION_CODE + 1 == NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the code ends the frame");
    static_assert(FLAGS + 1 == COMPLETION_CODE, "the code follows the flags");
    static_assert(LENGTH + LENGTH_VALUE == NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the length covers the body");

    // Type, length 10 and the format.
    MessageIdStatusResponse4802();

    // Sets the count.
    int execute() override;

    void setCompletionCode(byte code);
};
