/*
 * Starts the formatter with a root given through its environment, captures both output streams in
 * temporary files, and picks records or text out of the result. The time zone is fixed so that
 * printed times do not depend on the machine.
 */
#include "DumpfmtRun.h"

#include "ChildProcess.h"
#include "FileWait.h"
#include "TempDir.h"

#include <sstream>

using namespace std::chrono_literals;

DumpfmtRun DumpfmtRun::run(const std::string& root, const std::vector<std::string>& args)
{
    TempDir outputs;
    std::vector<std::string> argv = {DUMPFMT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess::Options options;
    options.env = {"ZULD_ROOT=" + root, "TZ=UTC"};
    options.stdoutPath = outputs.file("out");
    options.stderrPath = outputs.file("err");
    ChildProcess formatter(argv, options);
    DumpfmtRun result;
    // Reading the files comes after this wait, when an ended program has written all its output.
    result.status = formatter.wait(10s);
    result.out = readWholeFile(outputs.file("out"));
    result.err = readWholeFile(outputs.file("err"));
    return result;
}

std::vector<std::string> DumpfmtRun::records() const
{
    std::vector<std::string> texts;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // " Www Mmm dd hh:mm:ss.mmm" and " %12.4f " come before the text.
        if (line.size() > 38 && line[0] == ' ' && line[20] == '.' && line[37] == ' ') {
            // The time takes columns 0 to 23 with its point at 20, and the delta 24 to 37, so the
            // text starts at 38. Titles and blank lines fail the column checks; a record with
            // empty text is skipped too.
            texts.push_back(line.substr(38));
        }
    }
    return texts;
}

int DumpfmtRun::occurrences(const std::string& text) const
{
    int count = 0;
    // The search resumes behind each match, so overlapping matches count once: "aa" occurs once in
    // "aaa". The text must not be empty, or the position would not advance.
    for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) {
        ++count;
    }
    return count;
}
