/*
 * Checks the text that decodeFields and decodeFrame make of order requests, initial responses and
 * completions. The builders below fill zeroed frames at the LmFrame offsets, and cut() shortens
 * them to reach the length checks. Each FieldCase pairs such a frame with the exact text expected,
 * and one parameterized test compares the two. A last test checks where that text stands within
 * the whole decoded frame.
 */
#include "FrameFields.h"

#include "EbcdicTables.h"
#include "FrameDecoder.h"
#include "LmFrame.h"
#include "LmTestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Frame = LmTestHost::Frame;

// Overwrites bytes in place and neither grows the frame nor pads, so all of the text must fit
// between `at` and the end of its field.
void putVolser(Frame& f, std::size_t at, const char* text)
{
    for (std::size_t i = 0; i < std::strlen(text); ++i)
        f[at + i] = AsciiToEbcdic[static_cast<unsigned char>(text[i])];
}

// The volser and the alternate category are the same in every order, so a case states only what it
// varies.
Frame order(std::uint8_t code, std::uint8_t flags, std::uint16_t target, std::uint16_t source)
{
    namespace Block = LmFrame::OrderBlock;
    Frame f(LmFrame::OrderRequest::FRAME_SIZE, 0);
    f[LmFrame::TYPE] = LmFrame::OrderRequest::TYPE;
    Frame::value_type* block = f.data() + LmFrame::OrderRequest::ORDER_BLOCK;
    block[Block::ORDER] = code;
    block[Block::FLAGS] = flags;
    putVolser(f, LmFrame::OrderRequest::ORDER_BLOCK + Block::VOLSER, "JA0001");
    LmFrame::writeBigEndian(block + Block::TARGET_CATEGORY, Block::CATEGORY_SIZE, target);
    LmFrame::writeBigEndian(block + Block::SOURCE_CATEGORY, Block::CATEGORY_SIZE, source);
    // Nonzero, so that it stands out from the target and source categories that some cases leave
    // at 0.
    LmFrame::writeBigEndian(block + Block::ALT_SOURCE_CATEGORY, Block::CATEGORY_SIZE, 0x0002);
    return f;
}

// Only the fields the decoder is expected to print are set; the frame's own byte count stays 0.
Frame initial(std::uint8_t era, std::uint8_t modifier)
{
    namespace Initial = LmFrame::InitialResponse;
    // NUM_BYTES leaves out the count field itself, so its size is added to get the whole frame.
    Frame f(Initial::NUM_BYTES + LmFrame::NUM_BYTES_SIZE, 0);
    f[LmFrame::TYPE] = Initial::TYPE;
    LmFrame::writeBigEndian(f.data() + Initial::PLF_MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE, 0x1001);
    f[Initial::ERA_CODE] = era;
    f[Initial::MODIFIER] = modifier;
    putVolser(f, Initial::VOLSER, "JA0001");
    return f;
}

// `type` selects mount complete (0x20) or demount complete (0x21); both share one layout.
Frame completion(std::uint8_t type, std::uint8_t code)
{
    namespace Done = LmFrame::Completion;
    Frame f(Done::NUM_BYTES + LmFrame::NUM_BYTES_SIZE, 0);
    f[LmFrame::TYPE] = type;
    LmFrame::writeBigEndian(f.data() + Done::REQUEST_MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE, 0x1002);
    f[Done::MESSAGE_FLAGS] = Done::DEFAULT_MESSAGE_FLAGS;
    f[Done::COMPLETION_CODE] = code;
    LmFrame::writeBigEndian(f.data() + Done::VOLSER_CATEGORY, 2, 0x0100);
    putVolser(f, Done::OPERATION_VOLSER, "JA0001");
    // Differs from the operation volser, so a decoder that mixed up the two fields would fail.
    putVolser(f, Done::VISIBLE_VOLSER, "@@@@@@");
    return f;
}

// Works on its own copy and is used here only to shorten.
Frame cut(Frame f, std::size_t size)
{
    f.resize(size);
    return f;
}

// `name` becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct FieldCase {
    const char* name;
    Frame frame;
    std::string fields;
};

class FrameFieldsTest : public ::testing::TestWithParam<FieldCase> {};

// Compares the whole string, so spacing and the final newline count too.
TEST_P(FrameFieldsTest, NamesEveryField)
{
    EXPECT_EQ(decodeFields(GetParam().frame), GetParam().fields);
}

// The short frames sit just under a limit: an initial response of 47 bytes instead of 48, a
// completion of 61 instead of 62. NoTypeByte has TYPE bytes, so its last index is TYPE - 1 and
// there is no type to read. It and a type without decoded fields must both give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameFieldsTest,
    ::testing::Values(
        FieldCase{"Mount", order(0x01, 0x80, 0, 0x0100),
                  "  order 0x01 (mount)  flags 0x80 (completion message wanted)  volser JA0001  target category "
                  "0x0000  source category 0x0100  alternate 0x0002\n"},
        FieldCase{"SetVolumeCategoryWithoutMessage", order(0x03, 0x00, 0xFF10, 0x0100),
                  "  order 0x03 (set volume category)  flags 0x00  volser JA0001  target category 0xff10  source "
                  "category 0x0100  alternate 0x0002\n"},
        FieldCase{"UnknownOrder", order(0x04, 0x80, 0, 0),
                  "  order 0x04 (unknown order)  flags 0x80 (completion message wanted)  volser JA0001  target "
                  "category 0x0000  source category 0x0000  alternate 0x0002\n"},
        FieldCase{"OrderWithoutBlock", cut(order(0x01, 0x80, 0, 0), LmFrame::OrderRequest::ORDER_BLOCK + 17),
                  "  order block missing: 55 bytes\n"},
        FieldCase{"Accepted", initial(0x00, 0x00),
                  "  answers message id 0x00001001  ERA 0x00 (accepted)  modifier 0x00  volser JA0001\n"},
        FieldCase{"VolumeNotFound", initial(0x66, 0x00),
                  "  answers message id 0x00001001  ERA 0x66 (volume not found)  modifier 0x00  volser JA0001\n"},
        FieldCase{"TargetCategoryRefused", initial(0x27, 0x21),
                  "  answers message id 0x00001001  ERA 0x27 (category refused)  modifier 0x21  volser JA0001\n"},
        FieldCase{"UnknownEra", initial(0x99, 0x00),
                  "  answers message id 0x00001001  ERA 0x99 (unknown ERA code)  modifier 0x00  volser JA0001\n"},
        FieldCase{"ShortInitialResponse", cut(initial(0x00, 0x00), 47), "  initial response too short: 47 bytes\n"},
        FieldCase{"MountComplete", completion(0x20, 0x00),
                  "  completes message id 0x00001002  completion code 0x00 (done)  flags 0x40  category 0x0100  "
                  "volser JA0001  visible volser @@@@@@\n"},
        FieldCase{"DemountFailed", completion(0x21, 0x0A),
                  "  completes message id 0x00001002  completion code 0x0a (failed)  flags 0x40  category 0x0100  "
                  "volser JA0001  visible volser @@@@@@\n"},
        FieldCase{"ShortCompletion", cut(completion(0x20, 0x00), 61), "  completion too short: 61 bytes\n"},
        FieldCase{"InitRequestHasNone", LmTestHost::frame(0x80, Frame(12, 0)), ""},
        FieldCase{"NoTypeByte", Frame(LmFrame::TYPE, 0), ""}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(FrameDecoderTest, FieldsStandBetweenHeaderAndBytes)
{
    const std::string text = decodeFrame(initial(0x66, 0x00));
    const std::size_t header = text.find("type 0x41 (initial response)");
    const std::size_t fields = text.find("ERA 0x66 (volume not found)");
    // The request's message id 0x1001 in big-endian order, as it appears in a row of the byte
    // dump.
    const std::size_t bytes = text.find("    20  00 00 10 01");
    ASSERT_NE(header, std::string::npos) << text;
    ASSERT_NE(fields, std::string::npos) << text;
    // npos is the largest size_t, so without this check a missing dump would still pass the last
    // comparison.
    ASSERT_NE(bytes, std::string::npos) << text;
    EXPECT_LT(header, fields);
    EXPECT_LT(fields, bytes);
}

} // namespace
