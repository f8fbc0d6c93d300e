#include "ScriptedLibrary.h"

#include "FileWait.h"

#include <fstream>
#include <regex>

using namespace std::chrono_literals;

std::string ScriptedLibrary::onlineScript()
{
    return std::string("expect 80\nsend ") + FRAME_HEAD +
           "81FF 00000010 6F6FE4D5C9D56F6F 000000 00 00 000000000000000000000000000000 00000000\nsend " + FRAME_HEAD +
           "54FF 00000011\n";
}

ScriptedLibrary::ScriptedLibrary(const std::string& tag, const std::string& script)
{
    topology_.emplace(tag, 2);
    std::ofstream(dir_.file("script.txt")) << script;
    ChildProcess::Options options;
    options.netns = topology_->name(0);
    options.stdoutPath = dir_.file("lmscript.log");
    options.stderrPath = dir_.file("lmscript.err");
    manager_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{LMSCRIPT_PATH, dir_.file("script.txt"), topology_->address(1)}, options);
    // The daemon's first init request must find the manager listening.
    if (!waitForLog("LISTENING", 10s)) {
        return;
    }
    qotrd_.define("lib1 " + topology_->address(0) + " HOSTA\n");
    ready_ = qotrd_.launch({}, {}, topology_->name(1)) == 0 && qotrd_.waitForPid() > 0;
}

std::string ScriptedLibrary::log() const
{
    return readWholeFile(dir_.file("lmscript.log"));
}

std::optional<std::string> ScriptedLibrary::waitForLog(const std::string& text, std::chrono::milliseconds bound) const
{
    return waitForFileContent(
        dir_.file("lmscript.log"), [&](const std::string& log) { return log.find(text) != std::string::npos; }, bound);
}

std::vector<std::uint8_t> ScriptedLibrary::receivedFrame(const std::string& type) const
{
    const std::string text = log();
    std::smatch match;
    std::vector<std::uint8_t> bytes;
    if (std::regex_search(text, match, std::regex("RECV type=" + type + " [^\n]* bytes=([0-9A-F]+)"))) {
        const std::string hex = match[1];
        for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(k, 2), nullptr, 16)));
        }
    }
    return bytes;
}
