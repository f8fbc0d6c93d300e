#pragma once

#include <windows.h>

#include <chrono>
#include <string>

// A service registered with the session's service manager for one test and
// removed again, stopped first if it still runs, when the rig leaves scope.
class ServiceRig {
public:
    // `commandLine` is the service's program and arguments as the service
    // manager starts them.
    ServiceRig(const std::string& name, const std::string& commandLine);
    ServiceRig(const ServiceRig&) = delete;
    ServiceRig& operator=(const ServiceRig&) = delete;
    ~ServiceRig();

    // Starts the service and waits (bounded) until it reports running.
    void start();
    // The current status; its state is 0 when it cannot be queried.
    SERVICE_STATUS_PROCESS status();
    // Sends a control request; the status it answered with lands in `status`.
    bool control(DWORD request, SERVICE_STATUS& status);
    // Waits, at most `bound`, until the service reports `state`.
    bool waitForState(DWORD state, std::chrono::milliseconds bound);
    // The service's process, as reported while it ran.
    DWORD processId() const { return processId_; }
    // Waits, at most `bound`, for the service's process to end; its exit
    // code lands in `exitCode`.
    bool waitForProcessEnd(std::chrono::milliseconds bound, DWORD& exitCode);

private:
    SC_HANDLE manager_;
    SC_HANDLE service_;
    DWORD processId_ = 0;
    HANDLE process_ = nullptr;
};
