// Bytes as a serial line delivers them: the first is the byte the loop read,
// the rest come one by one. Whatever arrives, the reader stays inside its
// buffer, and every envelope it accepts encodes back to a frame it reads
// the same.
#include "SerialFrame.h"

#include <cstdlib>
#include <cstring>

namespace {

class MemorySource : public SerialByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int next(std::uint8_t* byte) override
    {
        if (at_ >= size_) {
            return -1;
        }
        *byte = data_[at_++];
        return 1;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    MemorySource source(data + 1, size - 1);
    std::uint8_t buffer[SERIAL_READ_BUFFER];
    std::size_t stored = 0;
    const int result = ReadSerialFrame(source, buffer, data[0], &stored);
    if (stored > SERIAL_READ_BUFFER - 1 || (result > 0 && static_cast<std::size_t>(result) != stored)) {
        std::abort();
    }
    if (result <= 0 || data[0] != SERIAL_STX) {
        return 0;
    }
    std::uint8_t envelope[SERIAL_ENCODED_MAX];
    const std::size_t length = SerialEncode(buffer, envelope);
    MemorySource again(envelope + 1, length - 1);
    std::uint8_t reread[SERIAL_READ_BUFFER];
    if (ReadSerialFrame(again, reread, envelope[0]) != result || std::memcmp(buffer, reread, stored) != 0) {
        std::abort();
    }
    return 0;
}
