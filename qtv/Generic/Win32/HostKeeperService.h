#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

// The host drive manager service: keeps the interpreter running with the
// script as its child, starting it again a second after it ends, until the
// service manager stops the service. One instance per process, reached by
// the service manager's callbacks below.
class HostKeeperService {
public:
    static HostKeeperService& instance();

    // The interpreter and the script, fixed by the program's command line.
    void setPaths(const std::string& perlExe, const std::string& perlScr);

    void serviceMain(DWORD argc, char** argv);
    void control(DWORD control);

private:
    HostKeeperService() = default;

    static DWORD WINAPI workerEntry(void* service);
    void interpreterThread();
    // Runs one child to its end; a stop request ends it first.
    void runChild();

    bool report(DWORD state, DWORD exitCode, DWORD checkPoint, DWORD waitHint);
    void SetTheServiceStatus(DWORD state, DWORD exitCode, DWORD checkPoint, DWORD waitHint);
    void stopServiceOnError(const char* text);
    // Waits for the worker (and so for its child) and reports stopped, once
    // per process whichever thread gets here first.
    void finishStop(DWORD exitCode, bool normalStop);
    void waitForWorker();

    std::string PerlExe;
    std::string PerlScr;
    SERVICE_STATUS_HANDLE statusHandle_ = nullptr;
    HANDLE stopEvent_ = nullptr;
    HANDLE worker_ = nullptr;
    bool childStartedOnce_ = false;
    std::atomic<bool> stopRequested_{false};
    std::mutex stopMutex_;
    bool stopReported_ = false;
};

// The service's main function and control handler as the service manager
// calls them.
void WINAPI service_main(DWORD argc, LPSTR* argv);
void WINAPI Service_Ctrl(DWORD control);
