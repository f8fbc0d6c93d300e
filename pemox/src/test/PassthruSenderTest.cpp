// The passthru sender with a real child: one pass over the library's
// addresses, the frame delivered as built, and a child that could not send
// ends its passthru with 38.
#include "LibraryQueue.h"

#include "LibraryLinkFixture.h"

#include "UserCommands.h"
#include "orvatl.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Sends one fixed frame through SendPassthru, which leaves the connecting and writing to a child
// process. Its return of 0 therefore means only that the child was started; what became of the
// frame shows after childEnds. The client is one end of a socket pair, so an answer to the
// passthru can be read back at the other end. The command stays linked to the library while it
// waits and is unlinked once it is answered with a failure.
constexpr std::uint32_t PASSTHRU_HID = 0x00800005;

class PassthruSenderTest : public LibraryLinkFixture {
protected:
    PassthruSenderTest()
    {
        state.allocator.allocate(&command);
        command->op = ORV_OP_PASSTHRU;
        command->record = new std::uint8_t[RecordLength(ORV_OP_PASSTHRU)]();
        int ends[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
        command->clientFd = ends[0];
        client = ends[1];
        // The same id stands in the frame at offset 16, and the trace lines name it.
        command->hid = PASSTHRU_HID;
        command->passthru = 1;
        LinkUserCommand(*library, command);
    }

    ~PassthruSenderTest() override { close(client); }

    std::uint32_t answeredCc()
    {
        std::vector<std::uint8_t> record(sizeof(PassthruArg));
        std::size_t done = 0;
        ssize_t got;
        // A stream may deliver the record in pieces, so reading goes on until it is whole or the
        // other end closes. A short record leaves cc at 0xFFFF.
        while (done < record.size() && (got = read(client, record.data() + done, record.size() - done)) > 0) {
            done += static_cast<std::size_t>(got);
        }
        std::uint32_t cc = 0xFFFF;
        if (done == record.size()) {
            std::memcpy(&cc, record.data() + offsetof(PassthruArg, cc), sizeof cc);
        }
        return cc;
    }

    // An order of 6 bytes after the header: count 0x18 first.
    const Bytes frame{0x00, 0x18, 0xFE, 0x01, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,
                      0,    0x38, 0xFF, 0x00, 0x80, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
    UserCommand* command = nullptr;
    int client = -1;
};

TEST_F(PassthruSenderTest, FrameIsDeliveredAsBuiltAndThePassthruWaitsForItsAnswer)
{
    ASSERT_EQ(SendPassthru(state, *library, *command, frame.data(), frame.size()), 0);
    EXPECT_EQ(library->lock, 0); // a passthru goes outside the queue
    EXPECT_EQ(frameReceived(), frame);
    childEnds(command->childPid);
    EXPECT_EQ(command->childPid, 0);
    // A child that ends well does not end the passthru: the command stays linked for the library's
    // answer.
    EXPECT_EQ(library->userCommands, command);
    EXPECT_NE(trace().find("HID(00800005) SendPassthru: connecting to library at 127.0.0.1 port"), std::string::npos)
        << trace();
}

TEST_F(PassthruSenderTest, SenderThatFindsNoLibraryEndsThePassthruWith38)
{
    // Both entries lead to the port closed below, so the connect fails once for each of them.
    library->addresses[1] = library->addresses[0];
    library->addressCount = 2;
    close(listener);
    listener = -1;
    ASSERT_EQ(SendPassthru(state, *library, *command, frame.data(), frame.size()), 0);
    childEnds(command->childPid);
    EXPECT_EQ(answeredCc(), 38u);
    EXPECT_EQ(library->userCommands, nullptr);
    const std::string text = trace();
    // One pass: each address tried once, every try traced.
    std::size_t tries = 0;
    for (std::size_t at = text.find("SendPassthru: error on connect call"); at != std::string::npos;
         at = text.find("SendPassthru: error on connect call", at + 1)) {
        ++tries;
    }
    EXPECT_EQ(tries, 2u) << text;
    EXPECT_NE(text.find("HID(00800005) SendPassthru: retrying connect on alternate address"), std::string::npos);
    EXPECT_NE(text.find("ERROR Sending passthru command to lib1: "), std::string::npos) << text;
}

TEST_F(PassthruSenderTest, FrameWithoutItsCountIsRefusedUnsent)
{
    // One byte cannot hold the two-byte count, and the refusal comes before a child is started.
    EXPECT_EQ(SendPassthru(state, *library, *command, frame.data(), 1), EINVAL);
    EXPECT_EQ(command->childPid, 0);
}

} // namespace
