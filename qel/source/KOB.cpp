/*
 * Builds the agent's central object and changes its state, connection and records of held volumes.
 */
#include "KOB.h"

#include "PasswordMask.h"

KobOptions::KobOptions() : passwordMask(PasswordMask::DEFAULT_MASK)
{
}

KOB::KOB(std::string configPath, std::string logBaseName, std::string programName, Platform& platform)
    : sys(platform), configPath(std::move(configPath)), logBaseName(std::move(logBaseName)),
      programName(std::move(programName)), server(*this)
{
}

KOB::~KOB()
{
    dropSocket();
}

void KOB::setState(int s)
{
    if (state != INVALID_CONFIGURATION) {
        state = s;
    }
}

void KOB::dropSocket()
{
    // Does nothing without a socket, so callers need not check first and repeated calls are
    // harmless.
    if (socket) {
        socket->close();
        socket.reset();
    }
}

void KOB::clearMountedAndAllocated()
{
    mountedVolume.reset();
    allocatedVolume.reset();
}

void KOB::clearTimedOutAndAllocated()
{
    // Both clearing methods reset allocatedVolume; calling the two together empties all three
    // records.
    timedOutMountTask.reset();
    allocatedVolume.reset();
}
