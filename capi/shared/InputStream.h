// Byte source the buffered reader draws from.
#pragma once

#include <cstddef>

class InputStream {
public:
    // The next byte as 0 to 255, or -1 at the end of input or on an error.
    virtual int read() = 0;
    // Up to len bytes; 0 at the end of input or on an error.
    virtual int read(char* buf, size_t len) = 0;
    virtual bool unread() = 0;
    virtual void close() = 0;

protected:
    // Streams are owned through their concrete type, never deleted through
    // this interface.
    ~InputStream() = default;
};
