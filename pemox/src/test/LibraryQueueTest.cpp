// The per-library queue and lock with real sender children: the first
// send, commands behind the lock, failed sends, refusals of an offline
// library and the response time-out with its resend.
#include "LibraryQueue.h"

#include "LibraryLinkFixture.h"

#include "ControlMessageBuilders.h"
#include "LibraryInit.h"
#include "LinkEvents.h"
#include "MessageHeader.h"
#include "PlfOrderBuilders.h"
#include "RingFile.h"
#include "TempDir.h"
#include "UserCommands.h"

#include "LmTestHost.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t MOUNT = 1;

// Runs the queue against a listener that plays the library. mount() and offline() prepare commands
// as a handler would, frameReceived() takes what a sender child wrote, and senderEnds() lets the
// code react to that child's end. Clients are socket pairs, so a test can read the answer a real
// client would get.
class LibraryQueueTest : public LibraryLinkFixture {
protected:
    // A mount needs an online library; without this it would be refused instead of sent.
    LibraryQueueTest() { library->online = 1; }

    // The client ends stay open for the whole test, so an answer can be read at any point before
    // this.
    ~LibraryQueueTest() override
    {
        for (int fd : clients) {
            close(fd);
        }
    }

    // A client's mount request; its client end is returned in *client.
    UserCommand* mount(int* client)
    {
        // The order matters: the record must be filled before BuildMount reads it, and
        // SetSendFlags comes last because it derives the flags from the finished frame.
        UserCommand* command = nullptr;
        state.allocator.allocate(&command);
        command->op = MOUNT;
        // The parentheses zero the record, so the fields that a test does not set reach the frame
        // as 0.
        command->record = new std::uint8_t[RecordLength(MOUNT)]();
        std::memcpy(command->record + 20, "VOL001", 6);
        int ends[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
        command->clientFd = ends[0];
        *client = ends[1];
        clients.push_back(ends[1]);
        // Only a preset: once the command has been queued and sent, the first test finds message
        // id 1 here.
        command->hid = 0xFFFFFFFF;
        LinkUserCommand(*library, command);
        BuildMount(state, *library, *command);
        SetSendFlags(*command);
        return command;
    }

    // The daemon's own take-offline message: complete once sent.
    UserCommand* offline()
    {
        UserCommand* command = nullptr;
        state.allocator.allocate(&command);
        // No client waits for this message, so there is no descriptor to answer on.
        command->clientFd = -1;
        LinkUserCommand(*library, command);
        BuildOffline(state, *library, *command);
        SetSendFlags(*command);
        return command;
    }

    // A frame too short to hold an id gives 0 instead of a read past its end.
    static std::uint32_t messageId(const std::vector<std::uint8_t>& wire)
    {
        // The count, then the frame from its header byte: the id at 16.
        return wire.size() < 20 ? 0 : (std::uint32_t{wire[16]} << 24) | (wire[17] << 16) | (wire[18] << 8) | wire[19];
    }

    // Blocks until the whole 76-byte answer has arrived or the other end is closed. The completion
    // code is at offset 28 in host byte order; 0xFFFF means that no full answer came.
    static std::uint32_t answeredCc(int client)
    {
        std::uint8_t record[76] = {};
        std::size_t done = 0;
        ssize_t got;
        // A stream may deliver the record in pieces, so reading goes on from where the last piece
        // ended.
        while (done < sizeof record && (got = read(client, record + done, sizeof record - done)) > 0) {
            done += static_cast<std::size_t>(got);
        }
        std::uint32_t cc = 0xFFFF;
        if (done == sizeof record) {
            std::memcpy(&cc, record + 28, 4);
        }
        return cc;
    }

    std::vector<int> clients;
};

TEST_F(LibraryQueueTest, FirstCommandIsSentAtOnceAndKeepsTheLockForItsAnswer)
{
    int client;
    UserCommand* request = mount(&client);
    ASSERT_EQ(QueueLibraryCommand(state, *library, request, QueueLength(*request), false), 0);
    // A positive lock is the state of a command on its way; the timer is already running at this
    // point, before the sender has ended.
    EXPECT_GT(library->lock, 0);
    EXPECT_NE(library->timerId, 0u);
    const auto wire = frameReceived();
    // The two bytes of the count, then the 54 bytes that it counts.
    ASSERT_EQ(wire.size(), 2u + 54u);
    EXPECT_EQ(messageId(wire), 1u);
    EXPECT_EQ(request->hid, 1u);
    senderEnds();
    EXPECT_NE(library->lock, 0); // until the answer or the time-out
    // The end of the sender clears senderPid but not the lock: a mount is finished by the
    // library's answer, not by its delivery.
    EXPECT_EQ(library->senderPid, 0);
    EXPECT_NE(library->current, nullptr);
    EXPECT_NE(trace().find("HID(00000001) SENDING command, timer "), std::string::npos) << trace();
}

TEST_F(LibraryQueueTest, CommandBehindTheLockGoesAfterTheFirstEnds)
{
    // A take-offline message is complete once sent, so the end of its sender is enough to free the
    // lock. A mount in this place would keep the second command waiting for an answer.
    UserCommand* first = offline();
    ASSERT_EQ(QueueLibraryCommand(state, *library, first, QueueLength(*first), true), 0);
    int client;
    UserCommand* second = mount(&client);
    ASSERT_EQ(QueueLibraryCommand(state, *library, second, QueueLength(*second), false), 0);
    EXPECT_NE(trace().find("QUEUEING command"), std::string::npos);

    const auto firstWire = frameReceived();
    // Offset 14 holds the message type: 0x32 for the take-offline message, 0x31 for the order
    // below.
    EXPECT_EQ(firstWire.at(2 + 12), 0x32);
    senderEnds(); // complete once sent: the next command goes
    const auto secondWire = frameReceived();
    ASSERT_EQ(secondWire.size(), 2u + 54u);
    EXPECT_EQ(secondWire.at(2 + 12), 0x31);
    EXPECT_EQ(messageId(secondWire), messageId(firstWire) + 1);
    // The first command has left the list with its delivery, while the mount stays listed until it
    // is answered.
    EXPECT_FALSE(IsUserCommandOf(*library, first));
    EXPECT_TRUE(IsUserCommandOf(*library, second));
    senderEnds();
}

TEST_F(LibraryQueueTest, FailedSendAnswers38AndReinitialisesTheLibrary)
{
    // With nothing listening on the port, the sender's connects are refused and the child ends
    // with an error.
    close(listener);
    listener = -1;
    int client;
    UserCommand* request = mount(&client);
    ASSERT_EQ(QueueLibraryCommand(state, *library, request, QueueLength(*request), false), 0);
    senderEnds();
    EXPECT_EQ(answeredCc(client), 38u);
    EXPECT_EQ(library->online, 0);
    // Initialised again: the init request is on its way, the only command.
    ASSERT_NE(library->current, nullptr);
    // The failed mount has been answered and removed, so the queue holds just the init request
    // that was started in its place.
    EXPECT_EQ(library->current->initRequest, 1);
    EXPECT_EQ(library->queue, library->current);
    EXPECT_EQ(library->queue->next, nullptr);
    // The sender of the init request has not been reaped yet, and until then the lock carries its
    // process id.
    EXPECT_EQ(library->lock, library->senderPid);
    const std::string text = trace();
    EXPECT_NE(text.find("SendSocketCMD: max retries on connect call to 6261 socket"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR Sending to lib1: Connection refused"), std::string::npos) << text;
    EXPECT_NE(text.find("Taking Library lib1 offline to host and reinitializing"), std::string::npos) << text;
}

TEST_F(LibraryQueueTest, OfflineLibraryAnswersQueuedCommandsWith46)
{
    // The held lock makes the mount wait in the queue. It has to be queued while the library is
    // still online, as this test is about refusal at release time.
    library->lock = getpid(); // a frame in flight
    int client;
    UserCommand* request = mount(&client);
    ASSERT_EQ(QueueLibraryCommand(state, *library, request, QueueLength(*request), false), 0);
    library->lock = 0;
    library->online = 0;
    // With the lock free the queue is worked off, but the mount needs an online library: it is
    // answered with 46 instead of being sent.
    ReleaseRequests(state, *library);
    EXPECT_EQ(answeredCc(client), 46u);
    EXPECT_EQ(library->queue, nullptr);
    EXPECT_EQ(library->userCommands, nullptr);
    EXPECT_NE(trace().find("Library offline, releasing client command"), std::string::npos);
}

TEST_F(LibraryQueueTest, SilentLibraryGetsOneResendThen48)
{
    int client;
    UserCommand* request = mount(&client);
    ASSERT_EQ(QueueLibraryCommand(state, *library, request, QueueLength(*request), false), 0);
    const auto first = frameReceived();
    senderEnds();

    // Called directly in place of waiting for the timer to run out.
    ResponseTimeout(state, *library);
    const auto resent = frameReceived();
    EXPECT_EQ(resent, first); // the same frame, the same message id
    EXPECT_NE(library->timerId, 0u);
    senderEnds();
    EXPECT_NE(trace().find("HID(00000001) No CMD response received, resending command retry 1"), std::string::npos);

    // The one resend is used up, so this second expiry answers the client with 48 and starts the
    // initialisation again.
    ResponseTimeout(state, *library);
    EXPECT_EQ(answeredCc(client), 48u);
    EXPECT_EQ(library->initialising, 1);
    // The library is initialised again.
    const auto init = frameReceived();
    ASSERT_GT(init.size(), 14u);
    EXPECT_EQ(init[2 + 12], 0x80);
    ASSERT_NE(library->current, nullptr);
    EXPECT_EQ(library->current->initRequest, 1);
    // The line end is part of the search: the earlier line goes on with \", resending command\"
    // and would otherwise match too.
    EXPECT_NE(trace().find("HID(00000001) No CMD response received\n"), std::string::npos) << trace();
    EXPECT_NE(RingFile::joined(state.ring.filePath("qotrd", 1)).find("Dumping log files to "), std::string::npos);
}

TEST_F(LibraryQueueTest, ShortenedResponseLimitTimesTheCommandAndItsResend)
{
    // Set before the command is queued, because the response timer is started during queueing with
    // the limit in force then.
    state.responseSeconds = 3;
    int client;
    UserCommand* request = mount(&client);
    ASSERT_EQ(QueueLibraryCommand(state, *library, request, QueueLength(*request), false), 0);
    ASSERT_NE(state.timers.first(), nullptr);
    EXPECT_EQ(state.timers.first()->reason, TIMER_RESPONSE);
    // At most 3, since some of the time may already have passed.
    EXPECT_LE(state.timers.first()->remaining, 3);
    EXPECT_NE(trace().find(", timeout 3\n"), std::string::npos) << trace();
    frameReceived();
    senderEnds();

    ResponseTimeout(state, *library);
    frameReceived();
    senderEnds();
    ASSERT_NE(state.timers.first(), nullptr);
    // The resend gets the full limit again, not what was left of the first.
    EXPECT_EQ(state.timers.first()->remaining, 3);
    EXPECT_NE(trace().find("HID(00000001) counter 0, retries 1, time 3"), std::string::npos) << trace();
}

TEST_F(LibraryQueueTest, ResponseTimerExpiryReachesTheTimeout)
{
    int client;
    UserCommand* request = mount(&client);
    ASSERT_EQ(QueueLibraryCommand(state, *library, request, QueueLength(*request), false), 0);
    frameReceived();
    senderEnds();
    // The loop hands an expired reason-42 timer to the library's time-out.
    HandleExpiredTimer(state);
    // This is the resend: one expiry through the timer path has the same effect as a direct call
    // of ResponseTimeout.
    frameReceived();
    senderEnds();
    EXPECT_EQ(library->noResponseCount, 1);
}

TEST_F(LibraryQueueTest, UnansweredInitRequestIsSentAgainWithinItsTimeLimit)
{
    ASSERT_EQ(InitLibrary(state, *library), 0);
    const auto first = frameReceived();
    ASSERT_GT(first.size(), 14u);
    EXPECT_EQ(first[2 + 12], 0x80);
    // The init request waits for its answer under the response timer.
    EXPECT_NE(library->timerId, 0u);
    senderEnds();
    EXPECT_NE(trace().find("Initialization request sent to lib1"), std::string::npos);

    ResponseTimeout(state, *library);
    // The resend is the identical frame, as it is for a client's command.
    EXPECT_EQ(frameReceived(), first);
    senderEnds();
    // The HID is 0 because an init request carries message id 0 in its frame.
    EXPECT_NE(trace().find("HID(00000000) No CMD response received, resending command retry 1"), std::string::npos);

    // The second expiry gives the library up and initialises it afresh:
    // the lock is not held for good.
    ResponseTimeout(state, *library);
    // Not a further resend but a new init request, with its own timer, so a library that stays
    // silent is tried again and again.
    const auto again = frameReceived();
    ASSERT_GT(again.size(), 14u);
    EXPECT_EQ(again[2 + 12], 0x80);
    ASSERT_NE(library->current, nullptr);
    EXPECT_EQ(library->current->initRequest, 1);
    EXPECT_NE(library->timerId, 0u);
    EXPECT_NE(trace().find("HID(00000000) No CMD response received\n"), std::string::npos) << trace();
    EXPECT_NE(trace().find("Taking Library lib1 offline to host and reinitializing"), std::string::npos);
}

} // namespace
