// The responses that answer an order over a host channel path: the initial
// response, the completions and the subsystem data all give back the path
// group and the channel adapter at the same place, so one class sets them.
#pragma once

#include "LM6261Message.h"

#include <cstddef>

class PathGroupResponse : public LM6261Message {
public:
    static constexpr std::size_t PATH_GROUP_ID = LmFrame::OrderAnswer::PATH_GROUP_ID;
    static constexpr std::size_t PATH_GROUP_ID_SIZE = LmFrame::OrderAnswer::PATH_GROUP_ID_SIZE;
    static constexpr std::size_t CHANNEL_ADAPTER = LmFrame::OrderAnswer::CHANNEL_ADAPTER;

    static_assert(PATH_GROUP_ID + PATH_GROUP_ID_SIZE == CHANNEL_ADAPTER, "channel adapter follows the path group id");

    void setPathGroupID(const byte* id);
    void setChannelAdapter(byte adapter);

protected:
    PathGroupResponse() = default;
};
