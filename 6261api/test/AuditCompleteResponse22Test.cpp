/*
 * Checks the bytes an audit-complete message sends, both fresh and after each setter, against an
 * expected frame in which only the setter's own bytes may differ.
 */
#include "AuditCompleteResponse22.h"

#include "CompletionFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using completion_frame::Bytes;
using Case = completion_frame::SetterCase<AuditCompleteResponse22>;

// What a fresh audit-complete message sends: its message id starts at 1.
Bytes emptyAuditComplete()
{
    Bytes b = completion_frame::emptyCompletion(0x22);
    b[40] = 0x01;
    return b;
}

TEST(AuditCompleteResponse22, FreshMessageIsSixtyTwoBytesWithItsConstants)
{
    AuditCompleteResponse22 m;
    m.execute();
    EXPECT_EQ(ExpectedFrame::of(m), emptyAuditComplete());
}

TEST(AuditCompleteResponse22, EachSetterWritesItsOwnBytes)
{
    std::vector<Case> cases = completion_frame::inheritedSetterCases<AuditCompleteResponse22>();
    // Four different bytes show the order: the id goes out high byte first, 0x81 at offset 40
    // through 0x04 at 43.
    cases.push_back({"audit message id",
                     [](AuditCompleteResponse22& m) { m.setAuditMessageId(0x81020304u); },
                     40,
                     {0x81, 0x02, 0x03, 0x04}});
    // Byte 40 is 0x01 in a fresh frame, so writing 0 proves that the setter replaces the old
    // value.
    cases.push_back({"audit message id 0 clears byte 40",
                     [](AuditCompleteResponse22& m) { m.setAuditMessageId(0); },
                     40,
                     {0x00, 0x00, 0x00, 0x00}});
    completion_frame::expectEachSetterWritesItsOwnBytes(cases, emptyAuditComplete());
}

} // namespace
