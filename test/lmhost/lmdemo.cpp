// lmdemo: plays a host library driver against the emulator: mounts a volume
// into the first drive, waits for the mount to complete, demounts it again
// and waits for that, printing every frame it sends and receives decoded.
//
//   lmdemo -s OWN_ADDRESS -d EMULATOR_ADDRESS [-p PORT] [-t SECONDS] VOLSER
//
// Exit status: 0 when both orders completed with completion code 0, 1 when
// an answer did not come or reported a failure, 2 for a bad command line.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "EbcdicTables.h"
#include "FrameDecoder.h"
#include "FrameFields.h"
#include "LmFrame.h"
#include "LmTestHost.h"

namespace {

namespace Block = LmFrame::OrderBlock;
constexpr std::uint8_t kFirstDrive = 1; // destination byte: subsystem 1

int usage(const char* why)
{
    std::fprintf(stderr,
                 "lmdemo: %s\nusage: lmdemo -s OWN_ADDRESS -d EMULATOR_ADDRESS [-p PORT] "
                 "[-t SECONDS] VOLSER\n",
                 why);
    return 2;
}

LmTestHost::Frame orderFrame(std::uint8_t order, const std::string& volser, std::uint16_t sourceCategory,
                             std::uint32_t messageId)
{
    LmTestHost::Frame block(Block::SIZE, 0);
    block[Block::ORDER] = order;
    block[Block::FLAGS] = Block::MESSAGE_REQUIRED;
    for (std::size_t i = 0; i < Block::VOLSER_SIZE; ++i) {
        const unsigned char c = i < volser.size() ? volser[i] : ' ';
        block[Block::VOLSER + i] = AsciiToEbcdic[c];
    }
    LmFrame::writeBigEndian(block.data() + Block::SOURCE_CATEGORY, Block::CATEGORY_SIZE, sourceCategory);
    return LmTestHost::orderRequest(block, 0, kFirstDrive, messageId);
}

void show(const char* direction, const LmTestHost::Frame& frame)
{
    std::printf("%s %s", direction, decodeFrame(frame).c_str());
    std::fflush(stdout);
}

// The initial response says at once whether the order was taken; a refused
// order gets no completion message, so waiting for one would only hide why.
bool accepted(const LmTestHost::Frame& answer, const char* what)
{
    if (answer.size() <= LmFrame::TYPE || answer[LmFrame::TYPE] != LmFrame::InitialResponse::TYPE) {
        std::fprintf(stderr, "lmdemo: the answer to the %s order is no initial response\n", what);
        return false;
    }
    if (answer.size() <= LmFrame::InitialResponse::ERA_CODE) {
        std::fprintf(stderr, "lmdemo: the initial response to the %s order is too short (%u bytes)\n", what,
                     static_cast<unsigned>(answer.size()));
        return false;
    }
    const std::uint8_t era = answer[LmFrame::InitialResponse::ERA_CODE];
    if (era != 0) {
        std::fprintf(stderr, "lmdemo: the library refused the %s order: ERA 0x%02x, %s\n", what, era, eraMeaning(era));
        return false;
    }
    return true;
}

// Sends one order and waits for its initial response and its completion;
// true when the completion reports code 0.
bool runOrder(LmTestHost& host, const std::string& emulator, const char* what, const LmTestHost::Frame& frame,
              std::chrono::seconds bound)
{
    std::printf("\n== %s\n", what);
    show("->", frame);
    if (!host.send(emulator, frame)) {
        std::fprintf(stderr, "lmdemo: sending the %s order to %s failed\n", what, emulator.c_str());
        return false;
    }
    auto initial = host.collect(1, bound);
    if (initial.empty()) {
        std::fprintf(stderr, "lmdemo: no initial response to the %s order\n", what);
        return false;
    }
    const LmTestHost::Frame& answer = initial.front();
    show("<-", answer);
    if (!accepted(answer, what))
        return false;
    std::printf("the library accepted the %s; its completion message follows as soon as the media-manager server "
                "has finished it (waiting up to %lld s)\n",
                what, static_cast<long long>(bound.count()));
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    auto completion = host.collect(1, bound);
    if (completion.empty()) {
        std::fprintf(stderr, "lmdemo: no completion of the %s order within %lld s\n", what,
                     static_cast<long long>(bound.count()));
        return false;
    }
    const LmTestHost::Frame& done = completion.front();
    const auto waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("the completion came %.1f s after the initial response\n", waited);
    show("<-", done);
    if (done.size() <= LmFrame::Completion::COMPLETION_CODE || done[LmFrame::Completion::COMPLETION_CODE] != 0) {
        std::fprintf(stderr, "lmdemo: the %s order did not complete successfully\n", what);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string own, emulator, volser;
    long port = 6261, seconds = 30;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "-s") == 0 && hasValue) {
            own = argv[++i];
        } else if (std::strcmp(argv[i], "-d") == 0 && hasValue) {
            emulator = argv[++i];
        } else if (std::strcmp(argv[i], "-p") == 0 && hasValue) {
            port = std::strtol(argv[++i], nullptr, 10);
            if (port < 1 || port > 65535)
                return usage("bad port");
        } else if (std::strcmp(argv[i], "-t") == 0 && hasValue) {
            seconds = std::strtol(argv[++i], nullptr, 10);
            if (seconds < 1 || seconds > 3600)
                return usage("bad number of seconds");
        } else if (argv[i][0] != '-' && volser.empty()) {
            volser = argv[i];
        } else {
            return usage((std::string("unexpected argument ") + argv[i]).c_str());
        }
    }
    if (own.empty() || emulator.empty() || volser.empty()) {
        return usage("-s, -d and a volume serial are required");
    }
    if (volser.size() > 6)
        return usage("a volume serial has at most 6 characters");
    try {
        LmTestHost host(own, static_cast<int>(port));
        const auto bound = std::chrono::seconds(seconds);
        const auto mount = orderFrame(Block::MOUNT, volser, 0, 0x1001);
        const auto demount = orderFrame(Block::DEMOUNT, volser, 0, 0x1002);
        if (!runOrder(host, emulator, "mount", mount, bound))
            return 1;
        if (!runOrder(host, emulator, "demount", demount, bound))
            return 1;
        std::printf("\nmount and demount of %s completed\n", volser.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lmdemo: %s\n", e.what());
        return 1;
    }
}
