/*
 * Prints the trace ring files of a library as text, oldest record first within each file.
 * process_file walks the file numbers in order, and printFile checks the header and the file's
 * size before it prints anything, then reads the records one after another from the oldest slot,
 * going back to the first slot at the ring's end. A file that fails a check is reported on the
 * error stream and the next number is tried.
 */
#include "RingFormatter.h"

#include "LogFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// ctime's text up to the seconds: "Www Mmm dd hh:mm:ss".
constexpr std::size_t DATE_AND_TIME = 19;

// The whole of size, or fewer bytes only at the end of the file; -1 on error.
ssize_t readFull(int fd, void* buffer, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, static_cast<char*>(buffer) + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        // End of file is no error here: the caller sees it as a count below size.
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

std::string ctimeText(std::time_t seconds)
{
    char text[64];
    if (ctime_r(&seconds, text) == nullptr) {
        return "(time out of range)\n";
    }
    return text;
}

// The slots the header says hold records: its first count, or all of a
// ring that has come full circle.
std::uint64_t slotsInUse(const LogFileHeader& header)
{
    return header.count < header.capacity ? header.count : header.capacity;
}

} // namespace

// Rounds to the nearest millisecond. With 10 s and 999600 us the total is 11000 ms, which prints
// as second 11 and ".000" instead of a four-digit fraction.
std::string RecordTimeText(std::uint32_t seconds, std::uint32_t microseconds)
{
    // Whole milliseconds first, so that rounding carries into the seconds.
    const std::uint64_t total = (static_cast<std::uint64_t>(seconds) * 1000000u + microseconds + 500u) / 1000u;
    const std::string date = ctimeText(static_cast<std::time_t>(total / 1000u)).substr(0, DATE_AND_TIME);
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03u", static_cast<unsigned>(total % 1000u));
    return date + millis;
}

RingFormatter::RingFormatter(std::string logDirectory, FILE* out, FILE* err)
    : directory_(std::move(logDirectory)), out_(out), err_(err)
{
}

std::string RingFormatter::filePath(const char* name, int number) const
{
    return directory_ + name + std::to_string(number) + "_atl.log";
}

void RingFormatter::process_file(const char* name)
{
    for (int number = FIRST_FILE; number <= LAST_FILE; ++number) {
        printFile(name, number);
    }
}

// perror's form, on the formatter's own error stream.
void RingFormatter::complain(const char* format, const std::string& path) const
{
    // Taken first, since the flush and the prints may change errno.
    const int error = errno;
    // Flushing puts the error after the records already printed when both streams go to the same
    // place.
    std::fflush(out_);
    std::fprintf(err_, format, path.c_str());
    std::fprintf(err_, ": %s\n", error == 0 ? "unexpected end of file" : std::strerror(error));
}

void RingFormatter::printFile(const char* name, int number)
{
    const std::string path = filePath(name, number);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Not every number needs a file, so one that does not open is passed over silently.
    if (fd < 0) {
        return;
    }
    // Closes the descriptor on every return below.
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{fd};

    if (lseek(fd, 0, SEEK_SET) != 0) {
        complain("Error seeking in logfile %s", path);
        return;
    }
    LogFileHeader header;
    const ssize_t got = readFull(fd, &header, sizeof header);
    if (got < 0) {
        complain("Error reading logfile %s", path);
        return;
    }
    if (got != static_cast<ssize_t>(sizeof header)) {
        std::fflush(out_);
        std::fprintf(err_, "Invalid header in logfile %s\n", path.c_str());
        return;
    }
    // The terminator is looked for first, so that strcmp cannot run past the name field.
    if (std::memchr(header.name, '\0', LOG_NAME_SIZE) == nullptr || std::strcmp(header.name, name) != 0) {
        std::fflush(out_);
        std::fprintf(err_, "Invalid library name in logfile %s\n", path.c_str());
        return;
    }
    if (header.count == 0) {
        return;
    }
    // Nothing of the header is trusted until it describes a ring this file
    // can hold: every seek and read below stays inside it.
    if (header.recordSize != LOG_RECORD_SIZE || header.capacity == 0 || header.count > header.capacity ||
        header.nextIndex >= header.capacity) {
        std::fflush(out_);
        std::fprintf(err_, "Invalid header in logfile %s: capacity %u, count %u, next index %u, record size %u\n",
                     path.c_str(), header.capacity, header.count, header.nextIndex, header.recordSize);
        return;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        complain("Error reading logfile %s", path);
        return;
    }
    // slotsInUse returns 64 bits, so the product is not cut off at 32.
    const std::uint64_t needed = LOG_FILE_HEADER_SIZE + slotsInUse(header) * LOG_RECORD_SIZE;
    if (static_cast<std::uint64_t>(status.st_size) < needed) {
        std::fflush(out_);
        std::fprintf(err_, "Truncated logfile %s: %lld bytes, its %u records need %llu\n", path.c_str(),
                     static_cast<long long>(status.st_size), header.count, static_cast<unsigned long long>(needed));
        return;
    }

    // The heading comes with the first number only; records of later files follow on beneath it.
    if (number == FIRST_FILE) {
        std::fprintf(out_, "\n\n Logfile for Library:          %s\n", name);
        std::fprintf(out_, " Date Created:                 %s\n", ctimeText(header.createdSeconds).c_str());
        std::fprintf(out_, "\n Elapsed Time                  Delta  Module          Line\n");
        std::fprintf(out_, " ---------------------------------------------------------\n");
    }

    // The oldest record: slot 0 until the ring has come full circle.
    std::uint32_t slot = header.count < header.capacity ? 0 : header.nextIndex;
    if (lseek(fd, LOG_RECORD_OFFSET(slot), SEEK_SET) < 0) {
        complain("Error seeking to log record in logfile %s", path);
        return;
    }
    // Starts afresh for each file, so a file's first record shows a delta of 0.
    double previous = 0;
    for (std::uint32_t i = 0; i < header.count; ++i) {
        LogRecord record;
        // A short read leaves errno alone; zero here lets complain report an unexpected end of
        // file instead of an older error.
        errno = 0;
        if (readFull(fd, &record, sizeof record) != static_cast<ssize_t>(sizeof record)) {
            complain("Error reading log record in logfile %s", path);
            return;
        }
        const double time = record.seconds + record.microseconds / 1000000.0;
        const double delta = i == 0 ? 0.0 : time - previous;
        previous = time;
        // The text may fill its field without a terminator, so its length is bounded here and
        // passed to the print as a precision.
        const std::size_t length = strnlen(record.text, LOG_TEXT_SIZE);
        std::fprintf(out_, " %s %12.4f %.*s", RecordTimeText(record.seconds, record.microseconds).c_str(), delta,
                     static_cast<int>(length), record.text);
        // Ends the line when the text does not, which includes an empty text.
        if (length == 0 || record.text[length - 1] != '\n') {
            std::fputc('\n', out_);
        }
        // Reads simply run on through the file, so after the last slot the position has to be
        // moved back to the first record, just behind the header.
        if (++slot == header.capacity) {
            slot = 0;
            if (lseek(fd, LOG_FILE_HEADER_SIZE, SEEK_SET) != LOG_FILE_HEADER_SIZE) {
                complain("Error seeking to log record in logfile %s", path);
                return;
            }
        }
    }
}
