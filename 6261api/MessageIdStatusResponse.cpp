/*
 * Writes the body fields both status formats share: a derived class fixes format and length
 * through the protected constructor, and the code building the answer sets the rest.
 */
#include "MessageIdStatusResponse.h"

MessageIdStatusResponse::MessageIdStatusResponse(byte format, std::uint16_t length)
{
    setType(TYPE);
    setLength(length);
    setResponseFormat(format);
}

void MessageIdStatusResponse::setLength(std::uint16_t length)
{
    // Fills bytes 20 and 21, right before the response format at 22.
    setUnsigned(LENGTH, 2, length);
}

void MessageIdStatusResponse::setResponseFormat(byte format)
{
    data[RESPONSE_FORMAT] = format;
}

byte MessageIdStatusResponse::getResponseFormat() const
{
    return data[RESPONSE_FORMAT];
}

void MessageIdStatusResponse::setMessageCode(byte code)
{
    data[MESSAGE_CODE] = code;
}

void MessageIdStatusResponse::setReqMessageId(std::uint32_t id)
{
    setUnsigned(REQ_MESSAGE_ID, 4, id);
}

void MessageIdStatusResponse::setFlags(byte flags)
{
    data[FLAGS] = flags;
}
