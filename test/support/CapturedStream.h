// An output stream (open_memstream) whose text a test reads back, for code
// that writes to a FILE*.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

class CapturedStream {
public:
    CapturedStream() : stream_(open_memstream(&text_, &size_)) {}
    ~CapturedStream()
    {
        std::fclose(stream_);
        std::free(text_);
    }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    FILE* stream() const { return stream_; }
    std::string text()
    {
        std::fflush(stream_);
        return std::string(text_, size_);
    }

private:
    char* text_ = nullptr;
    std::size_t size_ = 0;
    FILE* stream_;
};
