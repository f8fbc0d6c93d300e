// Growable byte buffer in which request texts and responses are assembled.
#pragma once

#include <cstddef>

class CharBuffer {
public:
    CharBuffer();
    explicit CharBuffer(size_t n);
    CharBuffer(size_t n, size_t inc);
    virtual ~CharBuffer();

    CharBuffer(const CharBuffer&) = delete;
    CharBuffer& operator=(const CharBuffer&) = delete;

    virtual void append(int c);
    // Both forms go through append(int) byte by byte, so a derived buffer
    // sees every byte.
    virtual void append(const char* s);
    virtual void append(const char* s, int n);
    virtual bool deleteLast();
    virtual void reset();
    // NUL-terminates the content; the pointer is valid until the next growth.
    virtual char* get();
    virtual size_t getSize();
    virtual size_t getCapacity();
    virtual size_t getIncrement();
    virtual void setIncrement(size_t inc);

    char* getCurrent();

private:
    void grow();

    char* buffer;
    size_t size;
    size_t capacity;
    // 0 doubles the capacity at each growth.
    size_t increment;
};
