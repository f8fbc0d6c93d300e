#include "HostKeeperService.h"

#include "ChildCommandLine.h"
#include "EventLog.h"
#include "SystemMessage.h"

namespace {

constexpr DWORD kPollMilliseconds = 1000;
constexpr DWORD kStopWaitHintMilliseconds = 3000;

void debugOutput(const std::string& text)
{
    OutputDebugStringA(text.c_str());
}

std::string withErrorCode(const char* text, DWORD error)
{
    // The trailing "s" is part of the entry texts the host drive manager
    // looks for.
    return text + std::to_string(error) + "s";
}

} // namespace

HostKeeperService& HostKeeperService::instance()
{
    static HostKeeperService service;
    return service;
}

void HostKeeperService::setPaths(const std::string& perlExe, const std::string& perlScr)
{
    PerlExe = perlExe;
    PerlScr = perlScr;
}

void HostKeeperService::serviceMain(DWORD argc, char** argv)
{
    statusHandle_ = RegisterServiceCtrlHandlerA(argc > 0 ? argv[0] : "", Service_Ctrl);
    stopEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (stopEvent_ == nullptr) {
        stopServiceOnError("Error CreateEvent");
        return;
    }
    worker_ = CreateThread(nullptr, 0, workerEntry, this, 0, nullptr);
    if (worker_ == nullptr) {
        stopServiceOnError("Error CreateThread");
        return;
    }
    SetTheServiceStatus(SERVICE_RUNNING, NO_ERROR, 0, 0);
    debugOutput("SetTheServiceStatus, SERVICE_RUNNING\n");

    while (WaitForSingleObject(stopEvent_, kPollMilliseconds) == WAIT_TIMEOUT) {
    }
    finishStop(NO_ERROR, true);
    // Only this thread closes the worker's handle, and only once nobody can
    // wait on it any more: finishStop has run to its end on every thread.
    CloseHandle(worker_);
    worker_ = nullptr;
}

void HostKeeperService::control(DWORD control)
{
    bool stop = control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN;
    if (stop) {
        stopRequested_ = true;
    }
    // Once a stop is under way, any other request must not claim running.
    SetTheServiceStatus(stopRequested_ ? SERVICE_STOP_PENDING : SERVICE_RUNNING, NO_ERROR, 0, 0);
    debugOutput("SetTheServiceStatus, Service_Ctrl function\n");
    if (!stop) {
        return;
    }
    if (SetEvent(stopEvent_)) {
        debugOutput("Signal service_main thread\n");
    } else {
        stopServiceOnError("Error SetEvent");
    }
}

DWORD WINAPI HostKeeperService::workerEntry(void* service)
{
    static_cast<HostKeeperService*>(service)->interpreterThread();
    return 0;
}

void HostKeeperService::interpreterThread()
{
    // Each start comes a second after the thread began or the last child
    // ended, so a script that ends at once cannot make the service spin.
    while (WaitForSingleObject(stopEvent_, kPollMilliseconds) == WAIT_TIMEOUT) {
        runChild();
    }
}

void HostKeeperService::runChild()
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    std::string commandLine = childCommandLine(PerlExe, PerlScr);
    if (!CreateProcessA(PerlExe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child)) {
        writeEventLogEntry(withErrorCode("Error starting process RC=", GetLastError()));
        return;
    }
    if (!childStartedOnce_) {
        childStartedOnce_ = true;
        writeEventLogEntry("Service process successfully started");
    }
    // A stop that came while the child was being created is seen here too,
    // so no child outlives the service's stop.
    HANDLE waitFor[] = {child.hProcess, stopEvent_};
    if (WaitForMultipleObjects(2, waitFor, FALSE, INFINITE) != WAIT_OBJECT_0) {
        TerminateProcess(child.hProcess, 0);
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
}

bool HostKeeperService::report(DWORD state, DWORD exitCode, DWORD checkPoint, DWORD waitHint)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted =
        state == SERVICE_START_PENDING ? 0 : static_cast<DWORD>(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN);
    status.dwWin32ExitCode = exitCode;
    status.dwServiceSpecificExitCode = 0;
    status.dwCheckPoint = checkPoint;
    status.dwWaitHint = waitHint;
    return SetServiceStatus(statusHandle_, &status) != FALSE;
}

void HostKeeperService::SetTheServiceStatus(DWORD state, DWORD exitCode, DWORD checkPoint, DWORD waitHint)
{
    if (!report(state, exitCode, checkPoint, waitHint)) {
        stopServiceOnError("SetServiceStatus");
    }
}

void HostKeeperService::stopServiceOnError(const char* text)
{
    DWORD error = GetLastError();
    debugOutput(text + systemMessageText(error) + "\n");
    SetEvent(stopEvent_);
    finishStop(error, false);
}

void HostKeeperService::finishStop(DWORD exitCode, bool normalStop)
{
    std::lock_guard<std::mutex> lock(stopMutex_);
    if (stopReported_) {
        return;
    }
    stopReported_ = true;
    waitForWorker();
    if (normalStop) {
        debugOutput("SetTheServiceStatus, SERVICE_STOPPED\n");
    }
    if (!report(SERVICE_STOPPED, exitCode, 0, 0)) {
        // The service manager cannot be told, so reporting again would
        // never end: the process ends itself with the code it meant to give.
        debugOutput("SetServiceStatus" + systemMessageText(GetLastError()) + "\n");
        ExitProcess(exitCode);
    }
}

void HostKeeperService::waitForWorker()
{
    if (worker_ == nullptr) {
        return;
    }
    DWORD checkPoint = 1;
    bool reporting = true;
    while (WaitForSingleObject(worker_, kPollMilliseconds) == WAIT_TIMEOUT) {
        if (reporting) {
            reporting = report(SERVICE_STOP_PENDING, NO_ERROR, checkPoint++, kStopWaitHintMilliseconds);
        }
    }
}

void WINAPI service_main(DWORD argc, LPSTR* argv)
{
    HostKeeperService::instance().serviceMain(argc, argv);
}

void WINAPI Service_Ctrl(DWORD control)
{
    HostKeeperService::instance().control(control);
}
