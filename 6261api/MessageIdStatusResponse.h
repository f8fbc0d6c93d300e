// What the two formats of the message-id status response (type 0x48) have
// in common: the header of the status request they answer, then a 16-bit
// length of the body, the response format, a message code and the message
// id asked about.
#pragma once

#include "LM6261Message.h"

#include <cstddef>
#include <cstdint>

class MessageIdStatusResponse : public LM6261Message {
public:
    static constexpr byte TYPE = 0x48;

    static constexpr std::size_t LENGTH = 20;
    static constexpr std::size_t RESPONSE_FORMAT = 22;
    static constexpr std::size_t MESSAGE_CODE = 23;
    static constexpr std::size_t REQ_MESSAGE_ID = 24;
    static constexpr std::size_t FLAGS = 28;

    static_assert(LENGTH == LmFrame::BODY, "the length opens the body");

    void setLength(std::uint16_t length);
    void setResponseFormat(byte format);
    byte getResponseFormat() const;
    void setMessageCode(byte code);
    void setReqMessageId(std::uint32_t id);
    void setFlags(byte flags);

protected:
    MessageIdStatusResponse(byte format, std::uint16_t length);
};
