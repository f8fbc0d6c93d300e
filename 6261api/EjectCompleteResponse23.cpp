/*
 * Builds an eject-complete message and hands its id to CompletionResponse.
 */
#include "EjectCompleteResponse23.h"

EjectCompleteResponse23::EjectCompleteResponse23() : CompletionResponse(TYPE, TYPE)
{
}

void EjectCompleteResponse23::setPLFMessageId(std::uint32_t id)
{
    setRequestMessageId(id);
}
