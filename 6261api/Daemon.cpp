#include "Daemon.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void daemonize()
{
    if (setsid() < 0) {
        return;
    }
    // What was printed before still goes where it was meant to.
    std::fflush(nullptr);
    // Opened aside and duplicated onto 0-2, so the standard descriptors are
    // never left closed and the spare one does not leak into children.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
            if (fd != null) {
                dup2(null, fd);
            }
        }
        if (null > STDERR_FILENO) {
            close(null);
        } else {
            fcntl(null, F_SETFD, 0);
        }
    }
    umask(027);
    signal(SIGCHLD, SIG_IGN);
    signal(SIGTSTP, SIG_IGN);
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
}
