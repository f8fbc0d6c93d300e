/*
 * Passes the two command-line paths to the service object, then lends the main thread to the
 * service dispatcher. The paths must be set first, since the worker begun by service_main reads
 * them.
 */
#include "EventLog.h"
#include "HostKeeperService.h"

#include <windows.h>

#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        writeEventLogEntry("Argument CntError Service not started");
        return 1;
    }
    HostKeeperService::instance().setPaths(argv[1], argv[2]);
    writeEventLogEntry(std::string("Argument 1 (PerlExe) =>") + argv[1]);
    writeEventLogEntry(std::string("Argument 2 (PerlScr) =>") + argv[2]);

    OutputDebugStringA("Entered service code\n");
    // The service runs in a process of its own, so its entry needs no name.
    char ownProcessName[] = "";
    SERVICE_TABLE_ENTRYA dispatchTable[] = {{ownProcessName, service_main}, {nullptr, nullptr}};
    // Blocks until the service has stopped; fails if the program was not started by the service
    // manager.
    if (!StartServiceCtrlDispatcherA(dispatchTable)) {
        std::string text = "Error StartServiceDispatcher  RC=" + std::to_string(GetLastError()) + "s";
        writeEventLogEntry(text);
        OutputDebugStringA(text.c_str());
    }
    return 0;
}
