/*
 * Checks the 62 bytes of the eject completion, type 0x23, first as execute leaves a fresh message
 * and then for what each setter writes into it.
 */
#include "EjectCompleteResponse23.h"

#include "CompletionFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Case = completion_frame::SetterCase<EjectCompleteResponse23>;

TEST(EjectCompleteResponse23, FreshMessageIsSixtyTwoBytesWithItsConstants)
{
    EjectCompleteResponse23 m;
    m.execute();
    EXPECT_EQ(ExpectedFrame::of(m), completion_frame::emptyCompletion(0x23));
}

TEST(EjectCompleteResponse23, EachSetterWritesItsOwnBytes)
{
    std::vector<Case> cases = completion_frame::inheritedSetterCases<EjectCompleteResponse23>();
    // Four different bytes, the top bit set, show that the id is written high byte first.
    cases.push_back({"PLF message id",
                     [](EjectCompleteResponse23& m) { m.setPLFMessageId(0x81020304u); },
                     40,
                     {0x81, 0x02, 0x03, 0x04}});
    completion_frame::expectEachSetterWritesItsOwnBytes(cases, completion_frame::emptyCompletion(0x23));
}

} // namespace
