/*
 * Starts the server program with its files in a temporary directory and learns its port from a
 * file the server writes there. Later queries read the log, the raw bytes and the error output
 * from that directory, so they show the state at the time of the call. Waiting for statements
 * repeats the log query whenever the directory changes.
 */
#include "MmServer.h"

#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("MmServer: cannot write " + path);
}

std::string hostOf(const std::string& listen)
{
    if (!listen.empty() && listen.front() == '[')
        return listen.substr(1, listen.find(']') - 1);
    return listen.substr(0, listen.rfind(':'));
}

// Text after the last newline is left out, because the server may still be writing it: "1 a\n1 b"
// gives only "1 a".
std::vector<std::string> completeLines(const std::string& content)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(content.substr(start, end - start));
    return lines;
}

constexpr auto startBound = 10s;

} // namespace

MmServer::MmServer() : MmServer(Options{})
{
}

MmServer::MmServer(const Options& options) : host_(hostOf(options.listen))
{
    std::vector<std::string> argv = {MMSERVER_PATH,
                                     "--listen",
                                     options.listen,
                                     "--port-file",
                                     dir_.file("port"),
                                     "--log",
                                     dir_.file("statements.log"),
                                     "--raw-dir",
                                     dir_.file("raw")};
    mkdir(dir_.file("raw").c_str(), 0755);
    // Empty text adds neither a file nor an option, so the server is started without it.
    auto passFile = [&](const std::string& text, const char* name, const char* option) {
        if (text.empty())
            return;
        writeFile(dir_.file(name), text);
        argv.push_back(option);
        argv.push_back(dir_.file(name));
    };
    passFile(options.script, "script", "--script");
    passFile(options.credentials, "credentials", "--credentials");
    passFile(options.catalogue, "catalogue", "--catalogue");
    argv.insert(argv.end(), options.extraArgs.begin(), options.extraArgs.end());

    ChildProcess::Options child;
    child.stderrPath = dir_.file("stderr.txt");
    child.netns = options.netns;
    process_ = std::make_unique<ChildProcess>(argv, child);

    std::string portFile = dir_.file("port");
    bool listening = false;
    // An early exit also ends the wait, woken by the pidfd, so a server that fails at once does
    // not cost the full bound. The wait's result therefore says too little, and listening decides.
    waitForCondition(
        dir_.path(),
        [&] {
            listening = readWholeFile(portFile).find('\n') != std::string::npos;
            return listening || !process_->running();
        },
        startBound, process_->pidfd());
    if (!listening)
        throw std::runtime_error("mmserver did not start listening: " + errorOutput());
    // stoi stops at the newline, so "40123\n" gives 40123.
    port_ = std::stoi(readWholeFile(portFile));
}

// process_ is declared after dir_ and so goes first: the server is stopped before its directory is
// removed.
MmServer::~MmServer() = default;

std::vector<std::string> MmServer::logLines() const
{
    return completeLines(readWholeFile(dir_.file("statements.log")));
}

std::vector<std::string> MmServer::statements() const
{
    std::vector<std::string> result;
    // "3 abc" becomes "abc". Without a space, find returns npos, and adding 1 wraps to 0, which
    // keeps the whole line.
    for (const auto& line : logLines())
        result.push_back(line.substr(line.find(' ') + 1));
    return result;
}

std::optional<std::vector<std::string>> MmServer::waitForStatements(std::size_t count,
                                                                    std::chrono::milliseconds bound) const
{
    std::vector<std::string> found;
    bool enough = waitForCondition(
        dir_.path(),
        [&] {
            // Each look replaces the list, so the result may hold more than count statements.
            found = statements();
            return found.size() >= count;
        },
        bound);
    if (!enough)
        return std::nullopt;
    return found;
}

std::string MmServer::raw(int connection) const
{
    return readWholeFile(dir_.file("raw/conn-" + std::to_string(connection) + ".bin"));
}

std::string MmServer::errorOutput() const
{
    return readWholeFile(dir_.file("stderr.txt"));
}
