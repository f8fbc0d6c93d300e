/*
 * Runs the receive loop on the test's own thread against a real listening socket on the loopback
 * address. Connections are queued in the backlog before the loop starts, or come from a second
 * thread, and requests built by the factory leave their traces in a global list. The loop returns,
 * with a negative value, once the listening socket fails, so every test has to close that socket
 * from inside a request, an idle check or a walk. Listener, address and port are static in
 * Communicator, which is why the fixture sets them up and puts them back around each test.
 */
#include "ReceiveLoop.h"

#include "Communicator.h"
#include "LM6261Message.h"
#include "LM6261MessageFactory.h"
#include "LmTestHost.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The link is kept only to be compared with null, never used, so it does not matter whether it
// still exists after the loop has returned.
struct Executed {
    std::string host;
    std::uint32_t messageId;
    HostLink* link;
};

// Global because the factory creates the requests and a test has no way to hand them an object of
// its own. It is filled on the thread that runs the loop and read after the loop has returned, so
// it needs no lock; TearDown empties it.
std::vector<Executed> executed;

class CountingRequest : public LM6261Message {
public:
    using LM6261Message::LM6261Message;
    int execute() override
    {
        executed.push_back({getIPHost(), getMessageId(), getHostLink()});
        return 0;
    }
};

// A request whose handling breaks the listening socket, as a failure of
// the listener itself would.
class ClosingRequest : public LM6261Message {
public:
    using LM6261Message::LM6261Message;
    int execute() override
    {
        // The request itself succeeds; the loop ends only when it next turns to the listener and
        // finds it gone.
        Communicator::closeServerSocket();
        return 0;
    }
};

// Any other type is unknown to this factory, which is what the frame of type 0x7F relies on.
const LM6261MessageFactory factory({{0x01, "counting", LM6261MessageFactory::create<CountingRequest>},
                                    {0x02, "closing", LM6261MessageFactory::create<ClosingRequest>}});

int freeLoopbackPort()
{
    const int port = LmTestHost::freePort("127.0.0.1");
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_GT(port, 0);
    return port;
}

// Connects to the emulator's port and sends bytes; the connection then
// waits in the listener's backlog until the loop accepts it.
void sendToLoop(const std::vector<byte>& bytes)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(Communicator::getPort()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    if (!bytes.empty()) {
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Closing right after the write loses nothing: the loop still reads the bytes already sent and
    // then meets the end of the connection.
    close(fd);
}

std::vector<byte> frame(byte type, std::uint32_t messageId)
{
    std::vector<byte> f(LmFrame::BODY, 0);
    // The length field does not count its own bytes, so a frame of LmFrame::BODY bytes announces
    // that many less NUM_BYTES_SIZE.
    LmFrame::writeBigEndian(f.data(), LmFrame::NUM_BYTES_SIZE, LmFrame::BODY - LmFrame::NUM_BYTES_SIZE);
    f[LmFrame::HEADER] = LmFrame::HEADER_BYTE;
    f[LmFrame::TYPE] = type;
    LmFrame::writeBigEndian(f.data() + LmFrame::MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE, messageId);
    return f;
}

class ReceiveLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Communicator::setListenAddress("127.0.0.1");
        // Address and port must be in place before createServerSocket, which returns 1 on success.
        // Without a listener the loop tests would be pointless, hence the assertions.
        ASSERT_TRUE(Communicator::setPort(freeLoopbackPort()));
        ASSERT_EQ(communicator.createServerSocket(nullptr), 1);
    }
    void TearDown() override
    {
        Communicator::closeServerSocket();
        Communicator::setListenAddress(nullptr);
        Communicator::setPort(Communicator::DEFAULT_PORT);
        executed.clear();
    }

    Communicator communicator;
};

TEST_F(ReceiveLoopTest, BadConnectionsAndUnknownTypesDoNotEndTheLoop)
{
    // No more connections than the listener's backlog holds.
    sendToLoop({0x00});
    // Placed between two bad connections: the cut-off one before it must not stop the loop from
    // running this request.
    sendToLoop(frame(0x01, 0x11));
    // Announces more than the receive buffer holds.
    sendToLoop({0xFF, 0xFF, 0xFE});
    sendToLoop(frame(0x7F, 0x12));
    // Comes last because it ends the loop. That it is reached at all shows that the oversized
    // length and the unknown type were survived.
    sendToLoop(frame(0x02, 0x13));
    int idle = 0;

    EXPECT_LT(runReceiveLoop(
                  communicator, factory, [&idle](HostLink&) { ++idle; }, 30),
              0);
    // The loop lends its link to every request it runs.
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_NE(executed[0].link, nullptr);

    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].host, "127.0.0.1");
    EXPECT_EQ(executed[0].messageId, 0x11u);
    // The period is 30 and all connections are already waiting, so the loop must work through them
    // without a single idle check.
    EXPECT_EQ(idle, 0);
}

TEST_F(ReceiveLoopTest, IdlePeriodRunsTheIdleCheck)
{
    int idle = 0;
    std::vector<HostLink*> links;
    EXPECT_LT(runReceiveLoop(
                  communicator, factory,
                  [&idle, &links](HostLink& link) {
                      links.push_back(&link);
                      ++idle;
                      // The first check leaves the socket open, which proves that the loop goes on
                      // waiting after an idle period; the second one ends it.
                      if (idle == 2) {
                          Communicator::closeServerSocket();
                      }
                  },
                  1),
              0);
    EXPECT_EQ(idle, 2);
    // One link, the loop's own, serves every idle check.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], links[1]);
    EXPECT_TRUE(executed.empty());
}

} // namespace

namespace {

TEST_F(ReceiveLoopTest, ReadableAnswerDescriptorIsWalkedAtOnce)
{
    int answers[2];
    ASSERT_EQ(pipe(answers), 0);
    // Written before the loop starts, so the descriptor is readable from its first wait on.
    ASSERT_EQ(write(answers[1], "x", 1), 1);
    int walks = 0;
    char got = 0;
    const WaitListWalk waitList{[&](HostLink&) {
                                    ++walks;
                                    // The walk has to take the byte out, as the pipe would
                                    // otherwise stay readable and call for another walk.
                                    EXPECT_EQ(read(answers[0], &got, 1), 1);
                                    Communicator::closeServerSocket();
                                },
                                [&] { return answers[0]; },
                                {}};
    const auto before = std::chrono::steady_clock::now();
    EXPECT_LT(runReceiveLoop(communicator, factory, waitList, 60), 0);
    // Not the idle period: the descriptor brought the walk.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_EQ(walks, 1);
    EXPECT_EQ(got, 'x');
    close(answers[0]);
    close(answers[1]);
}

TEST_F(ReceiveLoopTest, DueWalkRunsBeforeTheNextWait)
{
    bool due = true;
    int walks = 0;
    const WaitListWalk waitList{[&](HostLink&) {
                                    ++walks;
                                    // A walk that left this true would remain due. The descriptor
                                    // function returns -1, so there is no descriptor to watch and
                                    // only this flag can bring the walk before the period of 60 is
                                    // over.
                                    due = false;
                                    Communicator::closeServerSocket();
                                },
                                [] { return -1; }, [&] { return due; }};
    const auto before = std::chrono::steady_clock::now();
    EXPECT_LT(runReceiveLoop(communicator, factory, waitList, 60), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_EQ(walks, 1);
}

TEST_F(ReceiveLoopTest, FramesComingMoreOftenThanThePeriodStillGetWalksBetweenThem)
{
    // Atomic because the loop's thread counts while the host thread reads the value to decide when
    // to stop.
    std::atomic<int> walks{0};
    std::thread host([&walks] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (walks < 2 && std::chrono::steady_clock::now() < end) {
            sendToLoop(frame(0x01, 0x21));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // Sent even when the ten seconds ran out without two walks, so a loop that never walks
        // fails the check below instead of hanging the test.
        sendToLoop(frame(0x02, 0x22));
    });
    EXPECT_LT(runReceiveLoop(
                  communicator, factory, [&walks](HostLink&) { ++walks; }, 1),
              0);
    host.join();
    EXPECT_GE(walks, 2);
    // Frames every 200 ms: the loop was never idle for its period.
    EXPECT_GE(executed.size(), 8u);
}

} // namespace
