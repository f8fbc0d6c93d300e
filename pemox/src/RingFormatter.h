// Prints the trace ring files of one target as text: a title from the
// first file, then every file's records from its oldest, each with its time
// and the seconds since the record before it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// "Www Mmm dd hh:mm:ss.mmm": the local time of a record to the nearest
// millisecond; .9995 s and later round into the next second.
std::string RecordTimeText(std::uint32_t seconds, std::uint32_t microseconds);

class RingFormatter {
public:
    static constexpr int FIRST_FILE = 1;
    static constexpr int LAST_FILE = 10;

    // logDirectory ends in '/'; records go to out, complaints to err.
    RingFormatter(std::string logDirectory, FILE* out, FILE* err);

    // Every ring file of name, 1 to 10; missing files are skipped quietly,
    // damaged ones with a line on err.
    void process_file(const char* name);

    std::string filePath(const char* name, int number) const;

private:
    void printFile(const char* name, int number);
    void complain(const char* format, const std::string& path) const;

    std::string directory_;
    FILE* out_;
    FILE* err_;
};
