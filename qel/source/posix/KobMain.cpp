// The agent built natively for the tests: POSIX sockets, and labels written
// into the tape image files of KOB_SIM_TAPE_DIR.
#include "Agent.h"
#include "FileTape.h"
#include "PosixNetwork.h"
#include "StdioConsole.h"
#include "SystemSeams.h"

#include <cstdio>
#include <cstdlib>

int main(int, char** argv)
{
    SystemClock clock;
    ThreadSleeper sleeper;
    StdRandom random;
    PosixErrorText errors;
    PosixNetwork network(clock);
    StdioConsole console(stdin, stdout);
    const char* tapes = secure_getenv("KOB_SIM_TAPE_DIR");
    FileTape tape(tapes != nullptr ? tapes : "");
    Platform platform{network, clock, sleeper, random, errors, console, tape, '/'};
    return Agent::run(argv[0], secure_getenv("ORVKOBDIR"), secure_getenv("ORVZULDPWF"), platform);
}
