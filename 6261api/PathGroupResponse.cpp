/*
 * Copies both fields into the frame unconverted; id must supply PATH_GROUP_ID_SIZE bytes.
 */
#include "PathGroupResponse.h"

#include <cstring>

void PathGroupResponse::setPathGroupID(const byte* id)
{
    std::memcpy(data + PATH_GROUP_ID, id, PATH_GROUP_ID_SIZE);
}

void PathGroupResponse::setChannelAdapter(byte adapter)
{
    data[CHANNEL_ADAPTER] = adapter;
}
