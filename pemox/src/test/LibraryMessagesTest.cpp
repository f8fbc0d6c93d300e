// Messages from a library: correlation with the command in flight, the
// duplicate check, and the initialisation sequence from the init request
// to the device list.
#include "LibraryMessages.h"

#include "LibraryLinkFixture.h"

#include "DaemonEbcdic.h"
#include "DeviceList.h"
#include "LibraryInit.h"
#include "LibraryQueue.h"
#include "LinkEvents.h"
#include "MessageHeader.h"
#include "RecordFields.h"
#include "RingFile.h"
#include "TempDir.h"
#include "UserCommands.h"

#include "LmTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Plays the library against ReceiveLibraryMessage: receive() hands over a hand-built frame, and
// sent() fetches the frame that a sender child delivers in return. The init tests alternate the
// two, because a request has to be out before its answer can be matched to it.
class LibraryMessagesTest : public LibraryLinkFixture {
protected:
    // One frame a sender delivered, its sender reaped.
    Bytes sent()
    {
        // The frame is read first and the sender reaped after it; senderEnds() runs only while
        // senderPid records a child.
        Bytes bytes = frameReceived();
        if (library->senderPid > 0) {
            senderEnds();
        }
        return bytes;
    }

    // A message of the library: type, message id, and fields.
    static Bytes message(std::uint8_t type, std::uint32_t id, std::size_t numBytes)
    {
        // The count leaves out its own two bytes, so the buffer is two longer: numBytes 55 gives
        // 57 bytes that begin 00 37.
        Bytes frame(numBytes + 2, 0);
        frame[0] = static_cast<std::uint8_t>(numBytes >> 8);
        frame[1] = static_cast<std::uint8_t>(numBytes);
        frame[2] = 0xFE;
        frame[14] = type;
        PutBigEndian32(frame.data(), 16, id);
        return frame;
    }

    // hostName must supply at least 8 characters, because 8 are converted whatever its length;
    // shorter names are passed padded with blanks.
    static Bytes initResponse(const char* hostName, std::uint32_t id)
    {
        Bytes frame = message(0x81, id, 55);
        AsciiToEbcdicCopy(hostName, frame.data() + 20, 8);
        frame[28] = 0x01;
        frame[29] = 0x02;
        frame[30] = 0x03;
        frame[31] = 0x07; // host id
        frame[32] = 0x11; // code level
        // The last message id the library knows of; the page request that follows must carry 500 +
        // 1 = 501.
        PutBigEndian32(frame.data(), 48, 500);
        return frame;
    }

    // Taking the frame by value gives the receiver a writable buffer and leaves the caller's frame
    // as it was.
    void receive(Bytes frame) { ReceiveLibraryMessage(state, *library, frame.data(), frame.size()); }
};

TEST_F(LibraryMessagesTest, InitSequenceBuildsTheDeviceListAndGoesOnline)
{
    ASSERT_EQ(InitLibrary(state, *library), 0);
    const Bytes init = sent();
    ASSERT_EQ(init.size(), 31u);
    EXPECT_EQ(init[14], 0x80);
    EXPECT_EQ(library->initialising, 1);
    EXPECT_NE(library->lock, 0); // until the init response

    receive(initResponse("HOSTA   ", 1));
    EXPECT_EQ(library->hostId, 7);
    EXPECT_EQ(library->lmCodeLevel, 0x11);
    EXPECT_EQ(Bytes(library->lsn, library->lsn + 3), (Bytes{1, 2, 3}));
    const Bytes readPage = sent();
    // 18 counted bytes plus the two of the count: the request ends with its message id at 16 to
    // 19.
    ASSERT_EQ(readPage.size(), 20u);
    EXPECT_EQ(readPage[14], 0x82);
    EXPECT_EQ(readPage[3], 7); // origin: the host id just learnt
    const std::uint32_t pageId =
        (std::uint32_t{readPage[16]} << 24) | (readPage[17] << 16) | (readPage[18] << 8) | readPage[19];
    EXPECT_EQ(pageId, 501u); // continues from the library's last message id

    // The whole page is 765 bytes, as the count does not include itself. The request's id goes to
    // offset 20, where the answer names the request it belongs to.
    Bytes page = message(0x83, 2, 765 - 2);
    PutBigEndian32(page.data(), 20, pageId);
    std::uint8_t* record = page.data() + ATTACHMENT_RECORDS;
    record[0] = 1;
    AsciiToEbcdicCopy("003592J1A13-00A1213", record + 1, 19);
    // Devices are bits counted from the high end: 0x80 >> 3 = 0x10.
    record[20] = 0x10; // device 3
    receive(page);
    ASSERT_NE(library->devices, nullptr);
    EXPECT_EQ(library->devices->deviceNumber, 0xA123u);
    EXPECT_EQ(library->devicesKnown, 1);
    EXPECT_EQ(library->lock, 0);

    // The id must differ from the one before, or the duplicate check would drop the message and
    // the library would stay offline.
    receive(message(0x54, 3, 18));
    EXPECT_EQ(library->online, 1);
    EXPECT_EQ(library->userCommands, nullptr); // the internal requests are done
}

TEST_F(LibraryMessagesTest, ShortAttachmentPageIsRefusedAndItsRequestFreed)
{
    ASSERT_EQ(InitLibrary(state, *library), 0);
    sent();
    receive(initResponse("HOSTA   ", 1));
    const Bytes readPage = sent();
    ASSERT_EQ(readPage.size(), 20u);
    // 22 + 2 = 24 bytes are just enough for the correlation id at 20 to 23, so the page still
    // finds its request but has no room for records.
    Bytes page = message(0x83, 2, 22);
    std::copy(readPage.begin() + 16, readPage.begin() + 20, page.begin() + 20);
    receive(page);
    EXPECT_NE(trace().find("Attachment configuration page too short: 24 bytes"), std::string::npos) << trace();
    // A refused page must not leave the lock held or the internal request listed, although no
    // devices were learnt.
    EXPECT_EQ(library->lock, 0);
    EXPECT_EQ(library->devices, nullptr);
    EXPECT_EQ(library->devicesKnown, 0);
    EXPECT_EQ(library->userCommands, nullptr);
}

TEST_F(LibraryMessagesTest, NewHostIsAskedAgainButNotForEver)
{
    ASSERT_EQ(InitLibrary(state, *library), 0);
    sent();
    for (int round = 1; round <= INIT_REPEATS_MAX; ++round) {
        // The round serves as message id, so that no response is taken for a repeat of the one
        // before.
        receive(initResponse("********", static_cast<std::uint32_t>(round)));
        const Bytes again = sent();
        ASSERT_EQ(again.size(), 31u) << round;
        EXPECT_EQ(again[14], 0x80);
    }
    // One response beyond the limit: the test expects the error line here and waits for no further
    // init request.
    receive(initResponse("********", 99));
    EXPECT_NE(trace().find("ERROR library lib1 keeps asking for another init request"), std::string::npos) << trace();
}

TEST_F(LibraryMessagesTest, DuplicateMessageIdIsDroppedZeroNever)
{
    receive(message(0x54, 9, 18));
    // Cleared by hand, so that a second handling of the same message would show as online going
    // back to 1.
    library->online = 0;
    receive(message(0x54, 9, 18));
    EXPECT_EQ(library->online, 0);
    EXPECT_NE(trace().find("LID(00000009) duplicate record received"), std::string::npos);
    // online is still 0 from the dropped message, so the 1 checked below can come only from these
    // messages with id 0.
    receive(message(0x54, 0, 18));
    receive(message(0x54, 0, 18));
    EXPECT_EQ(library->online, 1);
}

TEST_F(LibraryMessagesTest, PlaceholderCorrelationCompletesNothing)
{
    library->lock = getpid(); // a frame in flight
    LibraryCommand* unsent = nullptr;
    state.allocator.allocate(&unsent);
    unsent->frame[FRAME_OFFSET + 14] = 0x31;
    PutBigEndian32(unsent->frame + FRAME_OFFSET, 16, PLACEHOLDER_ID);
    unsent->hid = PLACEHOLDER_ID;
    unsent->qid = PLACEHOLDER_ID;
    library->queue = unsent;
    Bytes answer = message(0x41, 5, 40);
    // The answer's correlation id equals the id, hid and qid of the queued command. A plain
    // comparison would match, yet the command was never sent and must stay queued with the lock
    // untouched.
    PutBigEndian32(answer.data(), 20, PLACEHOLDER_ID);
    receive(answer);
    EXPECT_EQ(library->queue, unsent);
    EXPECT_EQ(library->lock, getpid());
    library->lock = 0;
    // Unlinked before the release, so that the queue never points at freed memory.
    library->queue = nullptr;
    state.allocator.release(unsent);
}

TEST_F(LibraryMessagesTest, UnsolicitedInitResponseReinitialises)
{
    // No init request is in flight here, so the response counts as the library's own wish to start
    // over and is met with a new 0x80 frame.
    receive(initResponse("HOSTA   ", 4));
    EXPECT_NE(trace().find("ASYNC INITIALIZATION REQUEST (0x81) received from lib1"), std::string::npos);
    EXPECT_EQ(sent()[14], 0x80);
}

} // namespace
