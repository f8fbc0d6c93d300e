/*
 * Starts the emulator, defines it to the daemon by its address, then launches the daemon and waits
 * for the online trace line.
 */
#include "EmulatorLibrary.h"

#include "FileWait.h"

using namespace std::chrono_literals;

EmulatorLibrary::EmulatorLibrary(const std::string& tag)
{
    peer_.emplace(tag, readWholeFile(DEMO_CATALOGUE));
    if (!peer_->ready()) {
        return;
    }
    qotrd_.define("LIB1 " + peer_->libraryAddress() + " HOSTA\n");
    ready_ = qotrd_.launch({}, {}, peer_->hostNamespace()) == 0 && qotrd_.waitForPid() > 0 &&
             qotrd_.waitForTrace("Library Manager now ONLINE (0x54)", "LIB1", 100s);
}
