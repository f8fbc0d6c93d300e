// The fresh frame of the 62-byte completion messages and a table runner for
// their setters, so that every completion class is checked against the same
// layout; the setters all of them inherit come as one table.
#pragma once

#include "ExpectedFrame.h"
#include "zuldRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

namespace completion_frame {

using Bytes = ExpectedFrame::Bytes;

// The frame a fresh completion message of the given type sends.
inline Bytes emptyCompletion(byte type)
{
    Bytes b(62, 0);
    b[1] = 60;
    b[14] = type;
    b[15] = 0xFF;
    b[37] = 0x1A;
    b[38] = 0x10;
    b[39] = type;
    b[44] = 0x40;
    return b;
}

template <class Message>
struct SetterCase {
    const char* name;
    std::function<void(Message&)> set;
    std::size_t offset;
    Bytes bytes;
};

// Each case's setter, on a fresh message, changes the frame `empty` in the
// case's bytes only.
template <class Message>
void expectEachSetterWritesItsOwnBytes(const std::vector<SetterCase<Message>>& cases, const Bytes& empty)
{
    for (const SetterCase<Message>& c : cases) {
        Message m;
        c.set(m);
        m.execute();
        Bytes expected = empty;
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<long>(c.offset));
        EXPECT_EQ(ExpectedFrame::of(m), expected) << c.name;
    }
}

// The inherited setters of every field but the message id at bytes 40-43,
// the volume record that of JA0001X in group 0x100.
template <class Message>
std::vector<SetterCase<Message>> inheritedSetterCases()
{
    const Bytes pathGroup = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    zuldVolume volume;
    std::memset(&volume, 0, sizeof volume);
    std::strcpy(volume.name, "JA0001X");
    std::strcpy(volume.group, "0x100");
    const Bytes ja0001 = {0xD1, 0xC1, 0xF0, 0xF0, 0xF0, 0xF1};
    Bytes fromVolume = {0x01, 0x00};
    fromVolume.insert(fromVolume.end(), ja0001.begin(), ja0001.end());
    fromVolume.insert(fromVolume.end(), ja0001.begin(), ja0001.end());
    return {
        {"path group id", [pathGroup](Message& m) { m.setPathGroupID(pathGroup.data()); }, 24, pathGroup},
        {"channel adapter", [](Message& m) { m.setChannelAdapter(0x5A); }, 35, {0x5A}},
        {"message flags", [](Message& m) { m.setMessageFlags(0x11); }, 44, {0x11}},
        {"additional completion info", [](Message& m) { m.setAddCompletionInfo(0x12); }, 45, {0x12}},
        {"completion code", [](Message& m) { m.setCompletionCode(0x66); }, 46, {0x66}},
        {"operation flags", [](Message& m) { m.setOperationFlags(0x13); }, 47, {0x13}},
        {"volser category", [](Message& m) { m.setVolserCategory(0xFF10); }, 48, {0xFF, 0x10}},
        {"operation volser", [](Message& m) { m.setOperationVolser("JA0001"); }, 50, ja0001},
        {"short visible volser", [](Message& m) { m.setVisibleVolser("AB"); }, 56, {0xC1, 0xC2, 0, 0, 0, 0}},
        {"volume record", [volume](Message& m) { m.setVolume(&volume); }, 48, fromVolume},
    };
}

} // namespace completion_frame
