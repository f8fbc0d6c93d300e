/*
 * Checks the two polling waits against files that appear late, grow, stay incomplete or never
 * come, with a shell child as the second process where the timing matters.
 */
#include "ChildProcess.h"
#include "TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(WaitForFile, ReturnsTheLineAnotherProcessWritesLater)
{
    TempDir dir;
    std::string target = dir.file("port");
    // The line is written under another name and renamed, so port appears with its whole content
    // at once.
    ChildProcess writer({"/bin/sh", "-c", "sleep 0.2; echo 4711 > port.tmp; mv port.tmp port"},
                        {{}, "", "", "", "", dir.path()});
    EXPECT_EQ(waitForFile(target, 10s), "4711\n");
}

TEST(WaitForFile, GivesUpAtTheBound)
{
    struct Case {
        const char* name;
        const char* content; // nullptr: no file at all
    };
    // Content without a line end counts as unfinished, so "4711" alone times out just as a missing
    // file does.
    const Case cases[] = {{"missing", nullptr}, {"no line end yet", "4711"}, {"empty", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.content != nullptr)
            std::ofstream(dir.file("f")) << c.content;
        EXPECT_EQ(waitForFile(dir.file("f"), 100ms), std::nullopt);
    }
}

TEST(WaitForFileContent, WaitsUntilThePredicateHolds)
{
    TempDir dir;
    // After the first echo the log already holds a full line; only the predicate keeps the wait
    // going until "two" arrives.
    ChildProcess writer({"/bin/sh", "-c", "echo one >> log; sleep 0.2; echo two >> log"},
                        {{}, "", "", "", "", dir.path()});
    auto content = waitForFileContent(
        dir.file("log"), [](const std::string& s) { return s.find("two\n") != std::string::npos; }, 10s);
    EXPECT_EQ(content, "one\ntwo\n");
}
