// Reads a text file line by line with a bound on the line length. A line
// longer than the bound is reported as such and never read as several
// lines, so the tail of a runaway value cannot pass for a line of its own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class LineReader {
public:
    // Opens path for reading (close-on-exec); see isOpen and error.
    LineReader(const std::string& path, std::size_t maxLength);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool isOpen() const;
    // errno of the failed open or read; 0 when none failed.
    int error() const;

    // The next line without its line feed: true, with tooLong set when the
    // line held more than maxLength characters (line then holds the first
    // maxLength of them, the rest is skipped). false at the end of the file
    // or on a read error.
    bool next(std::string& line, bool& tooLong);
    // Number of the line last returned, from 1.
    int lineNumber() const;

private:
    std::FILE* file;
    std::size_t maxLength;
    int err;
    int lines;
};
