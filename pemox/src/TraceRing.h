// The trace ring files: per target "<dir><name><n>_atl.log", n = 1 to the
// number of files, each a LogFileHeader and a ring of LogRecords. Every line
// opens, updates and closes the file under a mutex shared with the sender
// children forked later, so they and the daemon can write the same files and
// the formatter can read them at any time: the file's header, not a
// writer's memory, says which slot is next. The mutex is out of reach of
// other programs, which may read the files but can never hold up a writer.
#pragma once

#include "DaemonRecords.h"
#include "LogFile.h"
#include "SharedMutex.h"

#include <string>

class TraceRing {
public:
    static constexpr int DEFAULT_RECORDS = 5000;

    // directory ends in '/'; recordsPerFile >= 1, files 1 to LOG_MAX_FILES.
    TraceRing(std::string directory, int recordsPerFile, int files);
    TraceRing(const TraceRing&) = delete;
    TraceRing& operator=(const TraceRing&) = delete;

    // Appends one line to the target's current file; 0, or -1 when the file
    // cannot be opened, read or written.
    int WriteTrace(Library& target, const char* text);

    std::string filePath(const char* name, int number) const;
    int recordsPerFile() const { return recordsPerFile_; }
    int files() const { return files_; }

private:
    // When a full file hands over, the creation stamp of the file it leaves.
    struct LeftFile {
        std::uint32_t seconds;
        std::uint32_t microseconds;
    };

    int writeOnce(Library& target, const char* text, const LeftFile* left);
    bool validHeader(const LogFileHeader& header, const char* name) const;
    void freshHeader(LogFileHeader& header, const char* name) const;

    std::string directory_;
    int recordsPerFile_;
    int files_;
    SharedMutex writers_;
};
