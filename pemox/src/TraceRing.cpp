#include "TraceRing.h"

#include "SyslogError.h"
#include "TextCopy.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace {

// Files the daemon writes as root are never reached through a symbolic link.
constexpr int RING_OPEN_FLAGS = O_RDWR | O_NOFOLLOW | O_CLOEXEC;

void stamp(std::uint32_t& seconds, std::uint32_t& microseconds)
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    seconds = static_cast<std::uint32_t>(now.tv_sec);
    microseconds = static_cast<std::uint32_t>(now.tv_usec);
}

bool writeAt(int fd, const void* data, std::size_t size, off_t offset)
{
    return pwrite(fd, data, size, offset) == static_cast<ssize_t>(size);
}

} // namespace

TraceRing::TraceRing(std::string directory, int recordsPerFile, int files)
    : directory_(std::move(directory)), recordsPerFile_(recordsPerFile), files_(files)
{
}

std::string TraceRing::filePath(const char* name, int number) const
{
    return directory_ + name + std::to_string(number) + "_atl.log";
}

void TraceRing::freshHeader(LogFileHeader& header, const char* name) const
{
    std::memset(&header, 0, sizeof header);
    CopyCut(header.name, LOG_NAME_SIZE, name);
    stamp(header.createdSeconds, header.createdMicroseconds);
    header.capacity = static_cast<std::uint32_t>(recordsPerFile_);
    header.recordSize = LOG_RECORD_SIZE;
}

int TraceRing::WriteTrace(Library& target, const char* text)
{
    // Held over the whole line: a writer reads the header, takes the next
    // slot and writes both back before another writer may read it. Without
    // the mutex the line is still written.
    const SharedMutex::Guard writing(writers_);
    if (target.traceFile == 0) {
        target.traceFile = 1;
    }
    return writeOnce(target, text, nullptr);
}

bool TraceRing::validHeader(const LogFileHeader& header, const char* name) const
{
    return std::memchr(header.name, '\0', LOG_NAME_SIZE) != nullptr && std::strcmp(header.name, name) == 0 &&
           header.recordSize == LOG_RECORD_SIZE && header.capacity != 0 &&
           header.capacity <= static_cast<std::uint32_t>(recordsPerFile_) && header.count <= header.capacity &&
           header.nextIndex < header.capacity;
}

int TraceRing::writeOnce(Library& target, const char* text, const LeftFile* left)
{
    const std::string path = filePath(target.name, target.traceFile);
    const int fd = open(path.c_str(), RING_OPEN_FLAGS | O_CREAT, 0644);
    if (fd < 0) {
        SyslogErrorf("Error opening logfile %s: %s", target.name, std::strerror(errno));
        return -1;
    }
    LogFileHeader header;
    const bool valid =
        pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) && validHeader(header, target.name);
    if (valid && header.capacity < static_cast<std::uint32_t>(recordsPerFile_)) {
        header.capacity = static_cast<std::uint32_t>(recordsPerFile_);
    }
    // A file handed over to starts afresh unless it was started after the
    // file left: then another writer (a sender child, or the daemon) has
    // already moved on to it, and its lines stay.
    const bool startedAfterLeft =
        valid && left != nullptr &&
        (header.createdSeconds > left->seconds ||
         (header.createdSeconds == left->seconds && header.createdMicroseconds >= left->microseconds));
    if (!valid || (left != nullptr && !startedAfterLeft)) {
        freshHeader(header, target.name);
        if (ftruncate(fd, 0) != 0 || !writeAt(fd, &header, sizeof header, 0)) {
            close(fd);
            return -1;
        }
    }

    if (header.count < header.capacity) {
        ++header.count;
    }
    // A full file hands over to the next one; the full one keeps its header
    // as it was. Only one hand-over per line, so rings of a single record
    // cannot pass the line on for ever.
    if (header.count == header.capacity && files_ > 1 && left == nullptr) {
        const LeftFile leaving{header.createdSeconds, header.createdMicroseconds};
        target.traceFile = target.traceFile >= files_ ? 1 : target.traceFile + 1;
        close(fd);
        return writeOnce(target, text, &leaving);
    }

    const std::uint32_t slot = header.nextIndex;
    header.nextIndex = slot + 1 >= header.capacity ? 0 : slot + 1;

    LogRecord record;
    std::memset(&record, 0, sizeof record);
    stamp(record.seconds, record.microseconds);
    CopyCut(record.text, LOG_TEXT_SIZE, text);
    const bool written =
        writeAt(fd, &record, sizeof record, LOG_RECORD_OFFSET(slot)) && writeAt(fd, &header, sizeof header, 0);
    close(fd);
    return written ? 0 : -1;
}
