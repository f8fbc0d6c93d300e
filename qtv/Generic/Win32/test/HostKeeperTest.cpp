#include "ChildCommandLine.h"
#include "DebugMonitor.h"
#include "EventLogMailslot.h"
#include "ServiceRig.h"
#include "StandInInterpreter.h"
#include "TempFolder.h"
#include "WinProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;

constexpr DWORD kStartBoundMilliseconds = 5000;
constexpr DWORD kEntryBoundMilliseconds = 5000;

// One start of the stand-in interpreter as it logged it.
struct InterpreterStart {
    DWORD processId = 0;
    ULONGLONG tick = 0;
    std::string program;
    std::string script;
    int argumentCount = 0;
};

std::vector<InterpreterStart> readStarts(const std::string& logPath)
{
    std::vector<InterpreterStart> starts;
    std::ifstream log(logPath);
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        InterpreterStart start;
        std::string processId, tick, count;
        std::getline(fields, processId, '\t');
        std::getline(fields, tick, '\t');
        std::getline(fields, start.program, '\t');
        std::getline(fields, start.script, '\t');
        std::getline(fields, count, '\t');
        start.processId = std::stoul(processId);
        start.tick = std::stoull(tick);
        start.argumentCount = std::stoi(count);
        starts.push_back(start);
    }
    return starts;
}

// Compares the files behind the two paths and not their spelling, so differences in case or short
// names do not matter. Both files must exist.
bool samePath(const std::string& a, const std::string& b)
{
    return std::filesystem::equivalent(a, b);
}

// The debug output of one run from start to stop, with `controlsBefore`
// other control requests handled while it ran. The control handler's
// "Signal" text and the service thread's "stopped" text come from two
// threads after the stop event is set, so either may come first.
void expectRunAndStopTexts(std::vector<std::string> texts, int controlsBefore = 0)
{
    // Two texts from the start, one per control request including the stop, then the signal and
    // stopped texts: 5 for a plain run, 6 with one interrogate before the stop.
    ASSERT_EQ(texts.size(), 5u + controlsBefore);
    if (texts.back() != "SetTheServiceStatus, SERVICE_STOPPED\n") {
        // Puts the stopped text last when the signal text overtook it, so that one expected list
        // serves both orders.
        std::swap(texts[texts.size() - 2], texts.back());
    }
    std::vector<std::string> expected = {"Entered service code\n", "SetTheServiceStatus, SERVICE_RUNNING\n"};
    // The extra one is the stop request itself, which passes through the same control function.
    expected.insert(expected.end(), controlsBefore + 1, "SetTheServiceStatus, Service_Ctrl function\n");
    expected.push_back("Signal service_main thread\n");
    expected.push_back("SetTheServiceStatus, SERVICE_STOPPED\n");
    EXPECT_EQ(texts, expected);
}

class HostKeeperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.path() + "\\my tools");
        std::filesystem::create_directories(folder.path() + "\\my scripts");
        std::string standIn = programFolder() + "standin_interpreter.exe";
        ASSERT_TRUE(CopyFileA(standIn.c_str(), interpreter.c_str(), FALSE)) << GetLastError();
        // What an unquoted command line would start in place of the interpreter.
        ASSERT_TRUE(CopyFileA(standIn.c_str(), trap.c_str(), FALSE)) << GetLastError();
        started = CreateSemaphoreA(nullptr, 0, 1000, kStartSemaphore);
        ASSERT_NE(started, nullptr) << GetLastError();
    }

    void TearDown() override { CloseHandle(started); }

    void writeScript(const std::string& mode) { std::ofstream(script) << mode << "\n" << logPath << "\n"; }

    // The service's command line: the program and its two paths.
    std::string serviceCommandLine(const std::string& program, const std::string& perlExe)
    {
        return quoteArgument(program) + " " + quoteArgument(perlExe) + " " + quoteArgument(script);
    }

    // Adds the running test's name, so that tests do not share a service name.
    std::string serviceName() const
    {
        return std::string("zuldHostKeeper") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // Takes one start off the semaphore; calling it three times therefore waits for three separate
    // starts.
    bool waitForStart() { return WaitForSingleObject(started, kStartBoundMilliseconds) == WAIT_OBJECT_0; }

    // Sends stop and waits until the service reports stopped with exit code
    // 0 and its process has ended by itself with status 0.
    void stop(ServiceRig& service)
    {
        SERVICE_STATUS answer{};
        ASSERT_TRUE(service.control(SERVICE_CONTROL_STOP, answer)) << GetLastError();
        ASSERT_TRUE(service.waitForState(SERVICE_STOPPED, 10s));
        EXPECT_EQ(service.status().dwWin32ExitCode, 0u);
        // Starts from a value other than 0, so that an exit code that was not filled in cannot
        // pass for success.
        DWORD exitCode = STILL_ACTIVE;
        ASSERT_TRUE(service.waitForProcessEnd(10s, exitCode));
        EXPECT_EQ(exitCode, 0u);
    }

    // Called by the monitor while the service waits in its debug output, so
    // at "stopped" it sees the children as they were when stopped was told.
    void onDebugMessage(const DebugMessage& message)
    {
        if (message.text != "SetTheServiceStatus, SERVICE_STOPPED\n") {
            return;
        }
        // With no start logged the loop leaves this true, so tests that rely on the result first
        // make sure that a start took place.
        bool allEnded = true;
        for (const InterpreterStart& start : readStarts(logPath)) {
            allEnded = allEnded && processHasEnded(start.processId);
        }
        childrenEndedAtStopped = allEnded ? 1 : 0;
    }

    // Declared first because the paths below are built from it, and destroyed last, after the
    // members that use those paths.
    TempFolder folder;
    std::string interpreter = folder.path() + "\\my tools\\interp.exe";
    // CreateProcess tries an unquoted path at each blank in turn, so `...\my tools\interp.exe`
    // would be tried as `...\my.exe` before the real interpreter.
    std::string trap = folder.path() + "\\my.exe";
    std::string script = folder.path() + "\\my scripts\\host manager.pl";
    std::string logPath = folder.path() + "\\starts.log";
    std::string simService = programFolder() + "hostkeeper-sim.exe";
    HANDLE started = nullptr;
    // -1: the stopped text was not seen; 0: a child was still running at that moment; 1: every
    // logged child had ended.
    std::atomic<int> childrenEndedAtStopped{-1};
    EventLogMailslot events;
    // Declared last and so destroyed first: its destructor joins the thread that still uses
    // logPath and childrenEndedAtStopped.
    DebugMonitor monitor{[this](const DebugMessage& message) { onDebugMessage(message); }};
};

TEST_F(HostKeeperTest, RestartsScriptThatEndsAtOnceAboutOnceASecond)
{
    writeScript("exit");
    ServiceRig service(serviceName(), serviceCommandLine(simService, interpreter));
    service.start();
    for (int start = 0; start < 3; ++start) {
        ASSERT_TRUE(waitForStart()) << "start " << start;
    }
    stop(service);

    std::vector<InterpreterStart> starts = readStarts(logPath);
    // More than three are allowed, since another start can fall between the third wait and the
    // stop.
    ASSERT_GE(starts.size(), 3u);
    for (size_t i = 1; i < starts.size(); ++i) {
        // The ticks come from the interpreters themselves, so delays in this test's own waiting do
        // not count. A gap of 1010 ms passes; one of 50 ms would mean restarts without a pause.
        ULONGLONG gap = starts[i].tick - starts[i - 1].tick;
        EXPECT_GE(gap, 900u) << "between starts " << i - 1 << " and " << i;
        EXPECT_LT(gap, 3000u) << "between starts " << i - 1 << " and " << i;
    }
    for (const InterpreterStart& start : starts) {
        // The program path is what Windows reports for the running module and may be spelled
        // differently, whereas the script is an argument that must arrive unchanged.
        EXPECT_TRUE(samePath(start.program, interpreter)) << start.program;
        EXPECT_EQ(start.script, script);
        EXPECT_EQ(start.argumentCount, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(trap + ".log")) << "a path with blanks started another program";

    // The success entry is expected once, although the script was started at least three times.
    EXPECT_EQ(events.pending(),
              (std::vector<std::string>{"Argument 1 (PerlExe) =>" + interpreter, "Argument 2 (PerlScr) =>" + script,
                                        "Service process successfully started"}));
    expectRunAndStopTexts(monitor.textsOf(service.processId()));
}

TEST_F(HostKeeperTest, InterrogateLeavesRunningChildAloneAndStopEndsItBeforeStopped)
{
    writeScript("stay");
    ServiceRig service(serviceName(), serviceCommandLine(simService, interpreter));
    service.start();
    ASSERT_TRUE(waitForStart());
    std::vector<InterpreterStart> starts = readStarts(logPath);
    ASSERT_EQ(starts.size(), 1u);

    SERVICE_STATUS answer{};
    ASSERT_TRUE(service.control(SERVICE_CONTROL_INTERROGATE, answer)) << GetLastError();
    EXPECT_EQ(answer.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    // The answer to the request and the debug text reach the test on different ways, so the text
    // is waited for before the child is looked at.
    ASSERT_TRUE(monitor.waitForText(service.processId(), "SetTheServiceStatus, Service_Ctrl function\n", 5s));
    EXPECT_FALSE(processHasEnded(starts[0].processId));
    EXPECT_EQ(service.status().dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));

    stop(service);
    EXPECT_EQ(childrenEndedAtStopped, 1);
    // Still one start: neither the interrogate nor the stop made the service start the script
    // again.
    EXPECT_EQ(readStarts(logPath).size(), 1u);
    expectRunAndStopTexts(monitor.textsOf(service.processId()), 1);
}

TEST_F(HostKeeperTest, ChildStartedJustBeforeStopDoesNotOutliveStopped)
{
    writeScript("stay");
    ServiceRig service(serviceName(), serviceCommandLine(simService, interpreter));
    service.start();
    ASSERT_TRUE(waitForStart());
    // Sent right after the start was signalled, with no other request between, to catch a child
    // that the service has only just created.
    stop(service);
    EXPECT_EQ(childrenEndedAtStopped, 1);
    // Looks at every logged start, not just the first, in case another child was created around
    // the stop.
    for (const InterpreterStart& start : readStarts(logPath)) {
        EXPECT_TRUE(processHasEnded(start.processId));
    }
}

TEST_F(HostKeeperTest, MissingInterpreterGivesOneStartErrorPerSecond)
{
    std::string missing = folder.path() + "\\my tools\\missing.exe";
    writeScript("exit");
    ServiceRig service(serviceName(), serviceCommandLine(simService, missing));
    service.start();
    // An entry that does not come within the bound gives an empty optional, which equals no string
    // and so fails the check.
    EXPECT_EQ(events.next(kEntryBoundMilliseconds), "Argument 1 (PerlExe) =>" + missing);
    EXPECT_EQ(events.next(kEntryBoundMilliseconds), "Argument 2 (PerlScr) =>" + script);
    std::vector<ULONGLONG> seen;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // 2 is the Windows error code for a file that was not found.
        EXPECT_EQ(events.next(kEntryBoundMilliseconds), "Error starting process RC=2s") << "attempt " << attempt;
        seen.push_back(GetTickCount64());
    }
    // Times are taken when the entries are read, not when they were written, so the limit is
    // looser than the 900 ms used for the interpreters' own ticks.
    EXPECT_GE(seen[1] - seen[0], 800u);
    stop(service);
    // Further attempts may have failed before the stop; their entries have to be the same error,
    // and there may be none.
    for (const std::string& entry : events.pending()) {
        EXPECT_EQ(entry, "Error starting process RC=2s");
    }
    EXPECT_FALSE(std::filesystem::exists(logPath));
}

TEST_F(HostKeeperTest, ProductBuildKeepsScriptRunningUntilStopped)
{
    writeScript("exit");
    ServiceRig service(serviceName(), serviceCommandLine(programFolder() + "hostkeeper.exe", interpreter));
    service.start();
    ASSERT_TRUE(waitForStart());
    // The second wait proves a restart, as the script ends at once in this mode.
    ASSERT_TRUE(waitForStart());
    stop(service);
    EXPECT_EQ(childrenEndedAtStopped, 1);
    expectRunAndStopTexts(monitor.textsOf(service.processId()));
    // The product writes to the real event log, not to the test's.
    EXPECT_TRUE(events.pending().empty());
}

// Run outside the service manager: the program's own start checks.
struct DirectRun {
    const char* name;
    int argumentCount;
    DWORD exitCode;
};

class HostKeeperDirectRunTest : public HostKeeperTest, public ::testing::WithParamInterface<DirectRun> {};

TEST_P(HostKeeperDirectRunTest, ChecksArgumentsBeforeDispatching)
{
    std::string commandLine = quoteArgument(simService);
    std::vector<std::string> arguments = {interpreter, script, "extra"};
    // Takes the first `argumentCount` entries: 1 gives the interpreter alone, 3 adds the surplus
    // "extra".
    for (int i = 0; i < GetParam().argumentCount; ++i) {
        commandLine += " " + quoteArgument(arguments[i]);
    }
    ProgramRun run = runProgram(simService, commandLine, 10000);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    // A wrong count must end the program before it writes debug output or logs an argument, so the
    // count error is the one entry.
    if (GetParam().argumentCount != 2) {
        EXPECT_EQ(events.pending(), std::vector<std::string>{"Argument CntError Service not started"});
        EXPECT_TRUE(monitor.textsOf(run.processId).empty());
        return;
    }
    // Not started by the service manager, the dispatcher cannot connect.
    std::string dispatcherError =
        "Error StartServiceDispatcher  RC=" + std::to_string(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) + "s";
    // With ERROR_FAILED_SERVICE_CONTROLLER_CONNECT being 1063, the last text ends in "RC=1063s";
    // it is expected both in the event log and in the debug output.
    EXPECT_EQ(events.pending(), (std::vector<std::string>{"Argument 1 (PerlExe) =>" + interpreter,
                                                          "Argument 2 (PerlScr) =>" + script, dispatcherError}));
    EXPECT_EQ(monitor.textsOf(run.processId), (std::vector<std::string>{"Entered service code\n", dispatcherError}));
    // The script path was valid, yet without a running service no interpreter may be started.
    EXPECT_FALSE(std::filesystem::exists(logPath));
}

// The two-argument case expects exit code 0 even though the dispatcher reports an error. The
// lambda puts each case's name into the test name in place of an index.
INSTANTIATE_TEST_SUITE_P(Arguments, HostKeeperDirectRunTest,
                         ::testing::Values(DirectRun{"None", 0, 1}, DirectRun{"OnlyInterpreter", 1, 1},
                                           DirectRun{"Three", 3, 1}, DirectRun{"InterpreterAndScript", 2, 0}),
                         [](const ::testing::TestParamInfo<DirectRun>& info) { return info.param.name; });

} // namespace
