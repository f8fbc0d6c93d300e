// Feeds arbitrary server answers to the agent's statement parser, whole and
// one byte per receive, reading every collected string, and checks that a
// parse never reads past the bytes it was given.
#include "BufferedInputStream.h"
#include "InputStream.h"
#include "ZULDParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class BytesInputStream : public InputStream {
public:
    BytesInputStream(const std::uint8_t* data, std::size_t size, std::size_t chunk)
        : data(data), size(size), chunk(chunk)
    {
    }
    virtual ~BytesInputStream() = default;

    int read() override
    {
        char c;
        return read(&c, 1) == 1 ? static_cast<unsigned char>(c) : -1;
    }
    int read(char* buf, std::size_t len) override
    {
        std::size_t n = std::min({len, chunk, size - pos});
        std::memcpy(buf, data + pos, n);
        pos += n;
        return static_cast<int>(n);
    }
    bool unread() override { return false; }
    void close() override {}

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t chunk;
    std::size_t pos = 0;
};

void parseAll(const std::uint8_t* data, std::size_t size, std::size_t chunk)
{
    BytesInputStream source(data, size, chunk);
    BufferedInputStream in(&source, 512);
    ZULDParser parser;
    parser.setInputStream(&in);
    // Statement after statement, as one connection's answers.
    for (int statements = 0; statements < 64 && (in.hasMore() || statements == 0); ++statements) {
        parser.clear();
        parser.parse();
        int type = parser.getType();
        if (type < ZULDParser::NONE || type > ZULDParser::CANCELLED) {
            __builtin_trap();
        }
        for (std::size_t i = 0; parser.getString(i) != nullptr; ++i) {
            if (std::strlen(parser.getString(i)) > size) {
                __builtin_trap();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    parseAll(data, size, 512);
    parseAll(data, size, 1);
    return 0;
}
