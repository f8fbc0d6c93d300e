/*
 * Reads characters through a stdio stream that the object owns from constructor to destructor. A
 * false from next means either end of file or failure, which error tells apart.
 */
#include "LineReader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

LineReader::LineReader(const std::string& path, std::size_t maxLength)
    : file(nullptr), maxLength(maxLength), err(0), lines(0)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return;
    }
    file = fdopen(fd, "r");
    if (file == nullptr) {
        // Saved before close, which may change errno; the descriptor is still ours because fdopen
        // did not take it.
        err = errno;
        ::close(fd);
    }
}

LineReader::~LineReader()
{
    if (file != nullptr) {
        std::fclose(file);
    }
}

bool LineReader::isOpen() const
{
    return file != nullptr;
}

int LineReader::error() const
{
    return err;
}

bool LineReader::next(std::string& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    if (file == nullptr) {
        return false;
    }
    // Read ahead of the loop so that end of file differs from an empty line, which returns true.
    int c = std::getc(file);
    if (c == EOF) {
        if (std::ferror(file)) {
            err = errno;
        }
        return false;
    }
    // With maxLength 3, "abcde" gives "abc" and tooLong, and the next call starts on the following
    // line.
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        if (line.size() < maxLength) {
            line += static_cast<char>(c);
        } else {
            tooLong = true;
        }
    }
    // A last line without a line feed still counts; a read error drops the partial line.
    if (c == EOF && std::ferror(file)) {
        err = errno;
        return false;
    }
    ++lines;
    return true;
}

int LineReader::lineNumber() const
{
    return lines;
}
