/*
 * Starts a program with its standard output on a pipe, and answers small questions about processes
 * and paths. runProgram reads the pipe on a second thread while the calling thread waits for the
 * process, then joins the reader before the result is returned.
 */
#include "WinProcess.h"

#include <stdexcept>
#include <thread>

namespace {

// Closes a handle when the owner leaves scope.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }
    HANDLE get() const { return handle_; }
    // For API calls that fill in a handle; meant for an owner that holds none, as the old value is
    // overwritten without being closed.
    HANDLE* out() { return &handle_; }
    void reset()
    {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};

} // namespace

ProgramRun runProgram(const std::string& application, const std::string& commandLine, DWORD boundMilliseconds)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    OwnedHandle readEnd;
    OwnedHandle writeEnd;
    // Both ends are created inheritable; the read end is then taken out, so the child inherits
    // just the end it writes to.
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0) ||
        !SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
        throw std::runtime_error("CreatePipe failed: " + std::to_string(GetLastError()));
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // CreateProcess takes a writable command line, hence the copy.
    std::string line = commandLine;
    if (!CreateProcessA(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child)) {
        throw std::runtime_error("CreateProcess of " + application + " failed: " + std::to_string(GetLastError()));
    }
    OwnedHandle process(child.hProcess);
    OwnedHandle thread(child.hThread);
    // The parent's copy of the write end has to go: while it is open the pipe does not end, and
    // the join below would wait forever.
    writeEnd.reset();

    ProgramRun run;
    run.processId = child.dwProcessId;
    // The reader ends when the child's end of the pipe closes, that is when
    // the child has ended, whether by itself or at the bound.
    std::thread reader([&] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(readEnd.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
            run.output.append(buffer, got);
        }
    });
    // A child with more output than the pipe holds would block if nobody read during this wait.
    run.ended = WaitForSingleObject(process.get(), boundMilliseconds) == WAIT_OBJECT_0;
    if (!run.ended) {
        TerminateProcess(process.get(), 1);
        // TerminateProcess returns before the process is gone; after this wait the exit code is
        // final, 1 if the termination set it.
        WaitForSingleObject(process.get(), INFINITE);
    }
    reader.join();
    GetExitCodeProcess(process.get(), &run.exitCode);
    return run;
}

std::string programFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    // Keeps the separator. Without one, npos + 1 wraps to 0 and the result is empty.
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

bool processHasEnded(DWORD processId)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    // An id that cannot be opened counts as ended.
    if (process == nullptr) {
        return true;
    }
    // A process that has ended can still be opened while someone holds a handle to it, so its
    // signalled state decides.
    bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}
