/*
 * Checks, byte for byte, the 62-byte messages that report the end of a mount or demount. Most
 * tests build the expected frame from emptyCompletion, overwrite the bytes a setter should touch,
 * call execute() on the message and compare the whole frame, so a write outside the intended field
 * fails as well. The last two tests cover the choice of a completion code and the filling of a
 * completion from the request it answers.
 */
#include "CompletionResponse.h"
#include "DemountCompleteResponse21.h"
#include "MountCompleteResponse20.h"
#include "PLFRequest31.h"

#include "Communicator.h"
#include "CompletionFrame.h"
#include "HostManager.h"
#include "LmLink.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using completion_frame::Bytes;
using completion_frame::emptyCompletion;

TEST(Completion, FreshMessagesAreSixtyTwoBytesWithTheirConstants)
{
    struct Case {
        const char* name;
        // Makes the message behind its base class, so one loop runs execute() on both kinds.
        std::function<std::unique_ptr<CompletionResponse>()> make;
        byte type;
    };
    const Case cases[] = {
        {"mount", [] { return std::make_unique<MountCompleteResponse20>(); }, 0x20},
        {"demount", [] { return std::make_unique<DemountCompleteResponse21>(); }, 0x21},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CompletionResponse> m = c.make();
        m->execute();
        EXPECT_EQ(ExpectedFrame::of(*m), emptyCompletion(c.type)) << c.name;
    }
}

// The offsets tile the message: the path group takes bytes 24 to 34, the adapter 35, the message
// id 40 to 43, single bytes 44 to 47, the category 48 and 49, and the two serials 50 to 55 and 56
// to 61. Numbers are stored high byte first. Serials are EBCDIC, so "V00001" becomes E5 F0 F0 F0
// F0 F1; a shorter one is filled with zeros and a longer one is cut to six characters.
TEST(Completion, EachSetterWritesItsOwnBytes)
{
    const byte pathGroup[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<completion_frame::SetterCase<MountCompleteResponse20>> cases = {
        {"path group id", [&](MountCompleteResponse20& m) { m.setPathGroupID(pathGroup); }, 24,
         Bytes(pathGroup, pathGroup + 11)},
        {"channel adapter", [](MountCompleteResponse20& m) { m.setChannelAdapter(0x5A); }, 35, {0x5A}},
        {"mount message id",
         [](MountCompleteResponse20& m) { m.setMountMessageId(0x81020304u); },
         40,
         {0x81, 0x02, 0x03, 0x04}},
        {"message flags", [](MountCompleteResponse20& m) { m.setMessageFlags(0x11); }, 44, {0x11}},
        {"additional completion info", [](MountCompleteResponse20& m) { m.setAddCompletionInfo(0x12); }, 45, {0x12}},
        {"completion code", [](MountCompleteResponse20& m) { m.setCompletionCode(0x64); }, 46, {0x64}},
        {"operation flags", [](MountCompleteResponse20& m) { m.setOperationFlags(0x13); }, 47, {0x13}},
        {"volser category", [](MountCompleteResponse20& m) { m.setVolserCategory(0x0100); }, 48, {0x01, 0x00}},
        {"operation volser",
         [](MountCompleteResponse20& m) { m.setOperationVolser("V00001"); },
         50,
         {0xE5, 0xF0, 0xF0, 0xF0, 0xF0, 0xF1}},
        {"short visible volser",
         [](MountCompleteResponse20& m) { m.setVisibleVolser("AB"); },
         56,
         {0xC1, 0xC2, 0, 0, 0, 0}},
        {"long visible volser",
         [](MountCompleteResponse20& m) { m.setVisibleVolser("VOLUME123"); },
         56,
         {0xE5, 0xD6, 0xD3, 0xE4, 0xD4, 0xC5}},
    };
    completion_frame::expectEachSetterWritesItsOwnBytes(cases, emptyCompletion(0x20));
}

TEST(Completion, DemountMessageIdGoesToBytes40To43)
{
    DemountCompleteResponse21 m;
    m.setDemountMessageId(0x0100000Au);
    m.execute();
    Bytes expected = emptyCompletion(0x21);
    // The id 0x0100000A has zeros in its two middle bytes, which the empty frame already holds at
    // 41 and 42.
    expected[40] = 0x01;
    expected[43] = 0x0A;
    EXPECT_EQ(ExpectedFrame::of(m), expected);
}

// The group name is read as a number whose prefix gives its base: "0x100", "256" and octal "0400"
// all yield category 0x0100. Text that is no number, or an empty group, yields 0. A larger number
// keeps its low 16 bits, so 0x1ff10 becomes 0xFF10.
TEST(Completion, VolumeFieldsComeFromTheVolumeRecord)
{
    struct Case {
        const char* name;
        const char* group;
        Bytes serial;
        Bytes category;
    };
    const Bytes v00001 = {0xE5, 0xF0, 0xF0, 0xF0, 0xF0, 0xF1};
    const Case cases[] = {
        {"V00001", "0x100", v00001, {0x01, 0x00}},
        {"V00001", "scratch", v00001, {0x00, 0x00}},
        {"V00001", "256", v00001, {0x01, 0x00}},
        {"V00001", "0400", v00001, {0x01, 0x00}},
        {"V00001", "0x1ff10", v00001, {0xFF, 0x10}},
        {"V00001", "", v00001, {0x00, 0x00}},
        {"VOL", "0xffff", {0xE5, 0xD6, 0xD3, 0, 0, 0}, {0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        zuldVolume volume;
        // Clears every field, so that those not set below hold no stray values.
        std::memset(&volume, 0, sizeof volume);
        std::strcpy(volume.name, c.name);
        std::strcpy(volume.group, c.group);
        MountCompleteResponse20 m;
        m.setVolume(&volume);
        m.execute();
        Bytes expected = emptyCompletion(0x20);
        std::copy(c.category.begin(), c.category.end(), expected.begin() + 48);
        std::copy(c.serial.begin(), c.serial.end(), expected.begin() + 50);
        // One record name fills both serials, the operation volser at 50 and the visible volser at
        // 56.
        std::copy(c.serial.begin(), c.serial.end(), expected.begin() + 56);
        EXPECT_EQ(ExpectedFrame::of(m), expected) << c.name << " in group " << c.group;
    }
}

TEST(Completion, WithoutAVolumeTheSerialsAreAtSignsAndTheCategoryFF00)
{
    DemountCompleteResponse21 m;
    m.setVolume(nullptr);
    m.execute();
    Bytes expected = emptyCompletion(0x21);
    expected[48] = 0xFF;
    // Covers both six-byte serials in one run; 0x7C is the at sign in EBCDIC. Byte 49 stays 0,
    // which completes the category FF00.
    for (std::size_t i = 50; i < 62; ++i) {
        expected[i] = 0x7C;
    }
    EXPECT_EQ(ExpectedFrame::of(m), expected);
}

// Status is looked at first: 5 gives 0x00 and 7 gives 0x23 whatever the return code. For the other
// statuses tried here the return code decides, so return code 24 gives 0x64 with status 6 or 0. A
// return code without a mapping of its own, such as 8 or 0, gives the caller's fallback, which is
// why 8 appears with both 0x21 and 0x40.
TEST(Completion, CompletionCodeFollowsStatusThenReturnCode)
{
    struct Case {
        int status;
        int returnCode;
        byte otherwise;
        byte expected;
    };
    const Case cases[] = {
        {5, 24, 0x21, 0x00}, {7, 24, 0x21, 0x23}, {7, 0, 0x40, 0x23},  {6, 7, 0x21, 0x23},  {6, 10, 0x21, 0x43},
        {6, 17, 0x21, 0x49}, {6, 19, 0x21, 0x40}, {6, 20, 0x21, 0x43}, {6, 21, 0x21, 0x62}, {6, 22, 0x21, 0x62},
        {6, 23, 0x21, 0x62}, {6, 24, 0x21, 0x64}, {6, 25, 0x21, 0x66}, {6, 8, 0x21, 0x21},  {6, 8, 0x40, 0x40},
        {6, 0, 0x40, 0x40},  {0, 24, 0x40, 0x64}, {3, 10, 0x40, 0x43},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompletionResponse::completionCode(c.status, c.returnCode, c.otherwise), c.expected)
            << "status " << c.status << ", return code " << c.returnCode;
    }
}

// The completion carries two ids: a new one of its own at bytes 16 to 19, and the request's id at
// 40 to 43 so that the host can match the two.
TEST(Completion, FillForTakesTheHeaderFromTheRequest)
{
    TempDir dir;
    // The host table works on this file, so it is named before the link is made.
    HostManager::setFileName(dir.file("lmclients.txt").c_str());
    Bytes frame(64, 0);
    frame[1] = 62;
    frame[2] = 0xFE;
    frame[3] = 3;
    frame[4] = 4;
    frame[14] = 0x31;
    frame[15] = 5;
    const Bytes id = {0x81, 0x02, 0x03, 0x04};
    std::copy(id.begin(), id.end(), frame.begin() + 16);
    frame[35] = 0x77;
    PLFRequest31 request(frame.data(), static_cast<unsigned>(frame.size()), "10.0.0.1", 1234);
    // No socket is created for it; the link needs a communicator, but this test sends nothing.
    Communicator sender;
    LmLink link(sender);
    request.setHostLink(&link);
    // Read before fillCompletion, which takes the next id for the system number 3 in byte 3 of the
    // request. Read afterwards, the value would be one too high.
    std::uint32_t next = link.hostTable().getLastMessageId(3) + 1;

    MountCompleteResponse20 m;
    request.fillCompletion(m);
    m.execute();
    // Reset ahead of the comparison and while the directory still exists, so that later tests do
    // not inherit the file name.
    HostManager::setFileName(nullptr);

    Bytes expected = emptyCompletion(0x20);
    expected[2] = 0xFE;
    expected[3] = 3;
    expected[4] = 4;
    expected[15] = 5;
    expected[16] = static_cast<byte>(next >> 24);
    expected[17] = static_cast<byte>(next >> 16);
    expected[18] = static_cast<byte>(next >> 8);
    expected[19] = static_cast<byte>(next);
    expected[35] = 0x77;
    std::copy(id.begin(), id.end(), expected.begin() + 40);
    EXPECT_EQ(ExpectedFrame::of(m), expected);
}

} // namespace
