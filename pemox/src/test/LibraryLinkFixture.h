// One TCP library at a loopback listener of the test, for tests that run
// real sender children: what a sender delivers is read from the listener,
// and the sender is reaped the way the SIGCHLD handler does it.
#pragma once

#include "DaemonRequestLink.h"
#include "DaemonState.h"
#include "LinkEvents.h"
#include "RingFile.h"
#include "TempDir.h"

#include "LmTestHost.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class LibraryLinkFixture : public ::testing::Test {
protected:
    using Bytes = std::vector<std::uint8_t>;

    LibraryLinkFixture()
    {
        for (const char* folder : {"/etc", "/var", "/var/log", "/bin"}) {
            mkdir((dir.path() + folder).c_str(), 0755);
        }
        state.allocator.allocate(&library);
        std::strcpy(library->name, "lib1");
        std::strcpy(library->identifier, "HOSTA");
        library->port = static_cast<std::uint16_t>(LmTestHost::freePort("127.0.0.1"));
        library->addresses[0].sin_family = AF_INET;
        library->addresses[0].sin_port = htons(library->port);
        library->addresses[0].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        library->addressCount = 1;
        state.libraries = library;
        // Received messages reach the link through the dispatcher.
        state.requestLink = &link;

        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = library->addresses[0];
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(listen(listener, 8), 0);
    }

    ~LibraryLinkFixture() override
    {
        if (library->senderPid > 0) {
            kill(library->senderPid, SIGKILL);
            waitpid(library->senderPid, nullptr, 0);
        }
        if (listener >= 0) {
            close(listener);
        }
    }

    // The bytes one sender connection delivered (count first); empty when
    // none came within 10 s.
    Bytes frameReceived()
    {
        pollfd ready{listener, POLLIN, 0};
        if (poll(&ready, 1, 10000) != 1) {
            return {};
        }
        const int fd = accept(listener, nullptr, nullptr);
        Bytes bytes;
        std::uint8_t buffer[512];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        close(fd);
        return bytes;
    }

    // What the SIGCHLD handler does for the library's sender.
    void senderEnds() { childEnds(library->senderPid); }

    // What the SIGCHLD handler does for any child of the link.
    void childEnds(pid_t pid)
    {
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ChildEnded(state, pid, status);
    }

    std::string trace() const { return RingFile::joined(state.ring.filePath("lib1", 1)); }

    TempDir dir;
    DaemonState state{DaemonOptions{}, DaemonPaths::under(dir.path())};
    DaemonRequestLink link;
    Library* library = nullptr;
    int listener = -1;
};
