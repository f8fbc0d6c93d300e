#pragma once

#include <string>
#include <string_view>

// One line per statement received: the connection number, a blank and the
// statement with line breaks, tabs, backslashes and other unprintable bytes
// escaped, so that every statement is exactly one line. Each line is written
// with one write call, so a reader never waits on a buffer.
class StatementLog {
public:
    // Truncates the file; an empty path logs nothing. Throws ConfigError
    // when the file cannot be opened.
    explicit StatementLog(const std::string& path);
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    void record(int connection, std::string_view statement);

    // \n \r \t \\ and \xHH (two upper-case hex digits) for other bytes outside 0x20 to 0x7E.
    static std::string escape(std::string_view bytes);

private:
    int fd_ = -1;
    std::string path_;
};
