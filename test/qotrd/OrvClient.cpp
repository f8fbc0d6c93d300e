/*
 * Starts orvclient as a child process on one library, with ZULD_ROOT leading it to the daemon's
 * root and the steps following the library name as arguments; the caller owns the process.
 */
#include "OrvClient.h"

#include "QotrdDaemon.h"

std::unique_ptr<ChildProcess> StartOrvClient(const QotrdDaemon& qotrd, const std::string& netns,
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
