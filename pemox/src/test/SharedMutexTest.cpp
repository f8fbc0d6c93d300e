// The ring writers' mutex: shared with children forked after it, and robust
// against a child that dies holding it.
#include "SharedMutex.h"

#include <gtest/gtest.h>

#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(SharedMutexTest, ChildThatDiesHoldingItLeavesItToTheNext)
{
    // Created before the fork, so that parent and child work on the same mutex.
    SharedMutex mutex;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child ends without unlocking; its exit status tells the parent that it did hold the
        // mutex.
        _exit(mutex.lock() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(mutex.lock());
    mutex.unlock();
}

TEST(SharedMutexTest, ChildWaitsWhileTheParentHoldsIt)
{
    SharedMutex mutex;
    int toParent[2];
    ASSERT_EQ(pipe(toParent), 0);
    // The optional lets the parent release the guard in mid-test with reset().
    std::optional<SharedMutex::Guard> held;
    held.emplace(mutex);
    ASSERT_TRUE(held->held());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const SharedMutex::Guard got(mutex);
        const char byte = got.held() ? 'y' : 'n';
        _exit(write(toParent[1], &byte, 1) == 1 ? 0 : 1);
    }
    // With its own write end closed, the parent's read sees end of file instead of hanging if the
    // child dies silently.
    close(toParent[1]);
    pollfd waiting{toParent[0], POLLIN, 0};
    // A silent pipe for 200 ms means the child is still waiting.
    EXPECT_EQ(poll(&waiting, 1, 200), 0) << "the child got the mutex the parent holds";
    held.reset();
    char byte = 0;
    EXPECT_EQ(read(toParent[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    close(toParent[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
