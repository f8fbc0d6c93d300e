// Read buffer over an input stream, with one-byte push-back and the
// statement-level helpers the response readers need.
#pragma once

#include <cstddef>
#include <vector>

class InputStream;

class BufferedInputStream {
public:
    static constexpr size_t DEFAULT_SIZE = 8192;

    // Throws std::invalid_argument for a size of 0.
    explicit BufferedInputStream(InputStream* in, size_t size = DEFAULT_SIZE);
    virtual ~BufferedInputStream() = default;

    BufferedInputStream(const BufferedInputStream&) = delete;
    BufferedInputStream& operator=(const BufferedInputStream&) = delete;

    // The next byte as 0 to 255, or -1 when a refill yields nothing.
    virtual int read();
    // Up to len bytes of the current fill (refilling first when it is used
    // up); 0 when a refill yields nothing.
    virtual size_t read(char* buf, size_t len);
    // Steps back one byte within the current fill: false when none of it
    // has been read.
    virtual bool unread();
    virtual void close();
    // Drops the buffered bytes; the next read refills.
    virtual void reset();
    // True when an unread byte other than blank, tab, line feed or carriage
    // return is buffered; never refills.
    virtual bool hasMore();
    // Consumes buffered bytes up to and including the next ";": false when
    // the fill ran out first (those bytes are consumed all the same).
    virtual bool skipCommand();
    // Unread bytes of the current fill: a read that finds none receives.
    size_t available() const;

    // The current fill as a NUL-terminated text, for logging.
    char* getBuffer();

private:
    bool refill();

    InputStream* in;
    // One byte beyond size stays NUL, so getBuffer() is a string even after
    // a full fill.
    std::vector<char> buffer;
    size_t size;
    char* bufp;
    char* endp;
};
