// An input stream over fixed text, handed out in chunks of a chosen size,
// as a socket hands out what one receive gives.
#pragma once

#include "InputStream.h"

#include <algorithm>
#include <cstring>
#include <string>

class StringInputStream : public InputStream {
public:
    StringInputStream(std::string text, size_t chunk) : text(std::move(text)), chunk(chunk) {}
    virtual ~StringInputStream() = default;

    int read() override
    {
        char c;
        return read(&c, 1) == 1 ? static_cast<unsigned char>(c) : -1;
    }
    int read(char* buf, size_t len) override
    {
        size_t n = std::min({len, chunk, text.size() - pos});
        std::memcpy(buf, text.data() + pos, n);
        pos += n;
        return static_cast<int>(n);
    }
    bool unread() override { return false; }
    void close() override {}

private:
    std::string text;
    size_t chunk;
    size_t pos = 0;
};
