// Message ids of sent frames, the ids received frames carry, and the
// lookup of the queued command an answer belongs to.
#include "MessageIds.h"

#include "MessageHeader.h"
#include "RecordFields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Follows a message id through its three uses: StampMessageId puts one into an outgoing frame,
// GetMessageIds reads the ids out of a received frame, and FindLibraryCommand leads from an id
// back to the queued command. Offsets count from the message header, which lies FRAME_OFFSET bytes
// into a command's frame but at the very start of the buffers given to GetMessageIds. Built
// commands hold PLACEHOLDER_ID until they are stamped from library.lastMessageId, and the lookup
// relies on that to tell sent commands from unsent ones.
TEST(NextMessageId, CountsUpAndSkipsThePlaceholderAndZero)
{
    Library library{};
    EXPECT_EQ(NextMessageId(library), 1u);
    EXPECT_EQ(library.lastMessageId, 1u);
    // One more would be 0xDEADBEEF, so the counter steps twice. A sent frame with the placeholder
    // as its id would look unsent to the lookup.
    library.lastMessageId = 0xDEADBEEE;
    EXPECT_EQ(NextMessageId(library), 0xDEADBEF0u);
    // The unsigned counter wraps to 0, which is passed over because init requests carry it, and
    // numbering starts again at 1.
    library.lastMessageId = 0xFFFFFFFF;
    EXPECT_EQ(NextMessageId(library), 1u);
}

LibraryCommand commandOfType(std::uint8_t type)
{
    LibraryCommand command{};
    command.frame[0] = FRAME_START;
    command.frame[FRAME_OFFSET + 14] = type;
    PutBigEndian32(command.frame + FRAME_OFFSET, 16, PLACEHOLDER_ID);
    return command;
}

// Each byte is widened before its shift, because a plain byte is promoted to signed int and a
// value from 0x80 up would not fit there after 24 bits.
std::uint32_t frameId(const LibraryCommand& command, std::size_t offset)
{
    const std::uint8_t* p = command.frame + FRAME_OFFSET + offset;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

TEST(StampMessageId, OrdinaryFrameGetsTheNextId)
{
    Library library{};
    library.lastMessageId = 41;
    UserCommand request{};
    LibraryCommand command = commandOfType(0x31);
    // The new id must reach the waiting user command too; the other stamping tests leave this
    // pointer unset.
    command.userCommand = &request;
    EXPECT_EQ(StampMessageId(library, command), 42u);
    EXPECT_EQ(frameId(command, 16), 42u);
    EXPECT_EQ(command.hid, 42u);
    EXPECT_EQ(request.hid, 42u);
}

TEST(StampMessageId, InitRequestCarriesZero)
{
    Library library{};
    library.lastMessageId = 41;
    // An init request takes no number: the placeholder is overwritten with 0 and the counter stays
    // at 41.
    LibraryCommand command = commandOfType(0x80);
    EXPECT_EQ(StampMessageId(library, command), 0u);
    EXPECT_EQ(frameId(command, 16), 0u);
    EXPECT_EQ(library.lastMessageId, 41u);
}

TEST(StampMessageId, QueryMidCarriesItsQueriedId)
{
    Library library{};
    LibraryCommand command = commandOfType(0x38);
    // A query holds two ids, its own at offset 16 and the one it asks about at 24. Four different
    // bytes would show a wrong byte order.
    command.qid = 0x01020304;
    EXPECT_EQ(StampMessageId(library, command), 1u);
    EXPECT_EQ(frameId(command, 24), 0x01020304u);
}

struct IdsCase {
    const char* name;
    std::uint8_t type;
    // Written over a zeroed frame, after the type and the frame's own id.
    std::vector<std::pair<std::size_t, std::uint32_t>> fields; // big-endian u32 at offset
    std::uint32_t lid, correlation;
    bool final;
    std::uint8_t hostNameFirst = 0;
};

class GetMessageIdsTest : public ::testing::TestWithParam<IdsCase> {};

TEST_P(GetMessageIdsTest, ByType)
{
    std::vector<std::uint8_t> frame(64, 0);
    frame[14] = GetParam().type;
    PutBigEndian32(frame.data(), 16, 0x11111111);
    for (const auto& [offset, value] : GetParam().fields) {
        PutBigEndian32(frame.data(), offset, value);
    }
    if (GetParam().hostNameFirst != 0) {
        frame[20] = GetParam().hostNameFirst;
    }
    const MessageIds ids = GetMessageIds(frame.data(), frame.size());
    EXPECT_EQ(ids.lid, GetParam().lid);
    EXPECT_EQ(ids.correlation, GetParam().correlation);
    EXPECT_EQ(ids.final, GetParam().final);
}

// The type decides where the correlation lies: offset 40, 20 or 24. The last row fills offset 40
// for a type that has no correlation, to show that it is not read there. Init responses give 0,
// the id their request carried, and the byte at 20 decides whether they are final. In the 0xAB row
// the bytes 04 03 02 01 at offset 22 are read lowest first, giving 0x01020304, and the lid is 0.
INSTANTIATE_TEST_SUITE_P(Types, GetMessageIdsTest,
                         ::testing::Values(IdsCase{"ReadSubsystemData", 0x04, {{40, 0x2222}}, 0x11111111, 0x2222, true},
                                           IdsCase{"Order18", 0x18, {{40, 0x2222}}, 0x11111111, 0x2222, true},
                                           IdsCase{"Order29", 0x29, {{40, 0x2222}}, 0x11111111, 0x2222, true},
                                           IdsCase{"MountComplete", 0x20, {{40, 0x3333}}, 0x11111111, 0x3333, false},
                                           IdsCase{"Completion17", 0x17, {{40, 0x3333}}, 0x11111111, 0x3333, false},
                                           IdsCase{"InitialResponse", 0x41, {{20, 0x4444}}, 0x11111111, 0x4444, true},
                                           IdsCase{"AttachmentPage", 0x83, {{20, 0x4444}}, 0x11111111, 0x4444, true},
                                           IdsCase{"MessageIdStatus", 0x48, {{24, 0x5555}}, 0x11111111, 0x5555, true},
                                           IdsCase{"Online", 0x54, {}, 0x11111111, NO_CORRELATION, true},
                                           IdsCase{"InitResponse", 0x81, {}, 0x11111111, 0, true, 0xC8},
                                           IdsCase{"InitResponseNewHost", 0x81, {}, 0x11111111, 0, false, 0x5C},
                                           IdsCase{"InitResponseHostTableFull", 0x81, {}, 0x11111111, 0, false, 0x5A},
                                           IdsCase{
                                               "ZmfAnswerLittleEndian", 0xAB, {{22, 0x04030201}}, 0, 0x01020304, true},
                                           IdsCase{"Other", 0x52, {{40, 0x2222}}, 0x11111111, NO_CORRELATION, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GetMessageIds, ShortFrameReadsZeroBeyondItsEnd)
{
    // The frame stops halfway through the four-byte id at offset 20, so 12 34 is completed with
    // two zero bytes.
    std::vector<std::uint8_t> frame(22, 0);
    frame[14] = 0x41;
    frame[20] = 0x12;
    frame[21] = 0x34;
    const MessageIds ids = GetMessageIds(frame.data(), frame.size());
    EXPECT_EQ(ids.correlation, 0x12340000u);
}

TEST(FindLibraryCommand, MatchesSentIdsOnly)
{
    Library library{};
    LibraryCommand sent = commandOfType(0x31);
    PutBigEndian32(sent.frame + FRAME_OFFSET, 16, 7);
    LibraryCommand query = commandOfType(0x38);
    PutBigEndian32(query.frame + FRAME_OFFSET, 16, 8);
    PutBigEndian32(query.frame + FRAME_OFFSET, 24, 3);
    LibraryCommand unsent = commandOfType(0x31); // still the placeholder
    sent.next = &query;
    query.next = &unsent;
    library.queue = &sent;
    // With false the id is compared with the own id of ordinary commands, with true with the
    // queried id of queries. The query's own id 8 is therefore found neither way.
    EXPECT_EQ(FindLibraryCommand(library, 7, false), &sent);
    EXPECT_EQ(FindLibraryCommand(library, 3, true), &query); // by the queried id
    EXPECT_EQ(FindLibraryCommand(library, 8, false), nullptr);
    EXPECT_EQ(FindLibraryCommand(library, 8, true), nullptr);
    EXPECT_EQ(FindLibraryCommand(library, PLACEHOLDER_ID, false), nullptr);
    EXPECT_EQ(FindLibraryCommand(library, PLACEHOLDER_ID, true), nullptr);
}

// A status reply answers a query: one about the order in flight (asked
// outside the queue) leaves that order waiting, and no other message ends
// a query's wait by the id it asks about.
TEST(FindLibraryCommand, StatusRepliesMatchQueriesOnly)
{
    Library library{};
    LibraryCommand order = commandOfType(0x31);
    PutBigEndian32(order.frame + FRAME_OFFSET, 16, 7);
    LibraryCommand query = commandOfType(0x38);
    PutBigEndian32(query.frame + FRAME_OFFSET, 16, 8);
    PutBigEndian32(query.frame + FRAME_OFFSET, 24, 5);
    order.next = &query;
    library.queue = &order;
    // Order 7 is not the fallback for a status reply about 7, even though no query asks about it.
    EXPECT_EQ(FindLibraryCommand(library, 7, true), nullptr);
    EXPECT_EQ(FindLibraryCommand(library, 5, false), nullptr);
    EXPECT_EQ(FindLibraryCommand(library, 5, true), &query);
}

} // namespace
