/*
 * Checks that the log keeps each statement on one line, whatever bytes it holds, and that opening
 * a log starts it empty.
 */
#include "StatementLog.h"
#include "FileWait.h"
#include "TempDir.h"

#include <gtest/gtest.h>

TEST(StatementLog, EscapesEverythingThatWouldBreakALine)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // The NUL case passes its length, 5, since a plain literal would end at the NUL. Blank and "~"
    // are the first and last printable ASCII characters.
    const Case cases[] = {
        {"show task[\"T\"];", "show task[\"T\"];"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b\x7f\x80\xff", "\\x1B\\x7F\\x80\\xFF"},
        {" ~", " ~"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatementLog::escape(c.in), c.out);
}

TEST(StatementLog, WritesOneLinePerStatement)
{
    TempDir dir;
    {
        StatementLog log(dir.file("log"));
        log.record(1, "hello;");
        log.record(12, "show task[\"a\nb\"];");
        // Read while the log is still open, so record must not leave lines in a buffer.
        EXPECT_EQ(readWholeFile(dir.file("log")), "1 hello;\n12 show task[\"a\\nb\"];\n");
    }
    StatementLog again(dir.file("log"));
    EXPECT_EQ(readWholeFile(dir.file("log")), "");
    EXPECT_THROW(StatementLog(dir.file("missing/log")), std::runtime_error);
}
