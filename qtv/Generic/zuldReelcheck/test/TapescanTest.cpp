/*
 * Runs tapescan.exe against a prepared SCSI device map in the registry and compares its whole
 * output. Each scenario lists keys with raw values; DeviceMap writes them below
 * HKEY_LOCAL_MACHINE, the program runs as a process of its own, and the destructor removes the
 * keys. The map is shared by the whole registry session, so these tests must not run at the same
 * time as others that change it. A last test takes the map away altogether and puts an empty one
 * back.
 */
#include "SystemMessage.h"
#include "WinProcess.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const std::string kDeviceMap = "HARDWARE\\DEVICEMAP\\Scsi";

struct Value {
    std::string name;
    DWORD type;
    // Holds zero bytes too, so a case can leave out the terminator or put text behind it.
    std::string data; // the bytes as stored
};

Value text(const std::string& name, const std::string& value)
{
    // The terminator is part of the stored size, as the registry expects for REG_SZ: "Tape0" is
    // stored as 6 bytes.
    return {name, REG_SZ, value + '\0'};
}

struct Key {
    std::string path; // below the device map
    std::vector<Value> values;
};

struct Scenario {
    const char* name;
    std::vector<Key> keys;
    // Written with plain "\n"; the test converts the line ends before comparing.
    std::string expected;
};

const std::string kUnit = "Scsi Port 0\\Scsi Bus 0\\Target Id 1\\Logical Unit Id 0";
const std::string kIbm = "IBM     ULT3580-TD5     C7R3";

// The message text comes from the system at run time, because its wording can depend on the
// system. ERROR_MORE_DATA is the status for a value that does not fit the buffer offered for it.
std::string moreDataLine()
{
    return "error:" + std::to_string(ERROR_MORE_DATA) + ", " + systemMessageText(ERROR_MORE_DATA) + "\n";
}

// The identifier's two leading blanks are printed even when it is missing, those of the serial
// number only when that value exists, be it empty. Texts with inner zeros are built with an
// explicit length, such as 9 for "IBM", a zero, "junk" and a zero, because a plain literal would
// end at the first zero. Port 3 is written before port 1 to show that the output follows the
// enumeration and not the order of creation. The table uses kUnit and kIbm, so they must stay
// defined above it.
const Scenario kScenarios[] = {
    {"EmptyMap", {}, ""},
    {"LowerCaseTypeWithoutSerialNumber",
     {{kUnit, {text("Type", "tapeperipheral"), text("DeviceName", "Tape0"), text("Identifier", kIbm)}}},
     "Tape:  Tape0  " + kIbm + "\n"},
    {"SerialNumberIsThirdField",
     {{kUnit,
       {text("Identifier", kIbm), text("SerialNumber", "1013000123"), text("DeviceName", "Tape0"),
        text("Type", "TapePeripheral")}}},
     "Tape:  Tape0  " + kIbm + "  1013000123\n"},
    {"EmptySerialNumberIsStillPresent",
     {{kUnit,
       {text("Type", "TapePeripheral"), text("DeviceName", "Tape0"), text("Identifier", kIbm),
        text("SerialNumber", "")}}},
     "Tape:  Tape0  " + kIbm + "  \n"},
    {"TapeWithoutDeviceNamePrintsNothing", {{kUnit, {text("Type", "TapePeripheral"), text("Identifier", kIbm)}}}, ""},
    {"ChangerPrintsNothing",
     {{kUnit, {text("Type", "MediumChangerPeripheral"), text("DeviceName", "Changer0"), text("Identifier", kIbm)}}},
     ""},
    {"DeviceTypeAndValueNamesInAnyCase",
     {{kUnit,
       {text("DEVICETYPE", "TapePeripheral"), text("devicename", "Tape2"), text("IDENTIFIER", "HP Ultrium"),
        text("serialnumber", "HU1")}}},
     "Tape:  Tape2  HP Ultrium  HU1\n"},
    {"TwoPortsInEnumerationOrder",
     {{"Scsi Port 3\\Scsi Bus 0\\Target Id 0\\Logical Unit Id 0",
       {text("Type", "TapePeripheral"), text("DeviceName", "Tape3"), text("Identifier", "third")}},
      {"Scsi Port 1\\Scsi Bus 0\\Target Id 0\\Logical Unit Id 0",
       {text("Type", "TapePeripheral"), text("DeviceName", "Tape1"), text("Identifier", "first")}}},
     "Tape:  Tape1  first\nTape:  Tape3  third\n"},
    {"UnitsOfOneBusAndDiskBetween",
     {{"Scsi Port 0\\Scsi Bus 0\\Target Id 0\\Logical Unit Id 0",
       {text("Type", "DiskPeripheral"), text("DeviceName", "PhysicalDrive0"), text("Identifier", "disk")}},
      {"Scsi Port 0\\Scsi Bus 0\\Target Id 4\\Logical Unit Id 0",
       {text("Type", "TapePeripheral"), text("DeviceName", "Tape4"), text("Identifier", "lun0")}},
      {"Scsi Port 0\\Scsi Bus 0\\Target Id 4\\Logical Unit Id 1",
       {text("Type", "TapePeripheral"), text("DeviceName", "Tape5"), text("Identifier", "lun1")}}},
     "Tape:  Tape4  lun0\nTape:  Tape5  lun1\n"},
    {"DescendantsBeforeTheKeyItself",
     {{"Scsi Port 0", {text("Type", "TapePeripheral"), text("DeviceName", "TapeOuter"), text("Identifier", "outer")}},
      {"Scsi Port 0\\Scsi Bus 0",
       {text("Type", "TapePeripheral"), text("DeviceName", "TapeInner"), text("Identifier", "inner")}}},
     "Tape:  TapeInner  inner\nTape:  TapeOuter  outer\n"},
    {"ValuesOfOtherTypesAreIgnored",
     {{kUnit, {text("Type", "TapePeripheral"), {"DeviceName", REG_BINARY, "Tape9"}, {"Identifier", REG_DWORD, "abcd"}}},
      {"Scsi Port 2\\Scsi Bus 0\\Target Id 0\\Logical Unit Id 0",
       {text("Type", "TapePeripheral"),
        text("DeviceName", "Tape8"),
        {"Identifier", REG_MULTI_SZ, std::string("x\0\0", 3)}}}},
     "Tape:  Tape8  \n"},
    {"StringsWithoutTerminatorOrWithTextAfterIt",
     {{kUnit,
       {text("Type", "TapePeripheral"),
        {"DeviceName", REG_SZ, "Tape7"},
        {"Identifier", REG_SZ, std::string("IBM\0junk\0", 9)}}}},
     "Tape:  Tape7  IBM\n"},
    {"LongTextsAreCut",
     {{kUnit,
       {text("Type", "TapePeripheral"), text("DeviceName", std::string(600, 'D')),
        text("Identifier", std::string(511, 'I') + "cut"), text("SerialNumber", std::string(63, 'S') + "cut")}}},
     "Tape:  " + std::string(511, 'D') + "  " + std::string(511, 'I') + "  " + std::string(63, 'S') + "\n"},
    {"UnreadableValueGivesErrorLineAndWalkGoesOn",
     {{kUnit,
       {{"Inquiry", REG_BINARY, std::string(20000, 'x')},
        text("Type", "TapePeripheral"),
        text("DeviceName", "Tape0"),
        text("Identifier", kIbm)}},
      {"Scsi Port 1\\Scsi Bus 0\\Target Id 0\\Logical Unit Id 0",
       {text("Type", "TapePeripheral"), text("DeviceName", "Tape1"), text("Identifier", "next")}}},
     moreDataLine() + "Tape:  Tape0  " + kIbm + "\nTape:  Tape1  next\n"},
};

// Writes the scenario's keys into the session's device map as volatile
// keys and removes them again when the test is done.
class DeviceMap {
public:
    // A failed ASSERT inside create leaves only that call, so the remaining keys are still
    // written; the test is marked as failed all the same.
    explicit DeviceMap(const std::vector<Key>& keys)
    {
        for (const Key& key : keys) {
            create(key);
        }
    }
    // A copy would delete the keys at its own end, while the original still needs them.
    DeviceMap(const DeviceMap&) = delete;
    DeviceMap& operator=(const DeviceMap&) = delete;
    ~DeviceMap()
    {
        // Deleting from the port key downwards also takes the bus and target keys that were
        // created on the way to a unit.
        for (const std::string& port : ports_) {
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, (kDeviceMap + "\\" + port).c_str());
        }
    }

private:
    void create(const Key& key)
    {
        // Recorded before the key is created, so a half-finished creation is cleaned up too. The
        // set keeps one entry for several units of a port, and a path without a backslash, such as
        // "Scsi Port 0", is taken whole.
        ports_.insert(key.path.substr(0, key.path.find('\\')));
        HKEY handle = nullptr;
        // Missing keys along the path are created as well, and an existing key is simply opened.
        // Volatile keys are not saved to disk, so nothing outlives the registry session even if
        // the destructor never runs.
        LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kDeviceMap + "\\" + key.path).c_str(), 0, nullptr,
                                      REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
        // Returns before the values are written, since there is no valid handle to write to.
        ASSERT_EQ(status, ERROR_SUCCESS) << key.path;
        for (const Value& value : key.values) {
            // The size is that of the data as given, not a string length, which is what lets
            // malformed strings and binary values reach the registry unchanged.
            status =
                RegSetValueExA(handle, value.name.c_str(), 0, value.type,
                               reinterpret_cast<const BYTE*>(value.data.data()), static_cast<DWORD>(value.data.size()));
            EXPECT_EQ(status, ERROR_SUCCESS) << key.path << " " << value.name;
        }
        RegCloseKey(handle);
    }

    std::set<std::string> ports_;
};

ProgramRun runTapescan()
{
    return runProgram(programFolder() + "tapescan.exe", "tapescan.exe", 10000);
}

// Without this, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

// Standard output is in text mode, so each line ends as Windows lines do.
std::string windowsLines(const std::string& lines)
{
    std::string converted;
    for (char c : lines) {
        // The one-character string gives both branches a common type, std::string.
        converted += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return converted;
}

class TapescanTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(TapescanTest, PrintsTapeUnitsOfTheDeviceMap)
{
    // Has to exist before the program starts and stays until the end of the test, past the checks.
    DeviceMap map(GetParam().keys);
    ProgramRun run = runTapescan();
    // Exit code and output say nothing about a program that did not end in time.
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, windowsLines(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(DeviceMaps, TapescanTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

TEST(TapescanWithoutDeviceMapTest, PrintsNothingAndExitsZero)
{
    // The key must exist for this to succeed; if it cannot be deleted, the test stops before
    // running the program.
    ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, kDeviceMap.c_str()), ERROR_SUCCESS);
    ProgramRun run = runTapescan();
    HKEY restored = nullptr;
    // The map is put back before the run is judged, so a failed ASSERT below cannot leave later
    // tests without it. It comes back empty.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDeviceMap.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &restored, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(restored);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "");
}

} // namespace
