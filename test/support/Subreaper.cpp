/*
 * Collects the exit statuses of child processes, including orphans that the kernel hands to this
 * process once the constructor has marked it as subreaper. Waiting goes through pidfds, which
 * become readable when a process ends, and waitpid then reaps without blocking. The mark belongs
 * to the process and not to the object, so the other methods are static and nothing undoes it on
 * destruction.
 */
#include "Subreaper.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace {

// An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
int statusOf(int raw)
{
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

int openPidfd(pid_t pid)
{
    // Through syscall: this glibc declares pidfd_open without C linkage.
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

Subreaper::Subreaper()
{
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        throw std::system_error(errno, std::generic_category(), "prctl PR_SET_CHILD_SUBREAPER");
    }
}

std::optional<int> Subreaper::waitFor(pid_t pid, std::chrono::milliseconds bound)
{
    const int pidfd = openPidfd(pid);
    if (pidfd < 0) {
        return std::nullopt;
    }
    pollfd ended{pidfd, POLLIN, 0};
    const int ready = poll(&ended, 1, static_cast<int>(bound.count()));
    close(pidfd);
    int raw = 0;
    // Both a timeout and a failed poll end here. For a process that is no child of this one,
    // waitpid fails, and the result is nullopt as well.
    if (ready != 1 || waitpid(pid, &raw, WNOHANG) != pid) {
        return std::nullopt;
    }
    return statusOf(raw);
}

// The kernel lists children under the thread that they belong to, so the lists of all threads are
// joined.
std::vector<pid_t> Subreaper::children()
{
    std::vector<pid_t> result;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return result;
    }
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
        pid_t pid;
        while (list >> pid) {
            result.push_back(pid);
        }
    }
    closedir(tasks);
    return result;
}

std::vector<std::pair<pid_t, int>> Subreaper::reapChildren(const std::vector<pid_t>& keep,
                                                           std::chrono::milliseconds bound, bool* allEnded)
{
    std::vector<std::pair<pid_t, int>> ended;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        std::vector<pid_t> waiting;
        // The list is read anew in each round, because the end of one child can bring its own
        // children here.
        for (pid_t pid : children()) {
            if (std::find(keep.begin(), keep.end(), pid) == keep.end()) {
                waiting.push_back(pid);
            }
        }
        // Checked before the deadline, so having nothing left to wait for counts as success even
        // when the time is up.
        if (waiting.empty()) {
            if (allEnded != nullptr) {
                *allEnded = true;
            }
            return ended;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            if (allEnded != nullptr) {
                *allEnded = false;
            }
            return ended;
        }
        std::vector<pollfd> fds;
        for (pid_t pid : waiting) {
            const int pidfd = openPidfd(pid);
            if (pidfd >= 0) {
                fds.push_back(pollfd{pidfd, POLLIN, 0});
            }
        }
        // Returns as soon as one child has ended; the others are picked up in later rounds with
        // the time that is left.
        poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        for (const auto& fd : fds) {
            close(fd.fd);
        }
        for (pid_t pid : waiting) {
            int raw = 0;
            // WNOHANG is needed because some of these children may still be running.
            if (waitpid(pid, &raw, WNOHANG) == pid) {
                ended.emplace_back(pid, statusOf(raw));
            }
        }
    }
}
