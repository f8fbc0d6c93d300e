// The cases the Linux drive utilities and their Windows twins both run, in
// one place, so that the twins are seen to agree (and where they differ
// by design, how). The Linux tests run them through the interposer, the
// Windows tests through the -sim builds under Wine.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

// What one run must show: the exit status, fragments of standard output
// in order (line ends as "\n"), and texts that must not appear.
struct TwinOutcome {
    TwinOutcome(int status = 0, std::vector<std::string> inOrder = {}, std::vector<std::string> notShown = {})
        : exitStatus(status), out(std::move(inOrder)), absent(std::move(notShown))
    {
    }
    int exitStatus;
    std::vector<std::string> out;
    std::vector<std::string> absent;
};

// zuldReelcheck and zuldReelcheck64 are one program: one outcome, with the
// Windows build's own where the status texts differ.
struct ReelcheckTwinCase {
    const char* name;
    std::string state;             // lines after the default drive's
    std::vector<std::string> args; // after -f <device>
    TwinOutcome outcome;
    TwinOutcome windowsOutcome; // exit status -1: as `outcome`
};

// zuldOrvutil and zuldQelutil: the same drive and command line, each
// utility's own lines. `windowsError` is the Windows error whose System
// Error line (with the system's text) zuldQelutil must print, 0 for none.
struct TapeDriverTwinCase {
    const char* name;
    std::string state;
    std::vector<std::string> args; // after -f <device>
    TwinOutcome orvutil;
    TwinOutcome qelutil;
    unsigned long windowsError = 0;
};

const std::vector<ReelcheckTwinCase>& reelcheckTwinCases();
const std::vector<TapeDriverTwinCase>& tapeDriverTwinCases();

// The outcome a Windows run of the case must have.
const TwinOutcome& windowsOutcomeOf(const ReelcheckTwinCase& c);

// True when every fragment occurs in `text`, each after the one before.
bool containsInOrder(const std::string& text, const std::vector<std::string>& fragments);

void PrintTo(const ReelcheckTwinCase& c, std::ostream* os);
void PrintTo(const TapeDriverTwinCase& c, std::ostream* os);
