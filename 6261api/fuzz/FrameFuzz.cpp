// Arbitrary bytes as a received frame: through the factory (building, never
// executing, so nothing is sent), through every request class's accessors,
// the order factory and every order's accessors, and through every header
// and field accessor.
#include "InitRequest80.h"
#include "LM6261Message.h"
#include "LM6261MessageFactory.h"
#include "MessageIdStatusRequest38.h"
#include "PLFCommand.h"
#include "PLFCommandFactory.h"
#include "PLFReadSubsystemData18.h"
#include "PLFRequest31.h"
#include "PLFSetDeviceCategory0C.h"
#include "ReadConfigRequest82.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Adds up what the accessors return so that each result is used; the sum itself means nothing. The
// order is looked up by the code in the request, and the accessors of two order classes are
// reached by casts.
unsigned readOrder(PLFRequest31& request)
{
    static const PLFCommandFactory orders;
    unsigned sink = request.getTailFormat() + request.getChannelAdapter() + request.getPathGroupId()[0] +
                    request.getLastTailFormat()[0] + request.getChannelAddress()[0];
    // A null result means no order was built for this code, so only the request's own fields are
    // read.
    std::unique_ptr<PLFCommand> order(orders.createCommand(request.getPLFCommand(), 18, &request));
    if (!order) {
        return sink;
    }
    sink += order->getOrder() + order->getFlags() + order->getFormat() + order->getVolser()[0] +
            order->getTargetCategory() + order->getSourceCategory() + order->getAltSourceCategory() +
            order->getDriveIndex() + order->getVolserText().size() + order->getTaskId().size();
    if (auto* rsd = dynamic_cast<PLFReadSubsystemData18*>(order.get())) {
        sink += rsd->getInfoType() + rsd->getSourceCategory() + rsd->getCategorySequence();
    }
    if (auto* device = dynamic_cast<PLFSetDeviceCategory0C*>(order.get())) {
        sink += device->getFillCategory() + device->getMountCategory();
    }
    return sink;
}

// A null request is fine here: dynamic_cast of a null pointer gives null, so each test fails and
// the result is 0.
unsigned readRequest(LM6261Message* request)
{
    if (auto* init = dynamic_cast<InitRequest80*>(request)) {
        return init->getFeatureFlags() + init->getHostEC() + init->getLibEC() + init->getCompatEC() +
               static_cast<unsigned>(std::string(init->getHost()).size());
    }
    if (auto* config = dynamic_cast<ReadConfigRequest82*>(request)) {
        return config->getFeatureFlags();
    }
    if (auto* status = dynamic_cast<MessageIdStatusRequest38*>(request)) {
        return status->getStatusMessageId();
    }
    if (auto* plf = dynamic_cast<PLFRequest31*>(request)) {
        return readOrder(*plf);
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built on the first input and kept for the later ones, so a run does not pay for the factory
    // each time.
    static const LM6261MessageFactory factory;
    const unsigned int length = static_cast<unsigned int>(size);
    std::unique_ptr<LM6261Message> request(factory.createMessage(data, length, "10.213.0.1", 6261));
    // The volatile store has to happen, which keeps the compiler from dropping the accessor calls
    // as unused.
    volatile unsigned requestSink = readRequest(request.get());
    (void)requestSink;

    // A plain message over the same bytes, so the header and field accessors run even when the
    // factory returned no request.
    LM6261Message m(data, length, "10.213.0.1", 6261);
    volatile unsigned sink = m.getNumBytes() + m.getHeader() + m.getOrigin() + m.getDestination() + m.getFormat() +
                             m.getRequestPage() + m.getMaxPages() + m.getPartition() + m.getType() + m.getDrive() +
                             m.getMessageIdHeader() + m.getMessageId();
    // The count and the first body bytes steer offsets and widths, as the
    // body fields of the message classes would.
    const std::size_t offset = size > 21 ? static_cast<std::size_t>(data[20]) << 4 | data[21] >> 4 : 20;
    // Bytes 20 and 21 split into a 12-bit offset (0 to 4095) and a 4-bit width (0 to 15). For
    // example 0x01 0x2A gives offset 0x10 | 0x2 = 18 and width 10. Inputs of 21 bytes or fewer
    // have no byte 21 and use offset 20 and width 6.
    const std::size_t width = size > 21 ? (data[21] & 0x0F) : 6;
    // The second read starts at the message's own byte count, to try the edge of the frame. The
    // sum is spelled out because C++20 deprecates compound assignment to a volatile.
    sink = sink + m.getUnsigned(offset, width) + m.getUnsigned(m.getNumBytes(), 4);
    std::string text = m.getAsciiText(offset, width);
    sink = sink + LM6261Message::isQuotableVolser(text.c_str());
    // The writers run last, after the accessors have seen the frame as received. The text goes
    // back to the offset it was read from, and the number is written at the byte count with a
    // width that may be 0 or more than an unsigned holds.
    m.setEbcdicText(offset, text.c_str(), width);
    m.setUnsigned(m.getNumBytes(), width, m.getMessageId());
    (void)sink;
    return 0;
}
