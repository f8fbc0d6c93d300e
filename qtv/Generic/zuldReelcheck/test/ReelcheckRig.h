// Runs the real zuldReelcheck (or any program) against the tape-drive model
// through the interposer, with the drive's state in a file of the test's
// own, so consecutive runs see one drive.
#pragma once

#include "DriveTwinCases.h"
#include "TapeDrive.h"
#include "TempDir.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct RunResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

class DriveRig {
public:
    static constexpr const char* DEVICE = "/dev/sg0";

    // The default drive with `extraState` lines after its own (later lines win).
    explicit DriveRig(const std::string& extraState = "");
    DriveRig(const std::string& baseState, const std::string& extraState);
    // A state that is a whole drive (it starts with the vendor line)
    // replaces the default drive; any other adds to it.
    static DriveRig forState(const std::string& state);

    const std::string& statePath() const { return statePath_; }
    const TempDir& dir() const { return dir_; }
    // The drive as the runs left it.
    TapeDrive drive() const;

    // zuldReelcheck with `args`, speaking as `initiator`.
    RunResult reelcheck(const std::vector<std::string>& args, unsigned int initiator = 1) const;
    // Any program, the interposer preloaded; `wrapper` (such as devns) goes
    // before it; the drive is served at `device` as `kind` ("tape" as SCSI
    // generic, "orvtape" behind the maker's tape driver).
    RunResult run(const std::vector<std::string>& argv, unsigned int initiator = 1, const std::string& device = DEVICE,
                  const std::vector<std::string>& wrapper = {}, const std::string& kind = "tape",
                  const std::vector<std::string>& extraEnv = {}) const;

private:
    TempDir dir_;
    std::string statePath_;
    mutable int runs_ = 0;
};

// One row of a command table: the drive, the arguments, what the run must
// show and leave behind.
struct DriveCase {
    const char* name;
    std::string state; // see DriveRig::forState
    std::vector<std::string> args;
    int exitStatus;
    std::vector<std::string> out;
    std::vector<std::string> absent = {};
    std::function<void(const DriveRig&)> check = {};
};

std::ostream& operator<<(std::ostream& os, const DriveCase& c);

// The default drive without its tape, so a case can give its own.
std::string defaultDriveWithoutTape();

// The exit status, the fragments in order, and none of the absent texts.
void expectRun(const RunResult& r, int exitStatus, const std::vector<std::string>& inOrder,
               const std::vector<std::string>& absent);

// A readable name for a parameterised case.
std::string caseName(const std::string& text);
