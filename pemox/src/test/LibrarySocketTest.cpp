// Whole reads and writes, and the sender's connection over the library's
// addresses: rotation, passes and the frame on the wire.
#include "LibrarySocket.h"

#include "RingFile.h"
#include "TempDir.h"

#include "LmTestHost.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs SendSocketCMD in the test's own process over loopback addresses. address() fills the
// library's address table, listenOn() opens one of the addresses, and received() collects what
// arrived there. Addresses without a listener refuse the connect, which drives the rotation.
class LibrarySocketTest : public ::testing::Test {
protected:
    LibrarySocketTest()
    {
        // Parents come before children, because mkdir creates one level only; the trace files are
        // read back from below these folders.
        for (const char* folder : {"/etc", "/var", "/var/log"}) {
            mkdir((dir.path() + folder).c_str(), 0755);
        }
        std::strcpy(library.name, "lib1");
        // One port serves for all addresses, so a test chooses by IP alone which address answers.
        port = LmTestHost::freePort("127.0.0.1");
        library.port = static_cast<std::uint16_t>(port);
    }

    ~LibrarySocketTest() override
    {
        if (listener >= 0) {
            close(listener);
        }
    }

    // Fill the slots in ascending order from 0: the count is set to slot + 1, so a lower slot
    // filled later would cut off the ones above it.
    void address(int slot, const char* ip)
    {
        library.addresses[slot].sin_family = AF_INET;
        library.addresses[slot].sin_port = htons(library.port);
        inet_pton(AF_INET, ip, &library.addresses[slot].sin_addr);
        library.addressCount = static_cast<std::uint8_t>(slot + 1);
    }

    // The backlog lets the kernel complete a connect before accept is called. That is why a test
    // can send first and call received() afterwards in the same thread.
    void listenOn(const char* ip)
    {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(library.port);
        inet_pton(AF_INET, ip, &a.sin_addr);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(listen(listener, 4), 0);
    }

    // Returns nothing if no connection comes within 5 seconds. Otherwise it reads to end of file,
    // so it returns only after the sender has closed its socket.
    std::vector<std::uint8_t> received()
    {
        pollfd ready{listener, POLLIN, 0};
        if (poll(&ready, 1, 5000) != 1) {
            return {};
        }
        const int fd = accept(listener, nullptr, nullptr);
        std::vector<std::uint8_t> bytes;
        std::uint8_t buffer[256];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        close(fd);
        return bytes;
    }

    std::string trace() const { return RingFile::joined(state.ring.filePath("lib1", 1)); }

    // Declared before state, which is built from its path.
    TempDir dir;
    DaemonState state{DaemonOptions{}, DaemonPaths::under(dir.path())};
    Library library{};
    int port = -1;
    int listener = -1;
};

TEST_F(LibrarySocketTest, ConnectsOnTheThirdAddressAndWritesTheFrame)
{
    ASSERT_GT(port, 0);
    // Nothing listens on the first two addresses, so they are refused and the third, slot 2, takes
    // the frame.
    address(0, "127.0.0.2");
    address(1, "127.0.0.3");
    address(2, "127.0.0.1");
    listenOn("127.0.0.1");
    const std::uint8_t data[] = {0xFE, 0x01, 0x02};
    EXPECT_EQ(SendSocketCMD(state, library, data, sizeof data, false, 0x42), 0);
    // The count 00 03 is put in front on the wire; the caller passes the frame without it.
    EXPECT_EQ(received(), (std::vector<std::uint8_t>{0x00, 0x03, 0xFE, 0x01, 0x02}));
    // The address that worked stays the current one.
    EXPECT_EQ(library.currentAddress, 2);
    const std::string text = trace();
    EXPECT_NE(text.find("HID(00000042) SendSocketCMD: connecting to library at 127.0.0.2 port " + std::to_string(port)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("HID(00000042) SendSocketCMD: error on connect call: Connection refused"), std::string::npos);
    EXPECT_NE(text.find("HID(00000042) SendSocketCMD: retrying connect on alternate address"), std::string::npos);
}

TEST_F(LibrarySocketTest, AllAddressesRefuseAfterThreePasses)
{
    address(0, "127.0.0.2");
    address(1, "127.0.0.3");
    const std::uint8_t data[] = {0xFE};
    // The result is the errno of the last connect.
    EXPECT_EQ(SendSocketCMD(state, library, data, sizeof data, false, 0x42), ECONNREFUSED);
    const std::string text = trace();
    // The number 6261 is fixed text in these lines; the port in use here is the free one picked by
    // the constructor.
    EXPECT_NE(text.find("SendSocketCMD: retrying error on connect call to 6261 socket"), std::string::npos) << text;
    EXPECT_NE(text.find("SendSocketCMD: max retries on connect call to 6261 socket: Connection refused"),
              std::string::npos);
    // Only the first pass traces its connects: two addresses, two lines.
    std::size_t connects = 0;
    for (std::size_t at = text.find("connecting to library"); at != std::string::npos;
         at = text.find("connecting to library", at + 1)) {
        ++connects;
    }
    EXPECT_EQ(connects, 2u);
    EXPECT_EQ(library.currentAddress, 0); // six failed connects over two addresses
}

TEST_F(LibrarySocketTest, ReadFDReadsExactlyAndReportsEndOfFile)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ASSERT_EQ(WriteFD(ends[0], "abcd", 4), 0);
    char buffer[8] = {};
    // Exactly 3 of the 4 bytes are taken. The zeroed buffer ends the string after them, and the d
    // stays in the socket.
    EXPECT_EQ(ReadFD(state, library, ends[1], buffer, 3), 0);
    EXPECT_STREQ(buffer, "abc");
    close(ends[0]);
    // One byte is left and 3 are wanted, so the end of file comes with 3 - 1 = 2 remaining, the
    // number in the trace line.
    EXPECT_EQ(ReadFD(state, library, ends[1], buffer, 3), EIO);
    close(ends[1]);
    EXPECT_NE(trace().find("EOF detected, remaining 2"), std::string::npos) << trace();
}

TEST_F(LibrarySocketTest, WriteFDReportsAClosedPeer)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    close(ends[1]);
    // Without this the write to a closed peer would end the test process by signal before WriteFD
    // could return EPIPE. The setting holds for the rest of the process.
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(WriteFD(ends[0], "abcd", 4), EPIPE);
    close(ends[0]);
}

} // namespace
