/*
 * Writes statements to a file as escaped lines, through a descriptor held open for the life of the
 * object. record() has escape() build the whole line before it writes; without a path the
 * descriptor stays -1 and record() returns at once.
 */
#include "StatementLog.h"

#include "ConfigError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

StatementLog::StatementLog(const std::string& path) : path_(path)
{
    if (path.empty())
        return;
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0)
        throw ConfigError(path + ": " + std::strerror(errno));
}

StatementLog::~StatementLog()
{
    if (fd_ >= 0)
        close(fd_);
}

void StatementLog::record(int connection, std::string_view statement)
{
    if (fd_ < 0)
        return;
    std::string line = std::to_string(connection) + " " + escape(statement) + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A failed write is reported on stderr and the rest of the line dropped; the caller is not
        // told. Zero ends the loop too, which would otherwise spin.
        if (n <= 0) {
            std::fprintf(stderr, "mmserver: writing %s: %s\n", path_.c_str(), std::strerror(errno));
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string StatementLog::escape(std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c >= 0x20 && c <= 0x7E) {
                out += ch;
            } else {
                out += "\\x";
                // The upper and lower four bits each pick a digit: byte 0xE9 gives indexes 14 and
                // 9, written as \xE9.
                out += hex[c >> 4];
                out += hex[c & 0x0F];
            }
        }
    }
    return out;
}
