/*
 * Starts orvclient and eventpeek as child processes against one daemon, with ZULD_ROOT leading
 * them to the daemon's root and netns choosing where they run. The start functions hand the
 * running process to the caller, while runOrvclient waits for the end and collects status and
 * output.
 */
#include "ClientRuns.h"

#include "FileWait.h"

std::unique_ptr<ChildProcess> startOrvclient(const QotrdDaemon& qotrd, const std::string& netns,
                                             const std::string& outPath, const std::vector<std::string>& steps,
                                             const std::string& library)
{
    ChildProcess::Options options;
    options.env = {"ZULD_ROOT=" + qotrd.path("")};
    options.stdoutPath = outPath;
    options.netns = netns;
    std::vector<std::string> argv = {ORVCLIENT_PATH, library};
    argv.insert(argv.end(), steps.begin(), steps.end());
    return std::make_unique<ChildProcess>(argv, options);
}

ClientRun runOrvclient(const QotrdDaemon& qotrd, const std::string& netns, const std::string& outPath,
                       const std::vector<std::string>& steps, const std::string& library,
                       std::chrono::milliseconds bound)
{
    ClientRun run;
    // The temporary process object is destroyed at the end of this statement, before the output is
    // read. When bound passes first, status is empty and out holds what was written so far.
    run.status = startOrvclient(qotrd, netns, outPath, steps, library)->wait(bound);
    run.out = readWholeFile(outPath);
    return run;
}

std::unique_ptr<ChildProcess> startEventpeek(const QotrdDaemon& qotrd, const std::string& netns,
                                             const std::string& outPath, const std::string& library, int timeout)
{
    ChildProcess::Options options;
    options.env = {"ZULD_ROOT=" + qotrd.path(""), "TZ=UTC"};
    options.stdoutPath = outPath;
    options.netns = netns;
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{EVENTPEEK_PATH, "-l", library, "-t", std::to_string(timeout)}, options);
}
