// How a device model fills in its reply: a check condition with its
// fixed-format sense, or data cut to what the host takes in.
#pragma once

#include "ScsiDevice.h"
#include "SenseData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ModelReply {

void checkCondition(ScsiReply& reply, unsigned char key, unsigned char asc, unsigned char ascq, SenseFlags flags = {},
                    std::int32_t information = 0);

// The host takes no more than it asked for.
void answer(ScsiReply& reply, std::vector<unsigned char> data, std::size_t allocation);

} // namespace ModelReply
