/*
 * Drives a Communicator over real TCP connections on loopback and checks the frames it takes in,
 * the answers it sends and the lines it traces. The fixture puts the emulator's listener and an
 * LmTestHost at two loopback addresses sharing one port; tests write raw bytes from the host,
 * fetch frames through receive() and search the trace file to learn what became of bad
 * connections. Port, listen address and host file name are static settings, so SetUp sets them
 * before the listener is made and TearDown resets them. A frame's first two bytes count the bytes
 * after them: a count of 0x12 means 20 bytes in all.
 */
#include "Communicator.h"

#include "FileWait.h"
#include "HostManager.h"
#include "LM6261Message.h"
#include "LmLink.h"
#include "LmTestHost.h"
#include "TempDir.h"
#include "zuldService.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Frame = LmTestHost::Frame;
using namespace std::chrono_literals;

constexpr const char* EMULATOR = "127.0.0.1";
constexpr const char* HOST = "127.0.0.2";

// The emulator side listens on 127.0.0.1 and the test host on 127.0.0.2, both
// at one LM port, as they would on two machines.
class CommunicatorTest : public ::testing::Test {
protected:
    // A port that is free on one address may be taken on the other, so listener and host are made
    // as a pair and up to 20 ports are tried. The trace is started first so that messages from
    // making the listener land in it too.
    void SetUp() override
    {
        Trace::getInstance()->start(dir.file("trace.log").c_str());
        HostManager::setFileName(dir.file("lmclients.txt").c_str());
        Communicator::setListenAddress(EMULATOR);
        for (int attempt = 0; attempt < 20 && host == nullptr; ++attempt) {
            port = LmTestHost::freePort(EMULATOR);
            if (!Communicator::setPort(port) || communicator.createServerSocket("lm") != 1) {
                continue;
            }
            try {
                host = std::make_unique<LmTestHost>(HOST, port);
            } catch (const std::system_error&) {
                // The listener got this port but the host did not. It is closed so that the next
                // round can try another port for both.
                Communicator::closeServerSocket();
            }
        }
        ASSERT_NE(host, nullptr) << "no free LM port on loopback";
    }

    // Also runs after a test that closed the listener itself, so closeServerSocket is then called
    // a second time.
    void TearDown() override
    {
        Communicator::closeServerSocket();
        Communicator::setListenAddress(nullptr);
        Communicator::setPort(Communicator::DEFAULT_PORT);
        HostManager::setFileName(nullptr);
    }

    // The outcome of one receiveRequest call: result is 1 for a frame, 0 when the timeout passed
    // without one and negative for an error of the listener. The frame is empty unless result is
    // 1.
    struct Received {
        int result;
        Frame frame;
        std::string peer;
        int peerPort;
    };

    // The length goes in as the buffer's capacity and comes back as the size of the frame, to
    // which the buffer is then cut. The 0xEE filling makes bytes that the call left unwritten
    // stand out from zeros in a frame. The timeout is in seconds.
    Received receive(int timeout = 20, std::size_t capacity = 4096)
    {
        Frame buffer(capacity, 0xEE);
        std::size_t length = capacity;
        char peer[16] = "";
        int peerPort = -1;
        int r = communicator.receiveRequest(buffer.data(), length, peer, peerPort, timeout);
        buffer.resize(r == 1 ? length : 0);
        return {r, buffer, peer, peerPort};
    }

    // Reads the trace file anew on each call, so a test can take a count before and after an
    // action and compare the two.
    int countTraced(const std::string& text) const
    {
        std::string content = readWholeFile(dir.file("trace.log"));
        int n = 0;
        for (std::size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1)) {
            ++n;
        }
        return n;
    }

    bool traced(const std::string& text) const { return countTraced(text) > 0; }

    // Members are destroyed in reverse order, so the directory outlives the communicator, the link
    // and the host. The link comes after the communicator because it is built from it.
    TempDir dir;
    Communicator communicator;
    LmLink link{communicator};
    int port = -1;
    std::unique_ptr<LmTestHost> host;
};

// Makes a frame of 20 header bytes and the given body, so a body of 36 gives 56 bytes. The body
// runs 3, 10, 17 and so on modulo 256, which lets a lost, repeated or shifted byte show up in a
// comparison.
Frame frameWithBody(std::size_t bodyLength)
{
    Frame body(bodyLength);
    for (std::size_t i = 0; i < bodyLength; ++i) {
        body[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return LmTestHost::frame(0x31, body, 1, 2, 0x01000005);
}

TEST_F(CommunicatorTest, ReceivesOneFrameWithThePeersAddress)
{
    Frame sent = frameWithBody(36);
    ASSERT_TRUE(host->send(EMULATOR, sent));
    Received r = receive();
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.frame, sent);
    EXPECT_EQ(r.peer, HOST);
    // The peer's port is that of its sending socket, not the one at which it listens.
    EXPECT_NE(r.peerPort, port);
    EXPECT_TRUE(traced("receiveRequest:got connection from 127.0.0.2:" + std::to_string(r.peerPort)));
}

TEST_F(CommunicatorTest, NoConnectionWithinTheTimeoutIsZero)
{
    EXPECT_EQ(receive(1).result, 0);
}

TEST_F(CommunicatorTest, FrameArrivingOneByteAtATimeIsAssembled)
{
    Frame sent = frameWithBody(40);
    std::thread writer([&] {
        LmTestHost::Connection c = host->open(EMULATOR);
        int on = 1;
        // Without this the kernel could gather the small writes into larger segments, and the
        // reader would see fewer partial reads.
        setsockopt(c.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        for (std::uint8_t b : sent) {
            c.write(Frame{b});
            // With 60 bytes the whole frame takes at least 120 ms, far below the frame time limit
            // of 5000 ms.
            std::this_thread::sleep_for(2ms);
        }
    });
    Received r = receive();
    writer.join();
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.frame, sent);
}

TEST_F(CommunicatorTest, FrameThatJustFillsTheBufferIsTaken)
{
    // The 20 header bytes and 4076 of body make 4096, exactly the default capacity of receive().
    // One byte more is refused, as the table of bad connections below shows.
    Frame sent = frameWithBody(4096 - 20);
    ASSERT_EQ(sent.size(), 4096u);
    std::thread writer([&] { host->send(EMULATOR, sent); });
    Received r = receive();
    writer.join();
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.frame, sent);
}

// Bad peers are dropped and traced, and the same call goes on to serve the
// next connection.
TEST_F(CommunicatorTest, BadConnectionsAreDroppedAndTheNextIsServed)
{
    // A way for a peer to misbehave and the trace line it must leave. The peer is a plain function
    // pointer, so its lambda can capture nothing and gets the host as an argument.
    struct Case {
        const char* what;
        void (*peer)(LmTestHost& host);
        std::string trace;
    };
    const Case cases[] = {
        {"connect and close", [](LmTestHost& h) { h.open(EMULATOR).close(); },
         "receiveRequest:error while reading reading data:0:connection closed by peer"},
        {"close after half the count", [](LmTestHost& h) { h.send(EMULATOR, Frame{0x00}); },
         "receiveRequest:error while reading reading data:0:connection closed by peer"},
        {"short frame",
         [](LmTestHost& h) {
             // The count 0x12 promises 20 bytes, but the connection ends after 6.
             h.send(EMULATOR, Frame{0x00, 0x12, 0xFE, 1, 2, 3});
         },
         "receiveRequest:error while reading reading data:0:connection closed by peer"},
        {"frame longer than the buffer", [](LmTestHost& h) { h.send(EMULATOR, frameWithBody(4096 - 19)); },
         "receiveRequest:error: got 4097 bytes but bufsize is only 4096 bytes"},
        {"largest count",
         [](LmTestHost& h) {
             // The count 0xFFFF stands for 65535 + 2 = 65537 bytes. Three bytes are sent, so the
             // size has to be judged from the count and not from what arrived.
             h.send(EMULATOR, Frame{0xFF, 0xFF, 0xFE});
         },
         "receiveRequest:error: got 65537 bytes but bufsize is only 4096 bytes"},
        {"reset mid-frame",
         [](LmTestHost& h) {
             LmTestHost::Connection c = h.open(EMULATOR);
             c.write(Frame{0x00, 0x30, 0xFE, 1});
             // Lingering for zero seconds turns the close into a reset, so the reader gets an
             // error (-1) in place of the end of the stream (0).
             linger hard{1, 0};
             setsockopt(c.fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
         },
         "receiveRequest:error while reading reading data:-1:Connection reset by peer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases share one trace text, so the count before the case is needed to see that
        // this case added exactly one line.
        int tracedBefore = countTraced(c.trace);
        Frame good = frameWithBody(10);
        // The bad connection is made first and the good frame follows from the same thread, so one
        // receive() call meets both in that order.
        std::thread peers([&] {
            c.peer(*host);
            host->send(EMULATOR, good);
        });
        Received r = receive();
        peers.join();
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(r.frame, good);
        // Connections are read side by side: the bad one may still be in
        // hand when the good frame is complete.
        EXPECT_EQ(receive(1).result, 0);
        EXPECT_EQ(countTraced(c.trace), tracedBefore + 1);
    }
}

// A peer that stops sending costs the others nothing; it is dropped at the
// frame time limit.
TEST_F(CommunicatorTest, SilentAndStalledPeersDelayNoFrameAndAreDroppedAtTheLimit)
{
    struct Case {
        const char* what;
        Frame sent;
        // Until the count has arrived the reader waits for its 2 bytes; after that the goal is the
        // whole frame. Hence "0 of 2" for the silent peer and "5 of 20" for the one that sent the
        // count 0x12.
        const char* trace;
    } cases[] = {
        {"silent", {}, "sent 0 of 2 bytes within 5000 ms"},
        {"stalled inside the frame", {0x00, 0x12, 0xFE, 0, 0}, "sent 5 of 20 bytes within 5000 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Holds the ten connections open to the end of the case, so that the time limit drops them
        // and not a close by the peer.
        std::vector<LmTestHost::Connection> slow;
        for (int i = 0; i < 10; ++i) {
            slow.push_back(host->open(EMULATOR));
            if (!c.sent.empty()) {
                ASSERT_TRUE(slow.back().write(c.sent));
            }
        }
        Frame good = frameWithBody(4);
        ASSERT_TRUE(host->send(EMULATOR, good));
        const auto start = std::chrono::steady_clock::now();
        Received r = receive();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(r.frame, good);
        // Six seconds reach past the 5000 ms limit, so all ten slow connections expire within this
        // call, and none of them may end it with a frame or an error.
        EXPECT_EQ(receive(6).result, 0);
        EXPECT_EQ(countTraced(c.trace), 10);
    }
}

TEST_F(CommunicatorTest, FramesAreHandedOutOneAtATimeInTheOrderTheyCameWhole)
{
    LmTestHost::Connection first = host->open(EMULATOR);
    const Frame a = frameWithBody(6);
    const Frame b = frameWithBody(8);
    // Three bytes are the count and one byte more, so this frame is started first but stays
    // incomplete while the other arrives whole.
    ASSERT_TRUE(first.write(Frame(a.begin(), a.begin() + 3)));
    ASSERT_TRUE(host->send(EMULATOR, b));
    Received r = receive();
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.frame, b) << "the frame completed first comes first";
    // The rest goes out after a receive() call has already returned, so the part read so far must
    // be kept from one call to the next.
    ASSERT_TRUE(first.write(Frame(a.begin() + 3, a.end())));
    r = receive();
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.frame, a);
}

// A frame that arrived within its limit while an order ran is taken, even
// when the limit has passed by the time it is read.
TEST_F(CommunicatorTest, FrameThatArrivedWhileAnOrderRanIsTaken)
{
    // Opened before the first frame is sent, so this connection is already waiting when receive()
    // runs for that frame.
    LmTestHost::Connection early = host->open(EMULATOR);
    const Frame first = frameWithBody(8);
    ASSERT_TRUE(host->send(EMULATOR, first));
    Received r = receive();
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.frame, first);
    const Frame late = frameWithBody(12);
    ASSERT_TRUE(early.write(late));
    // Half a second past the limit with no receive() running, as when the emulator is busy. The
    // bytes wait in the socket meanwhile, and the next call must read them before it judges the
    // connection's age.
    std::this_thread::sleep_for(std::chrono::milliseconds(Communicator::FRAME_TIMEOUT_MS + 500));
    r = receive(1);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.frame, late);
}

TEST_F(CommunicatorTest, BadConnectionsDoNotExtendTheWait)
{
    host->open(EMULATOR).close();
    // A peer that closes at once counts as neither a frame nor a listener error, so the result is
    // the same 0 as when nobody connects.
    EXPECT_EQ(receive(1).result, 0);
    EXPECT_TRUE(traced("connection closed by peer"));
}

TEST_F(CommunicatorTest, OnlyAnErrorOfTheListenerIsNegative)
{
    Communicator::closeServerSocket();
    EXPECT_LT(receive(1).result, 0);
}

TEST_F(CommunicatorTest, ListenerIsCloseOnExec)
{
    int found = 0;
    for (int fd = 0; fd < 1024; ++fd) {
        struct stat st;
        sockaddr_in a{};
        socklen_t n = sizeof a;
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0 ||
            a.sin_family != AF_INET || ntohs(a.sin_port) != port || a.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
            continue;
        }
        ++found;
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    }
    EXPECT_EQ(found, 1);
}

// A listener that cannot be made leaves the one in use standing.
TEST_F(CommunicatorTest, PortInUseIsABindError)
{
    // The port and listen address are static, so this second object asks for the very address the
    // fixture's listener holds.
    Communicator other;
    EXPECT_EQ(other.createServerSocket("lm"), -EADDRINUSE);
    EXPECT_TRUE(
        traced("createServerSocket:cannot bind socket to port " + std::to_string(port) + ":Address already in use"));
    Frame sent = frameWithBody(2);
    ASSERT_TRUE(host->send(EMULATOR, sent));
    EXPECT_EQ(receive().frame, sent);
}

TEST_F(CommunicatorTest, SetPortRefusesValuesOutsideThePortRange)
{
    for (int bad : {0, -1, 65536}) {
        EXPECT_FALSE(Communicator::setPort(bad));
        // A refused value leaves the port set before it in force.
        EXPECT_EQ(Communicator::getPort(), port);
    }
}

// Answers go to the LM port of the requester's address, whatever port the
// caller names.
TEST_F(CommunicatorTest, ResponseGoesOnANewConnectionToTheLmPort)
{
    Frame answer = frameWithBody(28);
    std::size_t length = answer.size();
    // Port 40000 is where the caller points, yet the host, listening at the fixture's port, gets
    // the frame. The result is the number of bytes sent, here 20 + 28 = 48.
    EXPECT_EQ(communicator.sendResponse(answer.data(), length, HOST, 40000), static_cast<int>(answer.size()));
    EXPECT_EQ(length, answer.size());
    // Asks for two frames although one is due, so that an answer sent twice would be noticed.
    std::vector<Frame> got = host->collect(2, 2s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], answer);
}

TEST_F(CommunicatorTest, FailedSendsAreTracedAndNegative)
{
    struct Case {
        const char* host;
        std::string trace;
    };
    const Case cases[] = {
        {"127.0.0.3", "sendResponse:cannot connect to 127.0.0.3:Connection refused"},
        {"no.such.address", "sendResponse:cannot connect to no.such.address:Invalid argument"},
        {"", "sendResponse:cannot connect to :Invalid argument"},
    };
    Frame answer = frameWithBody(2);
    for (const Case& c : cases) {
        std::size_t length = answer.size();
        EXPECT_EQ(communicator.sendResponse(answer.data(), length, c.host, port), -1) << c.host;
        EXPECT_TRUE(traced(c.trace)) << c.trace;
    }
}

TEST_F(CommunicatorTest, AnswerGoesToTheRequesterAtTheLmPort)
{
    LM6261Message request(frameWithBody(18).data(), 38, HOST, 51234);
    request.setHostLink(&link);
    LM6261Message response;
    request.fillResponseHeader(response);
    response.setType(0x41);
    // The count leaves out its own two bytes, so 46 here makes the 48 bytes that sendAnswer
    // reports.
    response.setNumBytes(46);
    EXPECT_EQ(request.sendAnswer(response), 48);
    std::vector<Frame> got = host->collect(1, 2s);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 48u);
    // Bytes 3 and 4 come from the request. Bytes 16 to 19 hold a new message id, 1 from the fresh
    // host table, and not the request's 0x01000005.
    EXPECT_EQ(Frame(got[0].begin(), got[0].begin() + 20),
              (Frame{0, 46, 0xFE, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x41, 0, 0, 0, 0, 1}));
}

TEST_F(CommunicatorTest, AnswerLongerThanItsBufferIsNotSent)
{
    LM6261Message request(frameWithBody(0).data(), 20, HOST, 1);
    request.setHostLink(&link);
    LM6261Message response;
    // A count of 2047 means 2049 bytes with the two count bytes, and sendAnswer refuses before
    // anything reaches the host.
    response.setNumBytes(2047);
    EXPECT_EQ(request.sendAnswer(response), -1);
    EXPECT_TRUE(host->collect(1, 200ms).empty());
}

TEST_F(CommunicatorTest, RequestWithoutALinkSendsNothing)
{
    LM6261Message request(frameWithBody(0).data(), 20, HOST, 1);
    LM6261Message response;
    request.fillResponseHeader(response);
    response.setType(0x41);
    response.setNumBytes(46);
    // Message ids are drawn through the link, so without one the header keeps 0.
    EXPECT_EQ(response.getMessageId(), 0u);
    EXPECT_EQ(request.sendAnswer(response), -1);
    EXPECT_TRUE(traced(std::string("sendAnswer:response of type 0x41 to ") + HOST + " has no link to its host"));
    EXPECT_TRUE(host->collect(1, 200ms).empty());
}

} // namespace
