#include "AuditCompleteResponse22.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<byte>;

Bytes frameOf(const LM6261Message& m)
{
    return Bytes(m.getDataBuffer(), m.getDataBuffer() + m.getNumBytes() + 2);
}

// What a fresh audit-complete message sends.
Bytes emptyAuditComplete()
{
    Bytes b(62, 0);
    b[1] = 60;
    b[14] = 0x22;
    b[15] = 0xFF;
    b[36] = 0x00;
    b[37] = 0x1A;
    b[38] = 0x10;
    b[39] = 0x22;
    b[40] = 0x01;
    b[44] = 0x40;
    return b;
}

TEST(AuditCompleteResponse22, FreshMessageIsSixtyTwoBytesWithItsConstants)
{
    AuditCompleteResponse22 m;
    m.execute();
    EXPECT_EQ(frameOf(m), emptyAuditComplete());
}

TEST(AuditCompleteResponse22, EachSetterWritesItsOwnBytes)
{
    const byte pathGroup[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    zuldVolume volume;
    std::memset(&volume, 0, sizeof volume);
    std::strcpy(volume.name, "JA0001X");
    std::strcpy(volume.group, "0x100");
    const Bytes ja0001 = {0xD1, 0xC1, 0xF0, 0xF0, 0xF0, 0xF1};
    Bytes fromVolume = {0x01, 0x00};
    fromVolume.insert(fromVolume.end(), ja0001.begin(), ja0001.end());
    fromVolume.insert(fromVolume.end(), ja0001.begin(), ja0001.end());
    struct Case {
        const char* name;
        std::function<void(AuditCompleteResponse22&)> set;
        std::size_t offset;
        Bytes bytes;
    };
    const Case cases[] = {
        {"path group id", [&](AuditCompleteResponse22& m) { m.setPathGroupID(pathGroup); }, 24,
         Bytes(pathGroup, pathGroup + 11)},
        {"channel adapter", [](AuditCompleteResponse22& m) { m.setChannelAdapter(0x5A); }, 35, {0x5A}},
        {"audit message id", [](AuditCompleteResponse22& m) { m.setAuditMessageId(0x81020304u); }, 40,
         {0x81, 0x02, 0x03, 0x04}},
        {"audit message id 0 clears byte 40", [](AuditCompleteResponse22& m) { m.setAuditMessageId(0); }, 40,
         {0x00, 0x00, 0x00, 0x00}},
        {"message flags", [](AuditCompleteResponse22& m) { m.setMessageFlags(0x11); }, 44, {0x11}},
        {"additional completion info", [](AuditCompleteResponse22& m) { m.setAddCompletionInfo(0x12); }, 45,
         {0x12}},
        {"completion code", [](AuditCompleteResponse22& m) { m.setCompletionCode(0x66); }, 46, {0x66}},
        {"operation flags", [](AuditCompleteResponse22& m) { m.setOperationFlags(0x13); }, 47, {0x13}},
        {"volser category", [](AuditCompleteResponse22& m) { m.setVolserCategory(0xFF10); }, 48, {0xFF, 0x10}},
        {"operation volser", [](AuditCompleteResponse22& m) { m.setOperationVolser("JA0001"); }, 50, ja0001},
        {"short visible volser", [](AuditCompleteResponse22& m) { m.setVisibleVolser("AB"); }, 56,
         {0xC1, 0xC2, 0, 0, 0, 0}},
        {"volume record", [&](AuditCompleteResponse22& m) { m.setVolume(&volume); }, 48, fromVolume},
    };
    for (const Case& c : cases) {
        AuditCompleteResponse22 m;
        c.set(m);
        m.execute();
        Bytes expected = emptyAuditComplete();
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<long>(c.offset));
        EXPECT_EQ(frameOf(m), expected) << c.name;
    }
}

} // namespace
