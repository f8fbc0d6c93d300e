#include "CharBuffer.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Room kept beyond the usable capacity for the NUL that get() writes.
constexpr size_t SPARE = 8;

size_t usableCapacity(size_t blockSize)
{
    return blockSize > SPARE ? blockSize - SPARE : blockSize;
}

// The block always has SPARE bytes beyond the usable capacity, also for
// blocks of 8 bytes or less whose usable capacity is the whole block, so
// get() never writes past the block.
char* allocateBlock(size_t capacity)
{
    if (capacity > std::numeric_limits<size_t>::max() - SPARE) {
        throw std::length_error("CharBuffer: capacity too large");
    }
    char* block = new char[capacity + SPARE];
    std::memset(block, 0, capacity + SPARE);
    return block;
}

} // namespace

CharBuffer::CharBuffer() : CharBuffer(128, 0)
{
}

CharBuffer::CharBuffer(size_t n) : CharBuffer(n, 0)
{
}

CharBuffer::CharBuffer(size_t n, size_t inc) : buffer(nullptr), size(0), capacity(usableCapacity(n)), increment(inc)
{
    buffer = allocateBlock(capacity);
}

CharBuffer::~CharBuffer()
{
    delete[] buffer;
}

void CharBuffer::grow()
{
    // A step of 8 or less (a small increment, or doubling a tiny capacity)
    // would leave the usable capacity where it was once the spare bytes
    // are taken off; every growth adds at least one usable byte.
    constexpr size_t minStep = SPARE + 1;
    size_t step = increment == 0 ? capacity : increment;
    if (step < minStep) {
        step = minStep;
    }
    if (step > std::numeric_limits<size_t>::max() - capacity) {
        throw std::length_error("CharBuffer: cannot grow beyond the address space");
    }
    size_t newCapacity = usableCapacity(capacity + step);
    char* block = allocateBlock(newCapacity);
    std::memcpy(block, buffer, size);
    delete[] buffer;
    buffer = block;
    capacity = newCapacity;
}

void CharBuffer::append(int c)
{
    if (size >= capacity) {
        grow();
    }
    buffer[size++] = static_cast<char>(c);
}

void CharBuffer::append(const char* s)
{
    if (s == nullptr) {
        return;
    }
    for (; *s != '\0'; ++s) {
        append(static_cast<int>(static_cast<unsigned char>(*s)));
    }
}

void CharBuffer::append(const char* s, int n)
{
    if (s == nullptr) {
        return;
    }
    for (int i = 0; i < n && s[i] != '\0'; ++i) {
        append(static_cast<int>(static_cast<unsigned char>(s[i])));
    }
}

bool CharBuffer::deleteLast()
{
    if (size == 0) {
        return false;
    }
    buffer[--size] = '\0';
    return true;
}

void CharBuffer::reset()
{
    std::memset(buffer, 0, capacity);
    size = 0;
}

char* CharBuffer::get()
{
    buffer[size] = '\0';
    return buffer;
}

size_t CharBuffer::getSize()
{
    return size;
}

size_t CharBuffer::getCapacity()
{
    return capacity;
}

size_t CharBuffer::getIncrement()
{
    return increment;
}

void CharBuffer::setIncrement(size_t inc)
{
    increment = inc;
}

char* CharBuffer::getCurrent()
{
    return buffer + size;
}
