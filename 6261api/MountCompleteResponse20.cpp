/*
 * Passes its type code to the base twice and stores the mount's id as the request message id.
 */
#include "MountCompleteResponse20.h"

MountCompleteResponse20::MountCompleteResponse20() : CompletionResponse(TYPE, TYPE)
{
}

void MountCompleteResponse20::setMountMessageId(std::uint32_t id)
{
    setRequestMessageId(id);
}
