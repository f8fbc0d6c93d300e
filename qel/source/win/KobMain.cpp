// kob.exe: the agent with WinSock and the Windows tape API. Built as
// kob-sim.exe with KOB_FILE_TAPE defined, it writes labels into the tape
// image files of KOB_SIM_TAPE_DIR instead (for tests under Wine).
#include "Agent.h"
#include "StdioConsole.h"
#include "SystemSeams.h"
#include "WinErrorText.h"
#include "WinNetwork.h"

#ifdef KOB_FILE_TAPE
#include "FileTape.h"
#else
#include "WinTape.h"
#endif

#include <cstdio>
#include <cstdlib>

int main(int, char** argv)
{
    SystemClock clock;
    ThreadSleeper sleeper;
    StdRandom random;
    WinSystemErrorText errors;
    WinNetwork network(clock);
    StdioConsole console(stdin, stdout);
#ifdef KOB_FILE_TAPE
    const char* tapes = std::getenv("KOB_SIM_TAPE_DIR");
    FileTape tape(tapes != nullptr ? tapes : "");
#else
    WinTape tape;
#endif
    Platform platform{network, clock, sleeper, random, errors, console, tape, '\\'};
    return Agent::run(argv[0], std::getenv("ORVKOBDIR"), std::getenv("ORVZULDPWF"), platform);
}
