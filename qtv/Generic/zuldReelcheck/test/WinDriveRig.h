// Runs the Windows drive utilities inside Wine: the -sim builds against
// the tape-drive model (its state in a file of the test's own), the
// products against whatever the system has, and the device map entries a
// test needs, removed again when it ends.
#pragma once

#include "DriveTwinCases.h"
#include "TempFolder.h"
#include "WinProcess.h"

#include <string>
#include <vector>

// The device name the model is served at.
extern const char* const WIN_DEVICE;

// One run: exit status as read inside Wine (whole, above 255 too) and the
// output with the Windows line ends turned into "\n".
struct WinRun {
    bool ended = false;
    unsigned long exitCode = 0;
    std::string out;
};

class WinDriveRig {
public:
    // The default drive with `extraState` lines after its own.
    explicit WinDriveRig(const std::string& extraState = "");

    // `program` (the .exe beside the test) with `args`; the model is served
    // at WIN_DEVICE as `kind` ("tape" behind the pass-through, "orvtape"
    // behind the maker's driver).
    WinRun run(const std::string& program, const std::vector<std::string>& args,
               const std::string& kind = "tape") const;
    // The pass-through records the runs sent (see the -sim device layer).
    std::string requestLog() const;

private:
    TempFolder folder_;
    std::string statePath_;
    std::string requestLogPath_;
};

// A program run with no device served at all.
WinRun runPlain(const std::string& program, const std::vector<std::string>& args);

// The exit status, the fragments in order, none of the absent texts.
void expectOutcome(const WinRun& run, const TwinOutcome& outcome);

// One logical unit of the registry's SCSI device map, removed on leaving.
class DeviceMapUnit {
public:
    DeviceMapUnit(int port, int bus, int targetId, int lun, const std::string& deviceName);
    DeviceMapUnit(const DeviceMapUnit&) = delete;
    DeviceMapUnit& operator=(const DeviceMapUnit&) = delete;
    ~DeviceMapUnit();

private:
    std::string portKey_;
};

// "\nSystem Error: <code> <the system's text>\n" as zuldQelutil prints it.
std::string windowsErrorLine(unsigned long code);
