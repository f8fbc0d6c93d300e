/*
 * Opens real TCP connections over loopback and checks what the socket and its two streams return
 * on exchange, failure, close and interruption. A typical test starts a listener, connects the
 * socket under test and then accepts the other end, all in one thread, because the kernel
 * completes the handshake before accept is called. The interruption tests add a helper thread that
 * waits until the test thread sleeps in its blocking call and then sends it SIGUSR1. For that, the
 * handler must be installed, the counter zeroed and the test thread's ids taken before the helper
 * starts.
 */
#include "LINUXSocket.h"
#include "BufferedInputStream.h"
#include "InputStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A loopback listener on a port the system picks.
class Listener {
public:
    // The port stays 0 in the zeroed address, so bind lets the kernel choose a free one and
    // getsockname reads it back. A failing step is recorded but does not stop construction.
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
        EXPECT_EQ(listen(fd, 4), 0) << std::strerror(errno);
        socklen_t len = sizeof a;
        EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Blocks until a connection is queued; the caller owns the returned descriptor, or gets -1 on
    // failure.
    int accept() { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }

    int fd;
    int port;
};

// The accepted end of a connection, closed when the test is done with it.
struct Peer {
    // Takes ownership of the descriptor. A failed accept may be passed in too, since the
    // destructor leaves negative values alone.
    explicit Peer(int fd) : fd(fd) {}
    ~Peer()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    int fd;
};

// Written by the handler on the signalled thread and read from other threads, hence atomic. Tests
// set it back to 0 before they count.
std::atomic<int> signalsHandled{0};

void countSignal(int)
{
    signalsHandled.fetch_add(1);
}

// SIGUSR1 with a handler installed without SA_RESTART, so that a blocked
// system call of the signalled thread fails with EINTR or returns short.
class InterruptingSignal {
public:
    // A signal action belongs to the whole process, so the previous one is kept for the destructor
    // to restore. The object has to outlive any thread that still sends SIGUSR1, whose default
    // action ends the process.
    InterruptingSignal()
    {
        struct sigaction sa {};
        sa.sa_handler = countSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(SIGUSR1, &sa, &previous);
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &previous, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

private:
    struct sigaction previous {};
};

// The kernel's thread id, which names the directory under /proc/self/task; a pthread_t cannot be
// used for that.
pid_t currentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Waits until the thread sleeps in the kernel; the tests call it only where
// the thread's next sleep is the blocking socket call under test.
void waitUntilSleeping(pid_t tid)
{
    std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    for (;;) {
        std::ifstream in(path);
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The state letter follows the thread name, which stands in parentheses and may itself
        // contain ") ". Searching from the back copes with that: in "12 (a) b) S 1" the last match
        // is the one before S. An unreadable file gives an empty string and another round, so the
        // thread must stay alive until it sleeps.
        size_t end = stat.rfind(") ");
        if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S') {
            return;
        }
        sched_yield();
    }
}

std::string receiveAll(int fd)
{
    std::string out;
    char buf[4096];
    ssize_t n;
    // Ends on 0, when the other side has closed, and on -1. With the connection still open it
    // blocks, so callers close the sending end first.
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) {
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

void sendAll(int fd, const std::string& text)
{
    // One send has to take the whole text, which suits the few bytes the tests pass. A failure
    // leaves only this helper, not the calling test.
    ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

int intOption(int fd, int level, int name)
{
    int value = -1;
    socklen_t len = sizeof value;
    EXPECT_EQ(getsockopt(fd, level, name, &value, &len), 0) << std::strerror(errno);
    return value;
}

TEST(LINUXSocketTest, NewSocketHasATunedCloseOnExecDescriptor)
{
    // Nothing is connected here, so the options must already be set when the socket is created.
    std::unique_ptr<Socket> s(Socket::createSocket());
    int fd = s->getHandle();
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_NE(intOption(fd, SOL_SOCKET, SO_KEEPALIVE), 0);
    EXPECT_NE(intOption(fd, IPPROTO_TCP, TCP_NODELAY), 0);
}

TEST(LINUXSocketTest, ExchangesTextWithAPeer)
{
    // The numeric address needs no name lookup, while "localhost" takes the connection through
    // one.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        Listener listener;
        LINUXSocket s;
        ASSERT_EQ(s.connect(host, listener.port), 0) << host << ": " << std::strerror(errno);
        Peer peer(listener.accept());
        ASSERT_GE(peer.fd, 0);

        EXPECT_EQ(s.send("hello;\n", 7), 7);
        sendAll(peer.fd, "world");
        char buf[16];
        // Asks for 16 bytes and gets 5: receive returns what has arrived instead of waiting for a
        // full buffer.
        ASSERT_EQ(s.receive(buf, sizeof buf), 5);
        EXPECT_EQ(std::string(buf, 5), "world");

        // Must come before receiveAll, which reads until the end of the stream.
        EXPECT_TRUE(s.close());
        EXPECT_EQ(receiveAll(peer.fd), "hello;\n");
    }
}

TEST(LINUXSocketTest, ConnectFailuresGiveMinusOneAndTheirErrno)
{
    int closedPort;
    {
        // Leaving the block closes the listener, so its port number is known but nobody listens
        // there and the connection is refused.
        Listener gone;
        closedPort = gone.port;
    }
    struct Case {
        const char* host;
        int port;
        int error;
    };
    // Ports -1 and 65536 lie just outside the 16-bit range 0 to 65535. An empty and a null host
    // both count as a host that was not found.
    for (const Case& c : std::vector<Case>{{"", 6740, LINUXSocket::HOST_NOT_FOUND_ERRNO},
                                           {nullptr, 6740, LINUXSocket::HOST_NOT_FOUND_ERRNO},
                                           {"127.0.0.1", -1, EINVAL},
                                           {"127.0.0.1", 65536, EINVAL},
                                           {"127.0.0.1", closedPort, ECONNREFUSED}}) {
        LINUXSocket s;
        // Cleared so that an errno left by the previous case cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(s.connect(c.host, c.port), -1) << (c.host ? c.host : "(null)") << ":" << c.port;
        EXPECT_EQ(errno, c.error) << (c.host ? c.host : "(null)") << ":" << c.port;
    }
    EXPECT_EQ(LINUXSocket::HOST_NOT_FOUND_ERRNO, 2);
}

TEST(LINUXSocketTest, WithoutDescriptorEveryCallAnswersZero)
{
    Listener listener;
    LINUXSocket s(-1);
    char buf[4];
    EXPECT_EQ(s.getHandle(), LINUXSocket::NO_DESCRIPTOR);
    // The listener is live, so the 0 comes from the missing descriptor and does not mean that a
    // connection was made.
    EXPECT_EQ(s.connect("127.0.0.1", listener.port), 0);
    EXPECT_EQ(s.send("x", 1), 0);
    EXPECT_EQ(s.receive(buf, sizeof buf), 0);
    EXPECT_FALSE(s.close());
}

TEST(LINUXSocketTest, CloseTwiceClosesOnce)
{
    Listener listener;
    LINUXSocket s;
    ASSERT_EQ(s.connect("127.0.0.1", listener.port), 0);
    EXPECT_TRUE(s.close());
    // Close also forgets the descriptor number. The second close therefore returns false and
    // cannot hit a descriptor the kernel has since reused.
    EXPECT_EQ(s.getHandle(), LINUXSocket::NO_DESCRIPTOR);
    EXPECT_FALSE(s.close());
    EXPECT_EQ(s.send("x", 1), 0);
}

TEST(LINUXSocketTest, DeletingTheSocketClosesTheConnection)
{
    Listener listener;
    Socket* s = Socket::createSocket();
    ASSERT_EQ(s->connect("127.0.0.1", listener.port), 0);
    Peer peer(listener.accept());
    ASSERT_EQ(s->send("bye", 3), 3);
    // Deletes through the base class pointer. If the destructor left the connection open,
    // receiveAll below would wait forever.
    delete s;
    EXPECT_EQ(receiveAll(peer.fd), "bye");
}

// Descriptor 0 used to stand for "closed": a socket that got descriptor 0
// (standard input closed) could neither connect, send nor be closed.
TEST(LINUXSocketTest, DescriptorZeroIsAUsableSocket)
{
    Listener listener;
    // The child inherits the listener and connects to it. The connection stays queued after the
    // child has ended, so the parent can accept it afterwards.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(0);
        int code = 0;
        {
            // The kernel hands out the lowest free descriptor, which is 0 once standard input is
            // closed.
            LINUXSocket s;
            if (s.getHandle() != 0) {
                code = 10;
            } else if (s.connect("127.0.0.1", listener.port) != 0) {
                code = 11;
            } else if (s.send("zero", 4) != 4) {
                code = 12;
            } else if (!s.close()) {
                code = 13;
            } else if (fcntl(0, F_GETFD) != -1) {
                code = 14;
            }
        }
        // Ends the child without running the test framework's exit code or flushing output buffers
        // copied from the parent. The inner block has already destroyed the socket.
        _exit(code);
    }
    int status = 0;
    // The child's result is checked before accept, which would block if the child had never
    // connected.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "10 no descriptor 0, 11 connect, 12 send, 13 close, 14 left open";
    Peer peer(listener.accept());
    EXPECT_EQ(receiveAll(peer.fd), "zero");
}

// A send interrupted after part of the text went out used to report that
// part as the whole; the rest was never sent.
TEST(LINUXSocketTest, SendDeliversTheWholeTextThroughInterruptions)
{
    InterruptingSignal signal;
    Listener listener;
    LINUXSocket s;
    // Both buffers are kept far below the 4 MiB text, so send has to block many times while the
    // reader drains it.
    int small = 16 * 1024;
    ASSERT_EQ(setsockopt(s.getHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    ASSERT_EQ(s.connect("127.0.0.1", listener.port), 0);
    Peer peer(listener.accept());
    ASSERT_GE(peer.fd, 0);
    ASSERT_EQ(setsockopt(peer.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);

    std::string text(4 * 1024 * 1024, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // The first term repeats every 256 bytes; the second adds 1 for each 4099 bytes, so a lost
        // or doubled block shows. Bytes 4096 and 8192 would both be 0 without it, but become 0 and
        // 1.
        text[i] = static_cast<char>(i * 7 + i / 4099);
    }

    signalsHandled = 0;
    // Both ids are taken here because inside the lambda they would name the reader thread.
    pthread_t sender = pthread_self();
    pid_t senderTid = currentThreadId();
    std::string received;
    std::thread reader([&] {
        std::vector<char> buf(64 * 1024);
        for (;;) {
            // Each round interrupts the sender while it sleeps and only then takes a chunk, which
            // makes room for send to go on.
            waitUntilSleeping(senderTid);
            pthread_kill(sender, SIGUSR1);
            ssize_t n = ::recv(peer.fd, buf.data(), buf.size(), 0);
            if (n <= 0) {
                break;
            }
            received.append(buf.data(), static_cast<size_t>(n));
            if (received.size() == text.size()) {
                break;
            }
        }
    });
    int result = s.send(text.data(), text.size());
    // Saved at once, since close and join may change errno before the message is built.
    int sendErrno = errno;
    // Must precede the join: after a short send the reader still waits for bytes, and only the end
    // of the stream lets it leave its loop.
    s.close();
    reader.join();

    EXPECT_EQ(result, static_cast<int>(text.size())) << std::strerror(sendErrno);
    // Without a handled signal the test would pass without having interrupted anything.
    EXPECT_GT(signalsHandled.load(), 0);
    // Compared as a bool so that a failure prints two sizes and not megabytes of text.
    EXPECT_TRUE(received == text) << "received " << received.size() << " of " << text.size() << " bytes";
}

// An interrupted receive used to come back as a failure, which the streams
// report as the peer having closed.
TEST(LINUXSocketTest, ReceiveResumesAfterAnInterruption)
{
    InterruptingSignal signal;
    Listener listener;
    LINUXSocket s;
    ASSERT_EQ(s.connect("127.0.0.1", listener.port), 0);
    Peer peer(listener.accept());
    ASSERT_GE(peer.fd, 0);

    signalsHandled = 0;
    pthread_t receiver = pthread_self();
    pid_t receiverTid = currentThreadId();
    std::thread writer([&] {
        waitUntilSleeping(receiverTid);
        pthread_kill(receiver, SIGUSR1);
        // The byte is held back until the handler has run. Sent earlier, it could complete the
        // receive before the interruption took place.
        while (signalsHandled.load() == 0) {
            sched_yield();
        }
        ::send(peer.fd, "x", 1, MSG_NOSIGNAL);
    });
    char buf[8];
    int n = s.receive(buf, sizeof buf);
    writer.join();

    ASSERT_EQ(n, 1) << std::strerror(errno);
    EXPECT_EQ(buf[0], 'x');
}

TEST(LINUXSocketTest, SendToAPeerThatHasGoneFailsWithoutASignal)
{
    Listener listener;
    LINUXSocket s;
    ASSERT_EQ(s.connect("127.0.0.1", listener.port), 0);
    ::close(listener.accept());

    int result = 0;
    // The first sends may succeed, because the kernel accepts bytes until it learns that the peer
    // is gone; hence the repeated tries. A SIGPIPE would end the whole test process.
    for (int i = 0; i < 1000 && result >= 0; ++i) {
        result = s.send("x", 1);
    }
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << std::strerror(errno);
}

TEST(LINUXSocketTest, PeerCloseEndsEveryReader)
{
    Listener listener;
    LINUXSocket s;
    ASSERT_EQ(s.connect("127.0.0.1", listener.port), 0);
    ::close(listener.accept());

    char buf[8];
    // End of stream is 0 for calls that fill a buffer, but -1 for single-byte reads, where 0 is a
    // valid byte.
    EXPECT_EQ(s.receive(buf, sizeof buf), 0);
    EXPECT_EQ(s.getInputStream()->read(), -1);
    EXPECT_EQ(s.getInputStream()->read(buf, sizeof buf), 0);
    EXPECT_EQ(s.getBufferedInputStream()->read(), -1);
    EXPECT_EQ(s.getBufferedInputStream()->read(buf, sizeof buf), 0u);
}

TEST(LINUXSocketTest, StreamsReadByteFFAs255)
{
    Listener listener;
    LINUXSocket s;
    ASSERT_EQ(s.connect("127.0.0.1", listener.port), 0);
    Peer peer(listener.accept());
    sendAll(peer.fd, "\xff");
    // As a signed char this byte would be -1, the same as the end of the stream, so read has to
    // widen it as unsigned.
    EXPECT_EQ(s.getInputStream()->read(), 255);
    // The raw stream cannot take a byte back, whereas the buffered one below returns the same byte
    // again.
    EXPECT_FALSE(s.getInputStream()->unread());
    sendAll(peer.fd, "\xff;");
    BufferedInputStream* in = s.getBufferedInputStream();
    EXPECT_EQ(in->read(), 255);
    EXPECT_TRUE(in->unread());
    EXPECT_EQ(in->read(), 255);
}

TEST(LINUXSocketTest, StreamsAreMadeOnceAndStackedOnEachOther)
{
    Listener listener;
    LINUXSocket s;
    ASSERT_EQ(s.connect("127.0.0.1", listener.port), 0);
    Peer peer(listener.accept());
    InputStream* raw = s.getInputStream();
    BufferedInputStream* buffered = s.getBufferedInputStream();
    EXPECT_EQ(s.getInputStream(), raw);
    EXPECT_EQ(s.getBufferedInputStream(), buffered);

    sendAll(peer.fd, "ab");
    // The raw stream takes one byte and leaves the next in the socket, where the buffered stream
    // finds it.
    EXPECT_EQ(raw->read(), 'a');
    EXPECT_EQ(buffered->read(), 'b') << "the buffered stream reads through the socket's raw stream";
}

} // namespace
