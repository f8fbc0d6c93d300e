/*
 * Implements the fakes the agent runs on in tests, and the tests' file helpers. A sleep does not
 * wait: it is recorded and moves the shared clock on, so deadlines pass as if the time had gone
 * by. Console input and output are strings, and the network fake throws on resolve and open.
 * TestAgent joins the fakes into the Platform its KOB is built on.
 */
#include "TestPlatform.h"

#include "DetailedException.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

void RecordingSleeper::sleepSeconds(int seconds)
{
    sleeps.push_back(seconds);
    clock.advanceSeconds(seconds);
    // The record and the clock are updated first, so the hook sees the state after the sleep; the
    // count includes this one.
    if (onSleep) {
        onSleep(sleeps.size());
    }
}

bool StringConsole::readLine(std::string& line, std::size_t limit, bool& tooLong)
{
    line.clear();
    tooLong = false;
    if (pos >= input.size()) {
        return false;
    }
    std::size_t end = input.find('\n', pos);
    std::size_t next = end == std::string::npos ? input.size() : end + 1;
    // The line feed stays in the line and counts towards limit; a last line without one is
    // returned as it is.
    line = input.substr(pos, next - pos);
    pos = next;
    if (line.size() > limit) {
        // pos is already behind the whole line, so the part cut off here is lost and does not come
        // back as the next line.
        tooLong = true;
        line.resize(limit);
    }
    return true;
}

bool StringConsole::write(const std::string& text)
{
    if (failWrites) {
        return false;
    }
    output += text;
    return true;
}

std::vector<AddressRecord> NoNetwork::resolve(const std::string&, const std::string&)
{
    throw SocketAddressLookupException("no network in this test");
}

std::unique_ptr<kob::Socket> NoNetwork::open(const AddressRecord&)
{
    throw SocketException("no network in this test", 0);
}

#ifdef _WIN32
constexpr char SEPARATOR = '\\';
#else
constexpr char SEPARATOR = '/';
#endif

TestAgent::TestAgent(Network& network, const std::string& configPath) : TestAgent(network, ownClock, configPath)
{
}

TestAgent::TestAgent(Network& network, FakeClock& clock, const std::string& configPath)
    : clock(clock), platform{network, clock, sleeper, random, errors, console, tape, SEPARATOR},
      kob(configPath, "kob", "kob", platform)
{
}

std::string readFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    // Text files written on Windows end their lines in CR LF.
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR right before an LF is dropped; a lone CR stays.
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lines += text[i];
        }
    }
    return lines;
}

ScratchDir::ScratchDir()
{
    namespace fs = std::filesystem;
    static int serial = 0;
    for (;;) {
        fs::path p = fs::temp_directory_path() /
                     ("kobtest-" + std::to_string(std::random_device{}()) + "-" + std::to_string(++serial));
        // False means that the folder already exists, so the loop tries another name and never
        // shares one.
        if (fs::create_directory(p)) {
            dir = p.string();
            return;
        }
    }
}

ScratchDir::~ScratchDir()
{
    // With an error code remove_all reports failure without a filesystem exception, which must not
    // leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

std::string ScratchDir::file(const std::string& name) const
{
    return (std::filesystem::path(dir) / name).string();
}

void ScratchDir::write(const std::string& name, const std::string& text) const
{
    std::ofstream out(file(name), std::ios::binary);
    out << text;
}
