/*
 * Uses its type as message code too and forwards the order's id.
 */
#include "DemountCompleteResponse21.h"

DemountCompleteResponse21::DemountCompleteResponse21() : CompletionResponse(TYPE, TYPE)
{
}

void DemountCompleteResponse21::setDemountMessageId(std::uint32_t id)
{
    setRequestMessageId(id);
}
