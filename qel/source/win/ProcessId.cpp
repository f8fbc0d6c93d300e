/*
 * Supplies the process id through the C runtime's _getpid.
 */
#include "AgentLog.h"

#include <process.h>

int currentProcessId()
{
    return _getpid();
}
