/*
 * Supplies the case tables for both pairs of drive utilities and the helpers for judging a run. A
 * case gives the drive's state, the arguments after the device and the expected outcome; a test
 * looks for the outcome's fragments in order and for the texts that must be absent. Both tables
 * are function-local statics, built on the first call and shared from then on. They copy the
 * string constants below, so that first call must not come from another file's static initialiser.
 */
#include "DriveTwinCases.h"

namespace {

// Result lines carry their own leading newline, so a fragment also proves that the result began on
// a new line.
const std::string SUCCESS = "\nSuccess:\n";
const std::string NOT_READY = "\nSystem Error: 46 Device not ready\n";
const std::string INQUIRY_LINES = "\tManufacturer................ZULD    \n"
                                  "\tMachine Type and Model......REELDRIVE 7252  \n"
                                  "\tSerial Number...............RC0001234567\n"
                                  "\tDevice Specific.(FW)........1.07\n";
// Stops after the third byte, whose value 2 is the sense key for not ready; the bytes after it are
// left open.
const std::string NOT_READY_SENSE = "\nSCSI Sense Error: 0x70 0x00 0x02 ";
const std::string LABEL = "Found QEL label: A00001\n";
// The serial field of the maker's Windows driver: 36 characters, blank-filled.
const std::string FIELD_SERIAL = "RC0001234567" + std::string(24, ' ');

} // namespace

// Both builds share an outcome unless a row ends in one of its own. Failing rows list "Success" as
// absent, because matching fragments alone would not notice a success line printed after the
// error.
const std::vector<ReelcheckTwinCase>& reelcheckTwinCases()
{
    // The fields are name, drive state, arguments, outcome and Windows outcome. A final {-1} means
    // that Windows must behave the same; it has to be written out, since an omitted outcome would
    // default to exit status 0 and be taken as real. The serial case has a trailing blank in its
    // argument, which is enough to make the comparison fail with status 1. The counter
    // 12345678901234 and the capacity 5120000000 both exceed 4294967295, so a 32-bit value or
    // print format would show a wrong number.
    static const std::vector<ReelcheckTwinCase> cases = {
        {"Loads", "loaded 0\n", {"load"}, {0, {"Loading tape...done\n", SUCCESS}}, {-1}},
        {"Unloads", "", {"unload"}, {0, {"Unloading tape...done\n", SUCCESS}}, {-1}},
        {"Inquiry",
         "",
         {"inquiry"},
         {0, {"Retrieving inquiry data...done\n\n" + INQUIRY_LINES + SUCCESS}, {"SCSI Sense Error"}},
         {-1}},
        {"Rewinds", "position 3\n", {"rewind"}, {0, {"Rewinding drive...done\n", SUCCESS}}, {-1}},
        {"TestUnitReady", "", {"tur"}, {0, {"Test unit ready...done\n", SUCCESS}}, {-1}},
        {"AnotherSerialNumber",
         "",
         {"-n", "RC0001234567 ", "tur"},
         {1, {"\nSerialnumber Check Error: RC0001234567\n"}, {"Success"}},
         {-1}},
        {"LogPageDump",
         "",
         {"logpage", "0x0c"},
         {0, {"Reading log sense page 0x0c...done\n", "\nLog Sense,  Length 84\n\n", SUCCESS}},
         {-1}},
        // Counters beyond 32 bits print alike on both runtimes.
        {"LogSenseCounters",
         "log 0x0c 0x0000 8 12345678901234\n",
         {"logsense"},
         {0,
          {"Reading log sense page 0x02...done\nDriveCartridgeAccessSoftWriteErrorCount: 12\n",
           "Reading log sense page 0x0C...done\nDriveCartridgeAccessByteWriteCount: 12345678901234\n",
           "WriteCompression: ", "Reading log sense page 0x38...done\nNominalCapacity: 5120000000\n",
           "Reading TapeAlert log page 0x2E...done\nTapeAlertFlags: none\n", SUCCESS}},
         {-1}},
        {"UnknownLogPageIsNotReady", "", {"logpage", "0x15"}, {46, {NOT_READY}, {"Success"}}, {-1}},
        {"LoadWithoutCartridge",
         "fault 0x1b check 2 0x3a 0x00\n",
         {"load"},
         {46, {"Loading tape...", NOT_READY_SENSE, "Sense key 2, asc 3a, ascq 0.\n", NOT_READY}, {"Success"}},
         {-1}},
        {"ReadsTheLabel", "", {"readqellbl"}, {0, {"Reading from tape...done\n" + LABEL, SUCCESS}}, {-1}},
        {"UnknownCommand",
         "",
         {"frobnicate"},
         {22, {"Unknown command: frobnicate\n", "\nSystem Error: 22 Device error\n"}},
         {-1}},
        // The status texts are the platform's: Linux gives the system's
        // text of the number, Windows its own words.
        {"ReservationConflict",
         "fault 0x00 status 0x18 times 2\n",
         {"tur"},
         {16, {"Test unit ready...", "\nSystem Error: 16 Device or resource busy\n"}, {"Success"}},
         {16, {"Test unit ready...", "\nSystem Error: 16 Device busy\n"}, {"Success"}}},
        // An adapter fault: Linux reports the adapter's outcome, Windows a
        // failed request.
        {"AdapterFault",
         "fault 0x01 host 7\n",
         {"rewind"},
         {5, {"Rewinding drive...", "\nSystem Error: 5 Input/output error\n"}, {"Success"}},
         {2, {"Rewinding drive...", "\nSystem Error: 2 Device error\n"}, {"Success"}}},
    };
    return cases;
}

// These two utilities differ in wording and exit status, so a row spells out both outcomes in
// full.
const std::vector<TapeDriverTwinCase>& tapeDriverTwinCases()
{
    // The last field is left out where no Windows error is expected and is then 0. In the refused
    // load, zuldOrvutil ends with 1 and prints no System Error line, whereas zuldQelutil ends with
    // the Windows error 21 itself. The two serial rows mirror each other: the bare 12 characters
    // match on Linux and fail on Windows, and the field of 36 does the reverse. The "done" and
    // "Reading" entries among the absent texts hold zuldQelutil to its shorter output.
    static const std::vector<TapeDriverTwinCase> cases = {
        {"Loads",
         "loaded 0\n",
         {"load"},
         {0, {"Loading tape...done\n", SUCCESS}},
         {0, {"Loading tape...", SUCCESS}, {"done"}}},
        {"Unloads",
         "",
         {"unload"},
         {0, {"Unloading tape...done\n", SUCCESS}},
         {0, {"Unloading tape...", SUCCESS}, {"done"}}},
        {"TestUnitReady",
         "",
         {"tur"},
         {0, {"Test unit ready...done\n", SUCCESS}},
         {0, {"Test unit ready...", SUCCESS}}},
        // Serial numbers are compared whole, blanks included: the Windows
        // driver's field keeps its trailing blanks.
        {"TestUnitReadyWithTheSerial",
         "",
         {"-n", "RC0001234567", "tur"},
         {0, {"Test unit ready...done\n", SUCCESS}},
         {1, {"Test unit ready...", "\nSerialnumber Check Error: " + FIELD_SERIAL + "\n"}, {"Success"}}},
        {"TestUnitReadyWithTheBlankFilledSerial",
         "",
         {"-n", FIELD_SERIAL, "tur"},
         {1, {"\nSerialnumber Check Error: RC0001234567\n"}, {"Success"}},
         {0, {"Test unit ready...", SUCCESS}}},
        {"AnotherSerialNumber",
         "",
         {"-n", "RC0001234567 ", "tur"},
         {1, {"\nSerialnumber Check Error: RC0001234567\n"}, {"Success"}},
         {1, {"\nSerialnumber Check Error: " + FIELD_SERIAL + "\n"}, {"Success"}}},
        // The Linux driver's inquiry record holds 8 characters of the product.
        {"Inquiry",
         "",
         {"inquiry"},
         {0, {"\tMachine Type and Model......REELDRIV\n", SUCCESS}},
         {0,
          {"\tManufacturer................ZULD    \n\tMachine Type and Model......REELDRIVE 7252  \n"
           "\tSerial Number..............." +
           FIELD_SERIAL + "\n\tDevice Specific.(FW)........1.07\n" + SUCCESS},
          {"Retrieving"}}},
        {"Rewinds", "position 3\n", {"rewind"}, {0, {"Rewinding drive...done\n", SUCCESS}}, {0, {SUCCESS}}},
        {"Erases", "", {"erase"}, {1, {"Unknown command: erase\n"}, {"Success"}}, {0, {SUCCESS}}},
        {"ReadsTheLabel",
         "",
         {"readqellbl"},
         {0, {"Reading from tape...done\n" + LABEL, SUCCESS}},
         {0, {LABEL, SUCCESS}, {"SCSI Sense Error"}}},
        // A drive that refuses the load: the sense lines on both, on Windows
        // after the driver's error.
        {"LoadRefusedAsNotReady",
         "fault 0x1b check 2 0x04 0x01\n",
         {"load"},
         {1, {"Loading tape...", NOT_READY_SENSE, "Sense key 2, asc 4, ascq 1.\n"}, {"Success", "System Error"}},
         {21,
          {"Loading tape...", "\nSystem Error: 21 ", NOT_READY_SENSE, "Sense key 2, asc 4, ascq 1.\n"},
          {"Success"}},
         21},
        // An adapter fault leaves no sense: the driver's request sense then
        // gets what the drive reports now. The Windows error is above 255.
        {"AdapterFault",
         "fault 0x01 host 7\n",
         {"rewind"},
         {1, {"Rewinding drive...\n"}, {"Success"}},
         {1117, {"\nSystem Error: 1117 ", "\nSCSI Sense Error: 0x70 ", "Sense key 0, asc 0, ascq 0.\n"}, {"Success"}},
         1117},
        // zuldQelutil reads all five pages before it prints, without progress texts.
        {"LogSenseCounters",
         "log 0x0c 0x0000 8 12345678901234\n",
         {"logsense"},
         {0,
          {"Reading log sense page 0x02...done\nDriveCartridgeAccessSoftWriteErrorCount: 12\n",
           "Reading log sense page 0x0C...done\nDriveCartridgeAccessByteWriteCount: 12345678901234\n", SUCCESS}},
         {0,
          {"DriveCartridgeAccessSoftWriteErrorCount: 12\n", "DriveCartridgeAccessSoftReadErrorCount: 7\n",
           "DriveCartridgeAccessByteWriteCount: 12345678901234\n", "NonMediumErrors: 2\n", "TapeAlertFlags: none\n",
           SUCCESS},
          {"Reading"}}},
        {"StatusShowsTheSenseRecord",
         "",
         {"status"},
         {0, {"\nDriveSenseData: "}},
         {0, {"\nDriveSenseData: "}, {"Success"}}},
        {"MissingSerialNumber",
         "",
         {"-n"},
         {1, {"error: missing serial number for -n option\n", "usage: zuldOrvutil"}},
         {1, {"error: missing serial number for -n option\n", "usage: zuldQelutil"}}},
    };
    return cases;
}

// Takes the earliest match for each fragment, which leaves the most text for the following ones,
// so no second attempt is needed. An empty list is always satisfied.
bool containsInOrder(const std::string& text, const std::vector<std::string>& fragments)
{
    std::size_t at = 0;
    for (const std::string& fragment : fragments) {
        const std::size_t found = text.find(fragment, at);
        if (found == std::string::npos) {
            return false;
        }
        // Continues behind the match, so fragments cannot share characters. With "done\n" and
        // "\nSuccess:\n", the text "done\nSuccess:\n" fails: its one newline is used up by the
        // first fragment, and a blank line is needed for the second.
        at = found + fragment.size();
    }
    return true;
}

// Returns a reference into c, so the case must outlive the result; the static tables do. The value
// -1 serves as a marker and is never compared with a real exit status.
const TwinOutcome& windowsOutcomeOf(const ReelcheckTwinCase& c)
{
    return c.windowsOutcome.exitStatus == -1 ? c.outcome : c.windowsOutcome;
}

// gtest finds this by argument type and prints the case name instead of the struct's bytes.
void PrintTo(const ReelcheckTwinCase& c, std::ostream* os)
{
    *os << c.name;
}

// Same for the second table's type; gtest needs an overload for each.
void PrintTo(const TapeDriverTwinCase& c, std::ostream* os)
{
    *os << c.name;
}
