// One turn of the loop: which descriptor is served, expired timers, and the
// end of the daemon when poll reports no readable descriptor.
#include "PollLoop.h"
#include "ClientListener.h"

#include "RingFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Drives single turns of the daemon's loop with real pipes, sockets and timers, on a DaemonState
// whose paths lie under a temporary folder. A test registers descriptors with AddToPollSet or
// starts a timer, calls LoopOnce, and then looks at the poll set, the timer list, the exit fields
// and the trace ring. LoopOnce returns true for a turn that was served, even one that sets
// exitFlag; the turn after that returns false.
class PollLoopTest : public ::testing::Test {
protected:
    PollLoopTest()
    {
        // Parents come first, since mkdir creates one level only.
        for (const char* folder : {"/etc", "/var", "/var/log"}) {
            mkdir((dir.path() + folder).c_str(), 0755);
        }
        // With a null set this only reads the current mask, so the state waits with the signals
        // the test process already has.
        sigprocmask(SIG_SETMASK, nullptr, &state.waitingMask);
    }

    ~PollLoopTest() override
    {
        // These records are locals of a test body that has already ended, so the list is emptied
        // before state is destroyed.
        state.libraries = nullptr; // the test's own records
        for (int fd : opened) {
            close(fd);
        }
    }

    int track(int fd)
    {
        opened.push_back(fd);
        return fd;
    }

    std::string trace() const { return RingFile::joined(state.ring.filePath("qotrd", 1)); }

    int connectClient()
    {
        const int fd = track(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, state.paths.socket.c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }

    // Declared before state, which takes its paths from it and is destroyed first.
    TempDir dir;
    DaemonState state{DaemonOptions{}, DaemonPaths::under(dir.path())};
    std::vector<int> opened;
};

TEST_F(PollLoopTest, ClientConnectionIsClosedNotLeftHanging)
{
    state.clientListener = track(CreateClientListener(state));
    ASSERT_GE(state.clientListener, 0);
    ASSERT_TRUE(AddToPollSet(state, state.clientListener));
    // The connect succeeds as soon as the connection is queued at the listener; it is accepted
    // only in the turn below.
    const int client = connectClient();
    // A client that ends before its header is complete is closed at once.
    shutdown(client, SHUT_WR);
    EXPECT_TRUE(LoopOnce(state));
    char byte;
    EXPECT_EQ(read(client, &byte, 1), 0); // end of file, not a wait
    EXPECT_NE(trace().find("ERROR reading from new client connection"), std::string::npos) << trace();
}

TEST_F(PollLoopTest, FirstReadyEntryIsServedFirst)
{
    int first[2], second[2];
    ASSERT_EQ(pipe(first), 0);
    ASSERT_EQ(pipe(second), 0);
    for (int fd : {first[0], first[1], second[0], second[1]}) {
        track(fd);
    }
    ASSERT_TRUE(AddToPollSet(state, first[0]));
    ASSERT_TRUE(AddToPollSet(state, second[0]));
    // The second pipe is written first, so being served first can only come from the place in the
    // poll set.
    ASSERT_EQ(write(second[1], "b", 1), 1);
    ASSERT_EQ(write(first[1], "a", 1), 1);
    // Neither byte is read here, so the turn below finds both pipes ready again.
    ASSERT_EQ(WaitRequest(state), 2);
    EXPECT_EQ(FirstReadyDescriptor(state), first[0]);
    // A descriptor that belongs to nothing is traced.
    EXPECT_TRUE(LoopOnce(state));
    EXPECT_NE(trace().find("No Library configured for library fd " + std::to_string(first[0])), std::string::npos);
}

TEST_F(PollLoopTest, ExpiredTimerIsHandledAndStopped)
{
    EventWait wait{};
    // A timer of zero seconds has already expired, so the turn needs no ready descriptor.
    state.timers.StartTimer(TimerOwner::of(wait), TIMER_EVENT_WAIT, 0);
    EXPECT_TRUE(LoopOnce(state));
    EXPECT_EQ(state.timers.first(), nullptr);
    EXPECT_EQ(wait.timer, 0u);
    // A wait that belongs to no library is only stopped.
    EXPECT_NE(trace().find("Invalid library pointer for LEW command."), std::string::npos) << trace();
}

TEST_F(PollLoopTest, UnknownTimerReasonIsTracedAndStopped)
{
    Library library{};
    state.timers.StartTimer(TimerOwner::of(library), 99, 0);
    EXPECT_TRUE(LoopOnce(state));
    // Left in the list, an expired timer would come up again in later turns.
    EXPECT_EQ(state.timers.first(), nullptr);
    EXPECT_NE(trace().find("Unknown timer reason code 99."), std::string::npos) << trace();
}

TEST_F(PollLoopTest, HangUpWithoutReadableDataEndsTheDaemonWithAFailure)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    track(ends[0]);
    close(ends[1]); // the read end now reports a hang-up only
    ASSERT_TRUE(AddToPollSet(state, ends[0]));
    // This turn only sets the flag; the next one returns false, with EIO as the exit status.
    EXPECT_TRUE(LoopOnce(state));
    EXPECT_TRUE(state.exitFlag);
    EXPECT_FALSE(LoopOnce(state));
    EXPECT_EQ(state.exitStatus, EIO);
    const std::string text = trace();
    EXPECT_NE(text.find("ERROR invalid file descriptor from poll"), std::string::npos) << text;
    EXPECT_NE(text.find("poll 0, fd " + std::to_string(ends[0]) + ", revents 0010"), std::string::npos) << text;
    EXPECT_NE(text.find("Malloc count 0, Open count 0"), std::string::npos) << text;
    EXPECT_NE(text.find("ORV Automated Tape Library Daemon Exiting"), std::string::npos) << text;
}

TEST_F(PollLoopTest, ExitFlagEndsTheLoopWithItsStatus)
{
    // Nothing is registered and no timer runs, so the flag has to be seen before the loop waits.
    state.exitFlag = true;
    EXPECT_EQ(RunLoop(state), 0);
}

TEST_F(PollLoopTest, HungUpLineIsNoLongerWatched)
{
    Library library{};
    std::strcpy(library.name, "ser1");
    library.tty = 1;
    // /dev/null polls as readable and gives end of file at once, like a line that hung up.
    library.fd = track(open("/dev/null", O_RDONLY | O_CLOEXEC));
    state.libraries = &library;
    ASSERT_TRUE(AddToPollSet(state, library.fd));
    EXPECT_TRUE(LoopOnce(state));
    // The entry keeps its place with -1, which poll ignores, so the count stays 1.
    EXPECT_EQ(state.pollSet[0].fd, -1);
    EXPECT_EQ(state.pollCount, 1);
    const auto ring = RingFile::read(state.ring.filePath("ser1", 1));
    ASSERT_TRUE(ring.has_value());
    EXPECT_NE(ring->texts().back().find("end of file, line no longer watched"), std::string::npos);
}

} // namespace
