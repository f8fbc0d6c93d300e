// devns [--list FILE] -- PROGRAM ARGS...
// Runs PROGRAM in a private mount namespace whose /dev is an empty tmpfs
// (with /dev/null only), so a test can let a program create and remove
// device nodes without touching the machine's. With --list, the names in
// that /dev are written to FILE, one per line, after PROGRAM has ended.
// Exits with PROGRAM's status (128 + signal when it was killed). Needs root.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "devns: %s: %s\n", what, std::strerror(errno));
    return 125;
}

bool listDev(const std::string& file)
{
    DIR* dir = opendir("/dev");
    if (dir == nullptr) {
        return false;
    }
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (out == nullptr) {
        closedir(dir);
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            std::fprintf(out, "%s\n", entry->d_name);
        }
    }
    closedir(dir);
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string listFile;
    int first = 1;
    if (first + 1 < argc && std::strcmp(argv[first], "--list") == 0) {
        listFile = argv[first + 1];
        first += 2;
    }
    if (first < argc && std::strcmp(argv[first], "--") == 0) {
        ++first;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: devns [--list FILE] -- PROGRAM ARGS...\n");
        return 125;
    }
    if (unshare(CLONE_NEWNS) != 0) {
        return fail("unshare");
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return fail("make / private");
    }
    if (mount("tmpfs", "/dev", "tmpfs", MS_NOSUID, "mode=0755") != 0) {
        return fail("mount tmpfs on /dev");
    }
    if (mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3)) != 0) {
        return fail("create /dev/null");
    }
    const pid_t child = fork();
    if (child < 0) {
        return fail("fork");
    }
    if (child == 0) {
        execv(argv[first], argv + first);
        std::fprintf(stderr, "devns: exec %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return fail("waitpid");
        }
    }
    if (!listFile.empty() && !listDev(listFile)) {
        return fail("list /dev");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
