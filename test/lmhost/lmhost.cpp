// lmhost: sends one frame from a host address to an emulator at the LM port
// and prints the answers that come back on the host's own listener, one line
// of hexadecimal bytes per answer.
//
//   lmhost -s OWN_ADDRESS -d EMULATOR_ADDRESS [-p PORT] [-n ANSWERS] [-t SECONDS] HEXFRAME
//
// Exit status: 0 when ANSWERS answers arrived within SECONDS (with -n 0: when
// none arrived in that time), 1 otherwise or when the frame could not be
// sent, 2 for a bad command line.

#include "LmTestHost.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

int usage(const char* why)
{
    std::fprintf(stderr,
                 "lmhost: %s\nusage: lmhost -s OWN_ADDRESS -d EMULATOR_ADDRESS [-p PORT] [-n ANSWERS] "
                 "[-t SECONDS] HEXFRAME\n",
                 why);
    return 2;
}

bool number(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv)
{
    std::string own, emulator, hexFrame;
    long port = 6261, answers = 1, seconds = 15;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "-s") == 0 && hasValue) {
            own = argv[++i];
        } else if (std::strcmp(arg, "-d") == 0 && hasValue) {
            emulator = argv[++i];
        } else if (std::strcmp(arg, "-p") == 0 && hasValue) {
            if (!number(argv[++i], 1, 65535, port)) {
                return usage("bad port");
            }
        } else if (std::strcmp(arg, "-n") == 0 && hasValue) {
            if (!number(argv[++i], 0, 1000, answers)) {
                return usage("bad number of answers");
            }
        } else if (std::strcmp(arg, "-t") == 0 && hasValue) {
            if (!number(argv[++i], 1, 3600, seconds)) {
                return usage("bad number of seconds");
            }
        } else if (arg[0] != '-' && hexFrame.empty()) {
            hexFrame = arg;
        } else {
            return usage((std::string("unexpected argument ") + arg).c_str());
        }
    }
    LmTestHost::Frame frame;
    if (own.empty() || emulator.empty() || hexFrame.empty()) {
        return usage("-s, -d and a frame are required");
    }
    if (!LmTestHost::parseHex(hexFrame, frame)) {
        return usage("the frame must be pairs of hexadecimal digits");
    }
    try {
        LmTestHost host(own, static_cast<int>(port));
        if (!host.send(emulator, frame)) {
            std::fprintf(stderr, "lmhost: sending the frame to %s failed\n", emulator.c_str());
            return 1;
        }
        std::size_t wanted = static_cast<std::size_t>(answers);
        auto got = host.collect(wanted == 0 ? 1 : wanted, std::chrono::seconds(seconds));
        for (const auto& answer : got) {
            std::printf("%s\n", LmTestHost::hex(answer).c_str());
        }
        std::fflush(stdout);
        return got.size() == wanted ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lmhost: %s\n", e.what());
        return 1;
    }
}
