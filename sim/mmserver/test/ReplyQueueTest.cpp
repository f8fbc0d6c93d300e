/*
 * Pins down the timing of ReplyQueue with made-up time points instead of sleeps. Two answer lists
 * are scheduled into one queue, and takeDue then has to hand items out by due time across both.
 */
#include "ReplyQueue.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

std::vector<std::string> texts(const std::vector<ReplyQueue::Item>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.close ? "<close>" : i.text);
    return out;
}

} // namespace

TEST(ReplyQueue, DelaysMoveLaterAnswersAndOthersPassThem)
{
    ReplyQueue q;
    auto t0 = ReplyQueue::Clock::time_point{} + 1h;
    // Delays add up within one list: A2 is due at t0+100ms and A3 at t0+150ms. The second list
    // starts at t0+10ms, so its close is due at t0+130ms, between those two.
    q.schedule({Answer::send("A1"), Answer::delay(100ms), Answer::send("A2"), Answer::delay(50ms), Answer::send("A3")},
               t0);
    q.schedule({Answer::send("B1"), Answer::send("B2"), Answer::delay(120ms), Answer::close()}, t0 + 10ms);

    EXPECT_EQ(q.nextDue(), t0);
    EXPECT_EQ(texts(q.takeDue(t0 + 10ms)), (std::vector<std::string>{"A1", "B1", "B2"}));
    EXPECT_EQ(q.nextDue(), t0 + 100ms);
    EXPECT_EQ(texts(q.takeDue(t0 + 99ms)), std::vector<std::string>{});
    EXPECT_EQ(texts(q.takeDue(t0 + 200ms)), (std::vector<std::string>{"A2", "<close>", "A3"}));
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.nextDue(), std::nullopt);
}
