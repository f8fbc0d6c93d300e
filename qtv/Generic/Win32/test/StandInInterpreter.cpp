// A stand-in for the host drive manager's interpreter. Its script is a text
// file of two lines: what to do ("exit": end at once, "stay": run until it
// is ended from outside) and the log this stand-in appends one line to at
// every start: process id, tick count, own program path, script argument and
// argument count, separated by tabs. A run whose script cannot be read logs
// to its own program path with ".log" added, so that a test sees a program
// that was started with a command line not meant for it. After logging it
// raises the semaphore kStartSemaphore, if a test made one.
#include "StandInInterpreter.h"

#include <windows.h>

#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    char module[MAX_PATH];
    std::string program(module, GetModuleFileNameA(nullptr, module, MAX_PATH));
    std::string script = argc > 1 ? argv[1] : "";
    std::ifstream scriptFile(script);
    std::string mode;
    std::string logPath;
    if (!std::getline(scriptFile, mode) || !std::getline(scriptFile, logPath)) {
        logPath = program + ".log";
    }

    std::string line = std::to_string(GetCurrentProcessId()) + "\t" + std::to_string(GetTickCount64()) + "\t" +
                       program + "\t" + script + "\t" + std::to_string(argc - 1) + "\n";
    HANDLE log = CreateFileA(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(log);
    }
    HANDLE started = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, kStartSemaphore);
    if (started != nullptr) {
        ReleaseSemaphore(started, 1, nullptr);
        CloseHandle(started);
    }
    if (mode == "stay") {
        Sleep(INFINITE);
    }
    return 0;
}
