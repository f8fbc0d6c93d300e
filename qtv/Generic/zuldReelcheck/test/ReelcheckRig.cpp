/*
 * Runs a program as a child process with the SCSI interposer preloaded and a modelled tape drive
 * behind it. The constructors write the drive's state to a file in a temporary directory, and
 * run() passes that path to the interposer through the environment, waits for the child and
 * collects its output. drive() parses the same file again, so a check sees what earlier runs left
 * behind. The free functions compare a run's result with what is expected and prepare states and
 * names for the test tables.
 */
#include "ReelcheckRig.h"

#include "ChildProcess.h"
#include "FileWait.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

std::string asanOptions()
{
    // The interposer comes before the sanitizer runtime in a sanitized
    // zuldReelcheck; the runtime must accept that.
    const char* inherited = std::getenv("ASAN_OPTIONS");
    // Inherited options are kept and the rig's own goes last, where it wins over an earlier
    // setting of the same option. With "detect_leaks=0" inherited, the result is
    // "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0".
    return std::string("ASAN_OPTIONS=") + (inherited != nullptr ? std::string(inherited) + ":" : "") +
           "verify_asan_link_order=0";
}

} // namespace

DriveRig::DriveRig(const std::string& extraState) : DriveRig(TapeDrive::defaultState(), extraState)
{
}

// statePath_ is built from dir_, so dir_ must stay declared before it in the class.
DriveRig::DriveRig(const std::string& baseState, const std::string& extraState) : statePath_(dir_.file("drive.state"))
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a child can open it.
    std::ofstream(statePath_) << baseState << extraState;
}

DriveRig DriveRig::forState(const std::string& state)
{
    // rfind() with position 0 can match only at the start, so this is a prefix test. "vendor"
    // further down in the text does not make the state a whole drive.
    return state.rfind("vendor ", 0) == 0 ? DriveRig(state, "") : DriveRig(state);
}

TapeDrive DriveRig::drive() const
{
    return TapeDrive(readWholeFile(statePath_));
}

RunResult DriveRig::reelcheck(const std::vector<std::string>& args, unsigned int initiator) const
{
    std::vector<std::string> argv{ZULD_REELCHECK_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, initiator);
}

RunResult DriveRig::run(const std::vector<std::string>& argv, unsigned int initiator, const std::string& device,
                        const std::vector<std::string>& wrapper, const std::string& kind,
                        const std::vector<std::string>& extraEnv) const
{
    // Each run gets its own pair of output files, starting with out1 and err1. The counter is
    // mutable because run() is const.
    const int n = ++runs_;
    ChildProcess::Options options;
    options.stdoutPath = dir_.file("out" + std::to_string(n));
    options.stderrPath = dir_.file("err" + std::to_string(n));
    options.env = {std::string("LD_PRELOAD=") + ZULD_SCSI_INTERPOSER_PATH,
                   "ZULD_SCSI_DEVICES=" + device + "=" + kind + ":" + statePath_,
                   "ZULD_SCSI_INITIATOR=" + std::to_string(initiator), asanOptions()};
    options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<std::string> command = wrapper;
    command.insert(command.end(), argv.begin(), argv.end());
    ChildProcess child(command, options);
    RunResult result;
    const std::optional<int> status = child.wait(std::chrono::seconds(60));
    if (!status) {
        // Names the program itself rather than the wrapper, so argv must not be empty.
        throw std::runtime_error(argv[0] + " did not end within 60 s");
    }
    result.exitStatus = *status;
    result.out = readWholeFile(options.stdoutPath);
    result.err = readWholeFile(options.stderrPath);
    return result;
}

std::ostream& operator<<(std::ostream& os, const DriveCase& c)
{
    return os << c.name;
}

std::string defaultDriveWithoutTape()
{
    const std::string state = TapeDrive::defaultState();
    // Cuts everything from the first "block " on, so whatever the default state holds after that
    // point goes too. If there were none, find() would give npos and the whole state would be
    // returned.
    return state.substr(0, state.find("block "));
}

void expectRun(const RunResult& r, int exitStatus, const std::vector<std::string>& inOrder,
               const std::vector<std::string>& absent)
{
    EXPECT_EQ(r.exitStatus, exitStatus) << r.out << r.err;
    EXPECT_TRUE(containsInOrder(r.out, inOrder)) << r.out;
    for (const std::string& text : absent) {
        EXPECT_EQ(r.out.find(text), std::string::npos) << text << " in " << r.out;
    }
}

std::string caseName(const std::string& text)
{
    std::string name;
    for (char c : text) {
        // isalnum() is undefined for negative values, hence the cast. "log-sense 0x0c" becomes
        // "log_sense_0x0c"; texts that differ only in punctuation get the same name, while
        // GoogleTest wants unique ones within a suite.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}
