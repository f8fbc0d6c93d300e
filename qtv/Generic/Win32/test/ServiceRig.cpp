/*
 * Registers a service, starts it, sends it control requests and removes it again. The constructor
 * creates the registration, start() must succeed before the process can be waited for, and the
 * destructor undoes it all. State changes are followed by polling status() up to a deadline.
 */
#include "ServiceRig.h"

#include <stdexcept>
#include <thread>

namespace {

constexpr std::chrono::seconds kStateBound{10};
// How often a state is looked at: the service manager offers no wait that
// Wine keeps for every state change, so the wait is a bounded series of looks.
constexpr std::chrono::milliseconds kLookInterval{10};

std::runtime_error failure(const std::string& what)
{
    return std::runtime_error(what + " failed: " + std::to_string(GetLastError()));
}

} // namespace

ServiceRig::ServiceRig(const std::string& name, const std::string& commandLine)
    : manager_(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)), service_(nullptr)
{
    if (manager_ == nullptr) {
        throw failure("OpenSCManager");
    }
    service_ = CreateServiceA(manager_, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                              SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, commandLine.c_str(), nullptr, nullptr,
                              nullptr, nullptr, nullptr);
    if (service_ == nullptr) {
        // The destructor does not run for an object whose constructor throws, so the manager
        // handle is closed here.
        CloseServiceHandle(manager_);
        throw failure("CreateService " + name);
    }
}

ServiceRig::~ServiceRig()
{
    SERVICE_STATUS answer{};
    // Also holds when the state cannot be queried, since that reads as 0; the stop is then tried
    // anyway.
    if (status().dwCurrentState != SERVICE_STOPPED) {
        ControlService(service_, SERVICE_CONTROL_STOP, &answer);
        waitForState(SERVICE_STOPPED, kStateBound);
    }
    // Only marks the service for deletion; the service manager removes it once it has stopped and
    // its handles are closed, which is why the closing follows.
    DeleteService(service_);
    CloseServiceHandle(service_);
    CloseServiceHandle(manager_);
    // Null when start() was not called or failed before the process was opened.
    if (process_ != nullptr) {
        DWORD ignored = 0;
        waitForProcessEnd(kStateBound, ignored);
        CloseHandle(process_);
    }
}

void ServiceRig::start()
{
    if (!StartServiceA(service_, 0, nullptr)) {
        throw failure("StartService");
    }
    // StartService returns before the service reports running, so its success alone is not enough.
    if (!waitForState(SERVICE_RUNNING, kStateBound)) {
        throw std::runtime_error("service did not report running, state " + std::to_string(status().dwCurrentState));
    }
    // Kept in a member because tests ask for the id after the service has stopped.
    processId_ = status().dwProcessId;
    // Opened now, while the process surely exists, to read its end later.
    process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId_);
    if (process_ == nullptr) {
        throw failure("OpenProcess of the service");
    }
}

// Needs the handle opened by start(). When the bound passes first, `exitCode` is left untouched.
bool ServiceRig::waitForProcessEnd(std::chrono::milliseconds bound, DWORD& exitCode)
{
    if (WaitForSingleObject(process_, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0) {
        return false;
    }
    return GetExitCodeProcess(process_, &exitCode) != FALSE;
}

SERVICE_STATUS_PROCESS ServiceRig::status()
{
    SERVICE_STATUS_PROCESS current{};
    DWORD needed = 0;
    // A failed query leaves the state 0, which no wait takes for its state.
    QueryServiceStatusEx(service_, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&current), sizeof current, &needed);
    return current;
}

bool ServiceRig::control(DWORD request, SERVICE_STATUS& answer)
{
    return ControlService(service_, request, &answer) != FALSE;
}

bool ServiceRig::waitForState(DWORD state, std::chrono::milliseconds bound)
{
    // The steady clock keeps the bound independent of changes to the system time. The state is
    // looked at before the deadline, so even a bound of 0 gets one look.
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (status().dwCurrentState != state) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kLookInterval);
    }
    return true;
}
