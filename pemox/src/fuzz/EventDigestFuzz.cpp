// A library message of any bytes and length, with any event code: the
// digest never reads past the message nor writes past its record.
#include "EventDigest.h"

#include <cstdlib>
#include <vector>

namespace {

// Any conversion in place will do: it touches every byte it is given.
void flipBits(std::uint8_t* field, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        field[i] ^= 0xFF;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    // The first byte picks the event code; the message is the rest, in a
    // buffer of its own size so that any overread is seen.
    const std::uint32_t code = data[0];
    std::vector<std::uint8_t> message(data + 1, data + size);
    std::vector<std::uint8_t> record(EVENT_RECORD_SIZE, 0);
    std::uint32_t marker = 0;
    if (!message.empty() && (message[0] == 0xA1 || message[0] == 0xAF)) {
        FillZmfDigest(record.data(), message.data(), message.size(), flipBits);
        return 0;
    }
    const DigestResult result = FillEventDigest(record.data(), message.data(), message.size(), code, &marker);
    if (result == DigestResult::Filled && RecordWord(record.data(), EVENT_CC) != 0) {
        std::abort();
    }
    return 0;
}
