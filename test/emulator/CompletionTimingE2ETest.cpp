// When mount completions reach the hosts through the real zuld6261: as soon
// as the server finishes, many at once, without holding other frames, and
// also for a host that keeps the emulator busy while it waits.
#include "EmulatorRoad.h"
#include "LmFrame.h"
#include "LmTestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Frame = LmTestHost::Frame;
using Clock = std::chrono::steady_clock;

// How long the stand-in takes to finish a mount after accepting it.
constexpr std::chrono::milliseconds SERVER_DELAY{2000};
// What a completion may take beyond the server's finish.
constexpr std::chrono::milliseconds COMPLETION_BOUND{2000};

constexpr std::uint32_t FIRST_ID = 0x81000100u;

Frame mountFrame(std::uint32_t messageId)
{
    namespace B = LmFrame::OrderBlock;
    return LmTestHost::orderRequest(LmTestHost::orderBlock(B::MOUNT, B::MESSAGE_REQUIRED, "V00001"), 1, 1, messageId);
}

// A read-configuration request (first page), which the emulator answers from
// its settings alone.
Frame readConfiguration()
{
    return LmTestHost::frame(0x82, {}, 1, 0, 0x01000020u);
}

// A message-id status question about the given message id.
Frame statusQuestion(std::uint32_t asked)
{
    Frame body(8, 0);
    LmFrame::writeBigEndian(body.data() + 4, 4, asked);
    return LmTestHost::frame(0x38, body, 1, 1, 0x01000070u, 3);
}

std::uint8_t typeOf(const Frame& f)
{
    return f.size() > LmFrame::TYPE ? f[LmFrame::TYPE] : 0;
}

std::uint32_t requestIdOf(const Frame& completion)
{
    namespace C = LmFrame::Completion;
    return static_cast<std::uint32_t>(
        LmFrame::readBigEndian(completion.data() + C::REQUEST_MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE));
}

std::string script(std::chrono::milliseconds serverDelay)
{
    return "on report\\[Drive\\.\n  success text[\"DRV1\" \"IBM\" \"03592E08\" \"SN1\" \"LIB1\" \"DG1\" \"ABC123\" "
           "\"empty\" \"false\" \"false\" \"3\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\"]\nend\n"
           "on streq\\(Volume\\.\"VolumeName\" \"V00001\"\\)\n  success text[\"V00001\" \"PV00001\" \"0x100\" "
           "\"APP\" \"\" \"\" \"0\" \"\" \"\" \"\" \"\" \"\"]\nend\n"
           "on ^mount\n  accept\n  delay " +
           std::to_string(serverDelay.count()) + "\n  success text[\"H1\"]\nend\n";
}

EmulatorRoad::Options roadOptions(std::chrono::milliseconds serverDelay)
{
    EmulatorRoad::Options options;
    options.emulatorPath = ZULD6261_PATH;
    options.server.script = script(serverDelay);
    return options;
}

// The frames that come within bound, sorted by type.
struct Answers {
    std::vector<Frame> initial;
    std::vector<Frame> completions;
    std::vector<Frame> other;
    void take(const std::vector<Frame>& frames)
    {
        for (const Frame& f : frames) {
            if (typeOf(f) == LmFrame::InitialResponse::TYPE) {
                initial.push_back(f);
            } else if (typeOf(f) == LmFrame::Completion::MOUNT_COMPLETE) {
                completions.push_back(f);
            } else {
                other.push_back(f);
            }
        }
    }
};

TEST(CompletionTimingE2E, ThirtyTwoMountsCompleteWhenTheServerFinishesAndHoldNoFrame)
{
    constexpr std::uint32_t MOUNTS = 32;
    EmulatorRoad road(roadOptions(SERVER_DELAY));
    for (std::uint32_t i = 0; i < MOUNTS; ++i) {
        ASSERT_TRUE(road.send(mountFrame(FIRST_ID + i))) << "zuld6261 takes no frame: " << road.trace();
    }
    Answers answers;
    while (answers.initial.size() < MOUNTS) {
        const std::vector<Frame> got = road.host().collect(1, EmulatorRoad::ANSWER_BOUND);
        ASSERT_FALSE(got.empty()) << "initial responses: " << answers.initial.size() << "\n" << road.trace();
        answers.take(got);
    }
    // The last mount was accepted by now; its task ends SERVER_DELAY later.
    const Clock::time_point allAccepted = Clock::now();

    // A frame while 32 completions are pending is answered at once.
    ASSERT_TRUE(road.send(readConfiguration()));
    const Clock::time_point asked = Clock::now();
    while (answers.other.empty()) {
        const std::vector<Frame> got = road.host().collect(1, 1s);
        ASSERT_FALSE(got.empty()) << "the read-configuration request waited\n" << road.trace();
        answers.take(got);
    }
    EXPECT_LT(Clock::now() - asked, 1s);

    const Clock::time_point deadline = allAccepted + SERVER_DELAY + COMPLETION_BOUND;
    while (answers.completions.size() < MOUNTS && Clock::now() < deadline) {
        answers.take(
            road.host().collect(MOUNTS - answers.completions.size(),
                                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())));
    }
    ASSERT_EQ(answers.completions.size(), MOUNTS) << road.trace();
    std::set<std::uint32_t> completed;
    for (const Frame& c : answers.completions) {
        EXPECT_EQ(c[LmFrame::Completion::COMPLETION_CODE], 0x00) << LmTestHost::hex(c);
        completed.insert(requestIdOf(c));
    }
    EXPECT_EQ(completed.size(), MOUNTS) << "each mount is completed once";
    EXPECT_EQ(*completed.begin(), FIRST_ID);
    EXPECT_EQ(*completed.rbegin(), FIRST_ID + MOUNTS - 1);
    EXPECT_TRUE(road.daemon().running()) << road.errorOutput();
}

TEST(CompletionTimingE2E, HostAskingEveryTwoSecondsStillGetsItsCompletion)
{
    const std::chrono::milliseconds serverDelay{3000};
    EmulatorRoad road(roadOptions(serverDelay));
    ASSERT_TRUE(road.send(mountFrame(FIRST_ID))) << "zuld6261 takes no frame: " << road.trace();
    Answers answers;
    answers.take(road.host().collect(1, EmulatorRoad::ANSWER_BOUND));
    ASSERT_EQ(answers.initial.size(), 1u) << road.trace();

    // The emulator never stays idle for ten seconds: the completion must
    // come all the same, within the server's delay and the walk's period.
    const Clock::time_point deadline = Clock::now() + serverDelay + 10s;
    while (answers.completions.empty() && Clock::now() < deadline) {
        ASSERT_TRUE(road.send(statusQuestion(FIRST_ID)));
        const Clock::time_point next = Clock::now() + 2s;
        while (answers.completions.empty() && Clock::now() < next) {
            answers.take(road.host().collect(
                1, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()) + 1ms));
        }
    }
    ASSERT_EQ(answers.completions.size(), 1u) << road.trace();
    EXPECT_EQ(requestIdOf(answers.completions[0]), FIRST_ID);
    EXPECT_FALSE(answers.other.empty()) << "the status questions were answered";
}

} // namespace
