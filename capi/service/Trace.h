// Process-wide trace log: one line per event, each line opening and closing
// the file so that the file may be moved or removed between lines.
#pragma once

#include <cstdio>
#include <string>

class Trace {
public:
    static constexpr long DEFAULT_MAX_FILE_SIZE = 1024000000;

    static Trace* getInstance();

    // Lines from now on go to fileName; always true.
    bool start(const char* fileName);
    // Writes "pid|date time|" and the formatted message as one line; writes
    // nothing without a file name or when the file cannot be opened. Pass
    // outside text as an argument to "%s", never as fmt.
    void write(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Closes an open file; the name stays, so later lines are still written.
    void stop();
    // Why no line can be written (no file name, a symbolic link, not a
    // regular file, the system's error), or "" when one can; creates the
    // file as the first line would.
    std::string probe() const;

    // A file larger than this is emptied before the next line; 0 or less
    // lets it grow without limit.
    long getMaxFileSize() const;
    void setMaxFileSize(long bytes);

    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

private:
    Trace();
    virtual ~Trace() = default;

    bool open();
    // The open descriptor of a regular trace file, or -1 with the reason.
    int openFile(std::string& why) const;

    FILE* logFile;
    std::string fileName;
    long maxFileSize;
};
