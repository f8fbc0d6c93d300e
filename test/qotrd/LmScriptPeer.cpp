/*
 * Runs a scripted manager as a child process and follows it through its log file, which is the
 * only channel back to the test. The waiting methods watch that file up to a bound, and frames()
 * turns the log text into records.
 */
#include "LmScriptPeer.h"

#include "FileWait.h"

#include <fstream>
#include <regex>

LmScriptPeer::LmScriptPeer(const std::string& script, const std::string& folder, const std::string& netns,
                           const std::string& hostAddress)
    : logPath_(folder + "/lmscript.log"), errPath_(folder + "/lmscript.err")
{
    const std::string scriptPath = folder + "/script.txt";
    // The temporary stream is closed by the end of this line, so the manager finds the whole
    // script.
    std::ofstream(scriptPath) << script;
    ChildProcess::Options options;
    options.netns = netns;
    options.stdoutPath = logPath_;
    options.stderrPath = errPath_;
    process_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{LMSCRIPT_PATH, scriptPath, hostAddress}, options);
}

bool LmScriptPeer::listening(std::chrono::milliseconds bound) const
{
    // Position 0 is required: the log must begin with the word, not just hold it.
    return waitForFileContent(
               logPath_, [](const std::string& text) { return text.find("LISTENING") == 0; }, bound)
        .has_value();
}

std::string LmScriptPeer::log() const
{
    return readWholeFile(logPath_);
}

std::string LmScriptPeer::errors() const
{
    return readWholeFile(errPath_);
}

bool LmScriptPeer::waitForLog(const std::string& text, std::chrono::milliseconds bound) const
{
    return waitForFileContent(
               logPath_, [&](const std::string& log) { return log.find(text) != std::string::npos; }, bound)
        .has_value();
}

std::string LmScriptPeer::logOnceScripted(std::chrono::milliseconds bound) const
{
    const auto text = waitForFileContent(
        logPath_,
        [](const std::string& t) {
            // A failed script ends the wait too, so the caller need not sit out the bound to see
            // the failure.
            return t.find("SCRIPT END") != std::string::npos || t.find("SCRIPT FAILED") != std::string::npos;
        },
        bound);
    return text.value_or(log());
}

std::vector<LmScriptPeer::Received> LmScriptPeer::frames(const std::string& log)
{
    // The dot does not match a line break, so a match stays within one log line. "RECV type=31 x
    // id=00000012 numBytes=2 bytes=0002ABCD" gives "31", "00000012" and "0002ABCD".
    static const std::regex line("RECV type=([0-9A-F]{2}) .* id=([0-9A-F]{8}) numBytes=[0-9]+ bytes=([0-9A-F]+)");
    std::vector<Received> all;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        all.push_back({(*it)[1].str(), (*it)[2].str(), (*it)[3].str()});
    }
    return all;
}
