/*
 * Reads from the stream one block at a time and hands the bytes out between two pointers, bufp for
 * the next unread byte and endp for the end of the fill. A null bufp means that nothing is
 * buffered. Only the two reads can refill; the other methods stay within the current fill.
 */
#include "BufferedInputStream.h"

#include "InputStream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

BufferedInputStream::BufferedInputStream(InputStream* in, size_t size)
    : in(in), buffer(), size(size), bufp(nullptr), endp(nullptr)
{
    if (size == 0) {
        throw std::invalid_argument("BufferedInputStream: buffer size 0");
    }
    buffer.assign(size + 1, '\0');
}

bool BufferedInputStream::refill()
{
    // A used-up fill is dropped only when more is wanted, so unread() still works after its last
    // byte. Once the next block is requested, the old bytes can't be pushed back.
    if (bufp == endp) {
        bufp = nullptr;
    }
    if (bufp != nullptr) {
        return true;
    }
    // Clearing the whole block ends the text of a short fill with NUL for getBuffer().
    std::fill(buffer.begin(), buffer.end(), '\0');
    int n = in->read(buffer.data(), size);
    if (n <= 0) {
        return false;
    }
    bufp = buffer.data();
    endp = bufp + std::min(static_cast<size_t>(n), size);
    return true;
}

int BufferedInputStream::read()
{
    if (!refill()) {
        return -1;
    }
    // bufp stays non-null at the end of the fill.
    return static_cast<unsigned char>(*bufp++);
}

size_t BufferedInputStream::read(char* buf, size_t len)
{
    if (len == 0 || !refill()) {
        return 0;
    }
    size_t n = std::min(len, static_cast<size_t>(endp - bufp));
    std::memcpy(buf, bufp, n);
    bufp += n;
    return n;
}

bool BufferedInputStream::unread()
{
    if (bufp == nullptr || bufp == buffer.data()) {
        return false;
    }
    --bufp;
    return true;
}

void BufferedInputStream::close()
{
    in->close();
}

void BufferedInputStream::reset()
{
    bufp = nullptr;
    endp = nullptr;
}

bool BufferedInputStream::hasMore()
{
    if (bufp == nullptr) {
        return false;
    }
    return std::any_of(bufp, endp, [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; });
}

bool BufferedInputStream::skipCommand()
{
    if (bufp == nullptr) {
        return false;
    }
    while (bufp < endp) {
        if (*bufp++ == ';') {
            return true;
        }
    }
    return false;
}

size_t BufferedInputStream::available() const
{
    return bufp == nullptr ? 0 : static_cast<size_t>(endp - bufp);
}

char* BufferedInputStream::getBuffer()
{
    return buffer.data();
}
