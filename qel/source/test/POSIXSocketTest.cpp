/*
 * Checks the agent's sockets on POSIX against real connections on loopback. createSocket tries the
 * resolved address records in turn and returns a connected socket, or null when none can be
 * reached. The tests then drive that socket through expiry, a closed peer, repeated closing and
 * interrupted sends. System errors must come out as WinSock numbers, because those are what
 * decides whether a lost connection is worth a reconnect.
 */
#include "POSIXSocket.h"

#include "AgentLog.h"
#include "BufferedInputStream.h"
#include "CreateSocket.h"
#include "DetailedException.h"
#include "MmServer.h"
#include "PosixAgentFixture.h"
#include "PosixNetwork.h"
#include "TestPlatform.h"
#include "WinsockErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class POSIXSocketTest : public PosixAgentFixture {};

// Resolves to an IPv6 record nobody answers on, then the real ones.
class IPv6FirstNetwork : public PosixNetwork {
public:
    using PosixNetwork::PosixNetwork;
    std::vector<AddressRecord> resolve(const std::string& host, const std::string& port) override
    {
        AddressRecord v6;
        v6.kind = AddressRecord::IPV6;
        v6.family = AF_INET6;
        v6.socketType = SOCK_STREAM;
        v6.protocol = IPPROTO_TCP;
        struct sockaddr_in6 a;
        std::memset(&a, 0, sizeof a);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(std::stoi(port)));
        a.sin6_addr = in6addr_loopback;
        std::memcpy(v6.address, &a, sizeof a);
        v6.addressLength = sizeof a;
        // Family 99 is neither IPv4 nor IPv6 and has to be skipped. It goes first and the IPv6
        // record second, so createSocket must get past both before it reaches a usable one.
        AddressRecord other;
        other.family = 99;
        std::vector<AddressRecord> records = {other, v6};
        for (const AddressRecord& r : PosixNetwork::resolve(host, port)) {
            records.push_back(r);
        }
        return records;
    }
};

TEST_F(POSIXSocketTest, IPv4AfterAFailedIPv6Record)
{
    MmServer server;
    IPv6FirstNetwork both(clock);
    std::unique_ptr<kob::Socket> s = createSocket(both, server.host(), server.port());
    ASSERT_TRUE(s);
    EXPECT_GE(s->getHandle(), 0);
    std::string text = log();
    EXPECT_NE(text.find("Invalid address record found (ai_family:99). Skipping record."), std::string::npos);
    // 10 and 2 are the values of AF_INET6 and AF_INET on Linux.
    EXPECT_NE(text.find("IPv6 address record found: ai_family=10"), std::string::npos);
    EXPECT_NE(text.find("WINSocket::createSocket:ignore exception in socket creation and setup"), std::string::npos);
    EXPECT_NE(text.find("IPv4 address record found: ai_family=2"), std::string::npos);
}

TEST_F(POSIXSocketTest, NobodyListeningGivesNone)
{
    int port;
    {
        // Once this block ends the server is gone, and its port has no listener.
        MmServer gone;
        port = gone.port();
    }
    // An address that can't be connected gives null, while a name that can't be looked up raises,
    // as the next test shows.
    EXPECT_EQ(createSocket(network, "127.0.0.1", port), nullptr);
    EXPECT_NE(log().find("WINSocket::connect:Can not connect on socket: "), std::string::npos);
}

TEST_F(POSIXSocketTest, LookupFailureRaises)
{
    // The ending .invalid is reserved and never resolves.
    EXPECT_THROW(createSocket(network, "no-such-host.invalid", 1), SocketAddressLookupException);
}

TEST_F(POSIXSocketTest, PastExpiryRaisesWithoutWaiting)
{
    MmServer server;
    std::unique_ptr<kob::Socket> s = createSocket(network, server.host(), server.port());
    ASSERT_TRUE(s);
    // An expiry equal to the present second already counts as past. The clock stands still, so the
    // outcome doesn't depend on how fast the test runs.
    s->setExpiry(clock.nowSeconds());
    char c;
    try {
        s->receive(&c, 1);
        FAIL() << "no exception";
    } catch (const TimeoutException& e) {
        EXPECT_STREQ(e.getMessage(), "Command expired");
    }
}

// A server that closes every connection at once: the first receive on it
// raises.
class ClosedPeer : public POSIXSocketTest {
protected:
    // Connecting succeeds and only the receive fails, so the tests start with a socket whose peer
    // is already gone.
    void SetUp() override
    {
        POSIXSocketTest::SetUp();
        MmServer::Options options;
        options.extraArgs = {"--refuse"};
        server = std::make_unique<MmServer>(options);
        s = createSocket(network, server->host(), server->port());
        ASSERT_TRUE(s);
        char c;
        EXPECT_THROW(s->receive(&c, 1), SocketException);
    }
    std::unique_ptr<MmServer> server;
    // Declared after the server, so the socket is destroyed first.
    std::unique_ptr<kob::Socket> s;
};

TEST_F(ClosedPeer, ReceiveRaisesSocketException)
{
    EXPECT_NE(log().find("WINSocket::receive:Throw exception. Returned value:"), std::string::npos);
}

TEST_F(ClosedPeer, SendAfterResetCarriesTheWinsockNumber)
{
    std::string block(65536, 'x');
    try {
        // A send only hands data to the kernel, so the first ones may succeed although the peer
        // has closed. The error shows on a later send; 100 blocks of 64 KB leave plenty of room
        // for it.
        for (int i = 0; i < 100; ++i) {
            s->send(block.data(), block.size());
        }
        FAIL() << "sends to a closed peer went on";
    } catch (const SocketException& e) {
        // Depending on timing the system reports EPIPE or ECONNRESET. Both map to 10054, so the
        // check holds either way.
        EXPECT_TRUE(WinsockErrors::isReconnectable(e.getErrorNumber())) << e.getErrorNumber();
    }
}

TEST_F(POSIXSocketTest, StreamsAreKeptAndClosedWithTheSocket)
{
    MmServer server;
    std::unique_ptr<kob::Socket> s = createSocket(network, server.host(), server.port());
    ASSERT_TRUE(s);
    BufferedInputStream* b = s->getBufferedInputStream();
    // The socket makes the stream once and owns it, so callers get the same pointer again and must
    // not delete it.
    EXPECT_EQ(b, s->getBufferedInputStream());
    EXPECT_TRUE(s->close());
    // The second close has nothing left to do and says so with false.
    EXPECT_FALSE(s->close());
    EXPECT_EQ(s->connect("127.0.0.1", server.port()), -1);
    EXPECT_EQ(errno, EAFNOSUPPORT);
}

struct ErrnoCase {
    int error;
    int winsock;
};

TEST(POSIXSocket, ErrnoValuesAsWinsockNumbers)
{
    // EPIPE has no WinSock number of its own and shares 10054 with ECONNRESET. No error stays 0.
    const ErrnoCase cases[] = {
        {ENETDOWN, 10050}, {ENETRESET, 10052}, {ECONNABORTED, 10053}, {ECONNRESET, 10054},   {EPIPE, 10054},
        {ENOTCONN, 10057}, {ESHUTDOWN, 10058}, {EHOSTUNREACH, 10065}, {ECONNREFUSED, 10061}, {0, 0},
    };
    for (const ErrnoCase& c : cases) {
        EXPECT_EQ(POSIXSocket::winsockError(c.error), c.winsock) << c.error;
    }
    // A refused connection and an error outside the table are both no reason to reconnect.
    EXPECT_FALSE(WinsockErrors::isReconnectable(POSIXSocket::winsockError(ECONNREFUSED)));
    EXPECT_FALSE(WinsockErrors::isReconnectable(POSIXSocket::winsockError(EACCES)));
}

} // namespace

namespace {

TEST(PosixNetwork, AddressLookup)
{
    FakeClock clock;
    PosixNetwork network(clock);
    EXPECT_EQ(network.addressLookup("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(network.addressLookup("localhost"), "127.0.0.1");
    // A failed lookup gives the name back unchanged, where createSocket raises for the same host.
    EXPECT_EQ(network.addressLookup("no-such-host.invalid"), "no-such-host.invalid");
}

} // namespace

namespace {

// The handler is empty but needed: by default SIGALRM ends the process, and an ignored signal
// would not interrupt the send.
void onAlarm(int)
{
}

// Interrupting a blocking send with a signal makes the system send return
// short; the socket must go on until every byte is out.
TEST(POSIXSocketSend, ShortSendsAreContinued)
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    struct sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 from the memset, so the system picks a free one. getsockname then writes
    // it into the same structure, where the connect below finds it.
    ASSERT_EQ(::bind(listener, reinterpret_cast<struct sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof a;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<struct sockaddr*>(&a), &length), 0);

    // 16777216 bytes, more than the socket buffers usually hold, so that the send blocks and an
    // alarm can hit it halfway.
    const std::size_t total = 16 << 20;
    std::size_t received = 0;
    std::thread reader([&] {
        // The alarms are meant for the sender: a reader cut short would end
        // the connection early.
        sigset_t alarms;
        sigemptyset(&alarms);
        sigaddset(&alarms, SIGALRM);
        // The mask belongs to this thread alone. The timer's signal goes to the process as a
        // whole, so with the reader blocked it lands in the sending thread.
        pthread_sigmask(SIG_BLOCK, &alarms, nullptr);
        int peer = ::accept(listener, nullptr, nullptr);
        char buffer[4096];
        // The loop ends when the sender closes its socket and recv returns 0.
        for (ssize_t n; (n = ::recv(peer, buffer, sizeof buffer, 0)) > 0;) {
            received += static_cast<std::size_t>(n);
        }
        ::close(peer);
    });

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onAlarm; // no SA_RESTART: the send is cut short
    struct sigaction previous;
    sigaction(SIGALRM, &action, &previous);
    // The first alarm after 500 microseconds and then one every 500, so that a long send is hit
    // many times.
    struct itimerval every = {{0, 500}, {0, 500}};
    setitimer(ITIMER_REAL, &every, nullptr);

    FakeClock clock;
    PosixNetwork network(clock);
    std::unique_ptr<kob::Socket> s = createSocket(network, "127.0.0.1", ntohs(a.sin_port));
    ASSERT_TRUE(s);
    std::string data(total, 'd');
    int sent = s->send(data.data(), data.size());

    struct itimerval off = {{0, 0}, {0, 0}};
    // The timer stops before the old handler returns, since a late alarm under the default action
    // would end the process.
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    // Closing must come before the join: the reader waits for the end of the connection, so the
    // join would otherwise never return.
    s->close();
    reader.join();
    ::close(listener);
    EXPECT_EQ(sent, static_cast<int>(total));
    // The reader has been joined, so its counter can be read without a lock. Comparing it as well
    // as the return value shows that the bytes arrived and were not merely counted as sent.
    EXPECT_EQ(received, total);
}

} // namespace
