// Arbitrary bytes as a received frame: through the factory (building, never
// executing, so nothing is sent) and through every header and field accessor.
#include "LM6261Message.h"
#include "LM6261MessageFactory.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const LM6261MessageFactory factory;
    const unsigned int length = static_cast<unsigned int>(size);
    std::unique_ptr<LM6261Message> request(factory.createMessage(data, length, "10.213.0.1", 6261));

    LM6261Message m(data, length, "10.213.0.1", 6261);
    volatile unsigned sink = m.getNumBytes() + m.getHeader() + m.getOrigin() + m.getDestination() + m.getFormat() +
                             m.getRequestPage() + m.getMaxPages() + m.getPartition() + m.getType() + m.getDrive() +
                             m.getMessageIdHeader() + m.getMessageId();
    // The count and the first body bytes steer offsets and widths, as the
    // body fields of the message classes would.
    const std::size_t offset = size > 21 ? static_cast<std::size_t>(data[20]) << 4 | data[21] >> 4 : 20;
    const std::size_t width = size > 21 ? (data[21] & 0x0F) : 6;
    sink = sink + m.getUnsigned(offset, width) + m.getUnsigned(m.getNumBytes(), 4);
    std::string text = m.getAsciiText(offset, width);
    sink = sink + LM6261Message::isQuotableVolser(text.c_str());
    m.setEbcdicText(offset, text.c_str(), width);
    m.setUnsigned(m.getNumBytes(), width, m.getMessageId());
    (void)sink;
    return 0;
}
