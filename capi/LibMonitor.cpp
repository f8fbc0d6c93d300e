// The library monitor program of the local host: whether it runs, by its
// pid file, and starting it when it does not.
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "StatusInternal.h"

namespace {

// Where the monitor lives, unless the environment points elsewhere.
constexpr const char* kProgram = "/opt/ORV/zuld/bin/zuldLibMonitor";
constexpr const char* kPidFile = "/opt/ORV/zuld/run/zuldLibMonitor.pid";
constexpr const char* kProgramVariable = "ZULD_LIBMON_PROGRAM";
constexpr const char* kPidFileVariable = "ZULD_LIBMON_PIDFILE";

// The most the pid file is read: a process id needs no more.
constexpr std::size_t kPidBytes = 9;
// The most of a command line read to recognise the monitor by.
constexpr std::size_t kCommandLineBytes = 4096;

std::string configuredPath(const char* variable, const char* fallback)
{
    const char* value = secure_getenv(variable);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads up to max bytes of a file; false when it cannot be opened.
bool readStart(const char* path, char* buffer, std::size_t max, std::size_t* got)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    *got = 0;
    while (*got < max) {
        const ssize_t n = read(fd, buffer + *got, max - *got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        *got += static_cast<std::size_t>(n);
    }
    close(fd);
    return true;
}

// The process id the pid file names; 0 when the text names no process.
pid_t pidFromText(const char* text)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno != 0 || value <= 0 || value > INT_MAX)
        return 0;
    return static_cast<pid_t>(value);
}

// A process id can be taken again by another program once the monitor has
// ended: the process is the monitor only when one of its first arguments is
// the monitor program (argv[0] for the program itself, the script path when
// an interpreter runs it).
bool runsProgram(pid_t pid, const std::string& program)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/cmdline", static_cast<int>(pid));
    char line[kCommandLineBytes + 1] = {};
    std::size_t got = 0;
    if (!readStart(path, line, kCommandLineBytes, &got))
        return false;
    const std::string name = baseName(program);
    for (std::size_t at = 0; at < got;) {
        const std::string argument(line + at);
        if (baseName(argument) == name)
            return true;
        at += argument.size() + 1;
    }
    return false;
}

// Starts the monitor in a grandchild: the child in between ends at once and
// is reaped here, so the monitor belongs to init and its end leaves no zombie
// in the caller's process, which does not wait for it.
int startMonitor(const std::string& program, int mode)
{
    static const char* const kDaemon[] = {"zuldLibMonitor", "-d", nullptr};
    static const char* const kSecondMode[] = {"zuldLibMonitor", "-d", "-n", nullptr};
    char* const* argv = const_cast<char* const*>(mode == 2 ? kSecondMode : kDaemon);
    const char* file = program.c_str();

    const pid_t child = fork();
    if (child < 0)
        return ZULD_LIBMON_START_FAILED;
    if (child == 0) {
        const pid_t monitor = fork();
        if (monitor == 0) {
            execv(file, argv);
            _exit(ZULD_LIBMON_START_FAILED);
        }
        _exit(monitor < 0 ? ZULD_LIBMON_START_FAILED : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // A caller that ignores SIGCHLD has its children reaped for it.
        if (errno != EINTR)
            return ZULD_LIBMON_RUNNING;
    }
    const bool forked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return forked ? ZULD_LIBMON_RUNNING : ZULD_LIBMON_START_FAILED;
}

} // namespace

int checkLibMonitor(int restartMonitor, bool* wasRunning)
{
    *wasRunning = false;
    if (restartMonitor < 0 || restartMonitor > 2)
        return ZULD_INVALID_PARAMETER;
    const std::string program = configuredPath(kProgramVariable, kProgram);
    const std::string pidFile = configuredPath(kPidFileVariable, kPidFile);

    char text[kPidBytes + 1] = {};
    std::size_t got = 0;
    if (readStart(pidFile.c_str(), text, kPidBytes, &got)) {
        const pid_t pid = pidFromText(text);
        if (pid != 0 && runsProgram(pid, program)) {
            *wasRunning = true;
            return ZULD_LIBMON_RUNNING;
        }
        unlink(pidFile.c_str());
    }
    if (restartMonitor == 0)
        return ZULD_LIBMON_NOT_RUNNING;
    return startMonitor(program, restartMonitor);
}

extern "C" int zuldCheckLibMonitor(int restartMonitor)
{
    bool wasRunning = false;
    return checkLibMonitor(restartMonitor, &wasRunning);
}
