/*
 * Fills replies for the device models, either as a failure with sense or as data cut to the
 * allocation.
 */
#include "ModelReply.h"

#include <utility>

namespace ModelReply {

void checkCondition(ScsiReply& reply, unsigned char key, unsigned char asc, unsigned char ascq, SenseFlags flags,
                    std::int32_t information)
{
    reply.status = ScsiStatus::CHECK_CONDITION;
    reply.sense = fixedSense(key, asc, ascq, flags, information);
}

void answer(ScsiReply& reply, std::vector<unsigned char> data, std::size_t allocation)
{
    // Shorter data keeps its length; it is not padded.
    if (data.size() > allocation) {
        data.resize(allocation);
    }
    reply.data = std::move(data);
}

} // namespace ModelReply
