/*
 * Starts Windows programs for the tests and prepares what they find: a drive model, no device, or
 * registry entries. The model reaches a program through environment variables that are set in the
 * test process just before the start and removed right after, so one run cannot affect the next.
 * They belong to the whole process, which means two runs must not overlap in threads. WinDriveRig
 * supplies the state file and the request log, runWith starts the program, and expectOutcome
 * judges the result.
 */
#include "WinDriveRig.h"

#include "ChildCommandLine.h"
#include "SystemMessage.h"
#include "TapeDrive.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

const char* const WIN_DEVICE = "//./Tape0";

namespace {

constexpr DWORD RUN_BOUND_MS = 30000;

// Drops each carriage return, wherever it stands.
std::string unixLines(const std::string& text)
{
    std::string lines;
    for (char c : text) {
        if (c != '\r') {
            lines += c;
        }
    }
    return lines;
}

WinRun runWith(const std::string& program, const std::vector<std::string>& args, const std::string& devices)
{
    // The program name comes first, because a Windows command line carries it as argument 0.
    std::string commandLine = quoteArgument(program);
    for (const std::string& a : args) {
        commandLine += " " + quoteArgument(a);
    }
    // A null value removes the variable, so with no devices given the program does not see an
    // empty list but none at all.
    SetEnvironmentVariableA("ZULD_SCSI_DEVICES", devices.empty() ? nullptr : devices.c_str());
    const ProgramRun run = runProgram(programFolder() + program, commandLine, RUN_BOUND_MS);
    SetEnvironmentVariableA("ZULD_SCSI_DEVICES", nullptr);
    return {run.ended, run.exitCode, unixLines(run.output)};
}

} // namespace

// folder_ is declared before the two paths in the class and is therefore ready when they are built
// from it.
WinDriveRig::WinDriveRig(const std::string& extraState)
    : statePath_(folder_.path() + "\\drive.state"), requestLogPath_(folder_.path() + "\\requests.log")
{
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // program reads it. Binary mode keeps the line ends as they are.
    std::ofstream(statePath_, std::ios::binary) << TapeDrive::defaultState() << extraState;
}

WinRun WinDriveRig::run(const std::string& program, const std::vector<std::string>& args, const std::string& kind) const
{
    SetEnvironmentVariableA("ZULD_SCSI_REQUEST_LOG", requestLogPath_.c_str());
    // Gives for example "//./Tape0=tape:<folder>\drive.state".
    const WinRun result = runWith(program, args, std::string(WIN_DEVICE) + "=" + kind + ":" + statePath_);
    SetEnvironmentVariableA("ZULD_SCSI_REQUEST_LOG", nullptr);
    return result;
}

std::string WinDriveRig::requestLog() const
{
    // If no log was written, the stream does not open and the result is an empty text.
    std::ifstream in(requestLogPath_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

WinRun runPlain(const std::string& program, const std::vector<std::string>& args)
{
    return runWith(program, args, "");
}

void expectOutcome(const WinRun& run, const TwinOutcome& outcome)
{
    // Leaves only this function: a caller with checks of its own goes on to them.
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, static_cast<unsigned long>(outcome.exitStatus)) << run.out;
    EXPECT_TRUE(containsInOrder(run.out, outcome.out)) << run.out;
    for (const std::string& absent : outcome.absent) {
        EXPECT_EQ(run.out.find(absent), std::string::npos) << absent << " in " << run.out;
    }
}

DeviceMapUnit::DeviceMapUnit(int port, int bus, int targetId, int lun, const std::string& deviceName)
    : portKey_("HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port " + std::to_string(port))
{
    const std::string key = portKey_ + "\\Scsi Bus " + std::to_string(bus) + "\\Target Id " + std::to_string(targetId) +
                            "\\Logical Unit Id " + std::to_string(lun);
    HKEY handle = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &handle, nullptr),
              ERROR_SUCCESS)
        << key;
    // The size includes the terminating zero.
    EXPECT_EQ(RegSetValueExA(handle, "DeviceName", 0, REG_SZ, reinterpret_cast<const BYTE*>(deviceName.c_str()),
                             static_cast<DWORD>(deviceName.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

DeviceMapUnit::~DeviceMapUnit()
{
    // Removes the whole port, not just the one unit, so two objects with the same port must not be
    // alive together.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, portKey_.c_str());
}

std::string windowsErrorLine(unsigned long code)
{
    // The product prints the system's text with its own line end.
    return "\nSystem Error: " + std::to_string(code) + " " + systemMessageText(code) + "\n\n";
}
