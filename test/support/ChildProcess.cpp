/*
 * Starts a program by fork and exec and keeps its pid, pidfd and exit status. Arguments,
 * environment and program path are built before the fork, so that the child need not allocate. A
 * close-on-exec pipe tells the parent how the start went: end of file means that exec succeeded,
 * while a ChildFailure names the failed step and becomes an exception. Later calls rely on reap(),
 * which stores the status once; after that the pid is not touched again.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace {

// What the child reports through the close-on-exec pipe when it fails
// before exec: which step, and errno.
struct ChildFailure {
    int step;
    int error;
};

enum Step { StepStdin, StepStdout, StepStderr, StepWorkDir, StepExec };

const char* stepName(int step)
{
    switch (step) {
    case StepStdin:
        return "open stdin";
    case StepStdout:
        return "open stdout";
    case StepStderr:
        return "open stderr";
    case StepWorkDir:
        return "chdir";
    default:
        return "exec";
    }
}

std::string findProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        // Without a match the bare name is returned, which execve looks up in the working
        // directory rather than in PATH.
        if (end == std::string::npos)
            return name;
        start = end + 1;
    }
}

std::vector<std::string> buildEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // Names are compared whole, up to the "=", so an extra "PATH=/x" drops the inherited PATH
        // but keeps "PATHS=/y".
        for (const auto& x : extra)
            if (x.substr(0, x.find('=')) == name)
                replaced = true;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    // The result points into the strings, so the vector must outlive it unchanged; the closing
    // null ends the list for execve.
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Only async-signal-safe calls from here on: the parent may have threads.
[[noreturn]] void failInChild(int pipeFd, int step)
{
    ChildFailure failure{step, errno};
    ssize_t ignored = write(pipeFd, &failure, sizeof failure);
    (void)ignored;
    _exit(127);
}

void redirect(const std::string& path, int targetFd, int flags, int pipeFd, int step)
{
    if (path.empty())
        return;
    // The copy made by dup2 is not close-on-exec, so the target survives exec while fd does not.
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0 || dup2(fd, targetFd) < 0)
        failInChild(pipeFd, step);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options)
{
    if (argv.empty())
        throw std::invalid_argument("ChildProcess: empty argv");
    std::vector<std::string> args;
    // For netns "a" and argv {"ls", "-l"} the list becomes ip netns exec a ls -l, and the program
    // looked up is ip.
    if (!options.netns.empty())
        args = {"ip", "netns", "exec", options.netns};
    args.insert(args.end(), argv.begin(), argv.end());
    std::string program = findProgram(args[0]);
    std::vector<std::string> env = buildEnvironment(options.env);
    std::vector<char*> argPointers = pointers(args);
    std::vector<char*> envPointers = pointers(env);

    int report[2];
    if (pipe2(report, O_CLOEXEC) < 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");

    // Taken before the fork: if the parent dies before prctl takes effect, no death signal comes,
    // and only the changed getppid() reveals it.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        int e = errno;
        close(report[0]);
        close(report[1]);
        throw std::system_error(e, std::generic_category(), "fork");
    }
    if (pid_ == 0) {
        close(report[0]);
        // A test that dies without running destructors (an abort, a
        // sanitizer report) must not leave its servers behind: they would
        // keep the test runner's output pipe open and stall it.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) < 0 || getppid() != parent)
            _exit(127);
        // The signal mask and ignored signals survive exec, so the program would otherwise inherit
        // them from the test.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGCHLD, SIGHUP})
            std::signal(sig, SIG_DFL);
        redirect(options.stdinPath, STDIN_FILENO, O_RDONLY, report[1], StepStdin);
        redirect(options.stdoutPath, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC, report[1], StepStdout);
        redirect(options.stderrPath, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC, report[1], StepStderr);
        if (!options.workDir.empty() && chdir(options.workDir.c_str()) < 0)
            failInChild(report[1], StepWorkDir);
        // Descriptors the test left open without close-on-exec must not
        // reach the program.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        execve(program.c_str(), argPointers.data(), envPointers.data());
        failInChild(report[1], StepExec);
    }

    // The parent's copy must go first, or the read would never see end of file after a successful
    // exec.
    close(report[1]);
    ChildFailure failure{};
    ssize_t n;
    do {
        n = read(report[0], &failure, sizeof failure);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof failure)) {
        // The destructor does not run when the constructor throws, so the child is reaped here to
        // leave no zombie.
        reap(true);
        throw std::system_error(failure.error, std::generic_category(),
                                std::string(stepName(failure.step)) + " for " + program);
    }
    // Through syscall: this glibc declares pidfd_open without C linkage.
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) {
        int e = errno;
        kill(pid_, SIGKILL);
        reap(true);
        throw std::system_error(e, std::generic_category(), "pidfd_open");
    }
}

ChildProcess::~ChildProcess()
{
    if (!status_) {
        signal(SIGTERM);
        if (!wait(std::chrono::seconds(5))) {
            signal(SIGKILL);
            reap(true);
        }
    }
    if (pidfd_ >= 0)
        close(pidfd_);
}

bool ChildProcess::reap(bool block)
{
    // The child can be waited for only once; later calls answer from the stored status.
    if (status_)
        return true;
    int raw = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &raw, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != pid_)
        return false;
    // Death by SIGKILL (9) gives 137, exit(3) gives 3.
    status_ = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
    return true;
}

bool ChildProcess::running()
{
    return !reap(false);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds bound)
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!reap(false)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{pidfd_, POLLIN, 0};
        // The pidfd becomes readable when the child ends. The cast above cuts 4.7 ms to 4, and the
        // added one keeps poll from waking just short of the deadline.
        poll(&p, 1, static_cast<int>(left.count()) + 1);
    }
    return status_;
}

void ChildProcess::signal(int sig)
{
    // After the reap the kernel may give the pid to another process, which must not be hit.
    if (!status_)
        kill(pid_, sig);
}
