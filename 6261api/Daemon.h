// Detaching from the terminal without a fork: the process keeps its id.
#pragma once

// Makes the process the leader of a new session; only when that succeeds,
// standard input, output and error are put on /dev/null, the file-creation
// mask becomes 027 and SIGCHLD, SIGTSTP, SIGTTOU and SIGTTIN are ignored.
// A process that already leads a process group (or a session) stays as it is.
void daemonize();
