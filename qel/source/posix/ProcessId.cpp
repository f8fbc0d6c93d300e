/*
 * Gives the process id from getpid as an int.
 */
#include "AgentLog.h"

#include <unistd.h>

int currentProcessId()
{
    return static_cast<int>(getpid());
}
