// Process-wide trace log: one line per event. The file stays open between
// lines; before each line its path is looked at once, so that a file moved,
// removed or replaced between lines makes the next line start a new one, as
// if every line opened the file anew.
#pragma once

#include <string>
#include <sys/types.h>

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

    // The open file is still the one at the path (else it is opened anew)
    // and within the size limit (else emptied first).
    bool ready();
    // The open descriptor of a regular trace file, or -1 with the reason.
    int openFile(std::string& why) const;

    int logFile;
    dev_t device;
    ino_t inode;
    std::string fileName;
    long maxFileSize;
    std::string line;
};
