// A caller-built request against the media-manager server stand-in: sent as
// it is, answered for the task its first task clause names.
#include <gtest/gtest.h>

#include <string>

#include "FileWait.h"
#include "MountE2EFixture.h"
#include "TempDir.h"
#include "zuldcapi.h"

namespace mounttest {
namespace {

// Hands request text written by the caller to zuldIEEECommand and compares the result and the
// bytes that reached the server. The fixture's start() must run before a call, since it supplies
// both the connected handle and the server that requests() reads. The text goes out unchanged up
// to the given length, while the id in its first task clause decides which answers end the call.
// Text from which no id can be taken is refused before sending, with one trace line giving the
// reason.
TEST_F(MountE2E, CallerBuiltRequestIsSentUnchangedAndAnsweredForItsTask)
{
    const std::string longId(600, 'L');
    const std::string cutId(511, 'L');
    struct Case {
        const char* what;
        std::string command;
        std::string script;
        int result;
    } cases[] = {
        {"double-quoted task id, no line feed, values the API would refuse",
         "create task[\"6261lmcga\"] type[CartridgeGroupApplication] set[\"CartridgeGroupName\" "
         "\"0x1\\\\\" ] set[\"ApplicationName\" \"app\"];",
         "", ZULD_OK},
        {"apostrophe opens the task id and either quote ends it",
         "show task [ 'T1\" x'] report[Drive.\"DriveName\"];\n",
         "on ^show\n  silent\n  send response task[\"T1\"] accepted;\n"
         "  send response task[\"T1\"] error loctext[\"VRZ1401E\"];\nend\n",
         ZULD_NOT_FOUND},
        {"the first task clause names the task",
         "show task[\"FIRST\"] match[streq(Task.\"TaskId\" \"x\")] task[\"SECOND\"];\n",
         "on ^show\n  silent\n  send response task[\"FIRST\"] accepted;\n"
         "  send response task[\"FIRST\"] cancelled;\nend\n",
         ZULD_CANCELLED},
        {"a task id past 511 characters is cut", "show task[\"" + longId + "\"];\n",
         "on ^show\n  silent\n  send response task[\"" + cutId + "\"] accepted;\n  send response task[\"" + cutId +
             "\"] success;\nend\n",
         ZULD_OK},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.script);
        EXPECT_EQ(zuldIEEECommand(h, c.command.c_str(), c.command.size()), c.result);
        EXPECT_EQ(requests(), c.command);
    }
}

TEST_F(MountE2E, CallerBuiltRequestIsSentOnlyUpToItsLength)
{
    start();
    // The length passed is 16 + 1 = 17, the first statement with its line feed, so the second one
    // must stay behind although the string holds it.
    const std::string command = "show task[\"P1\"];\nshow task[\"P2\"];\n";
    EXPECT_EQ(zuldIEEECommand(h, command.c_str(), command.find('\n') + 1), ZULD_OK);
    EXPECT_EQ(requests(), "show task[\"P1\"];\n");
}

TEST_F(MountE2E, CallerBuiltRequestWithoutTaskIdIsRefusedAndTraced)
{
    TempDir dir;
    const std::string trace = dir.path() + "/trace";
    zuldStartTrace(trace.c_str());
    start();
    struct Case {
        std::string command;
        std::string line;
    } cases[] = {
        {"show report[Drive];\n", "[C-API] IEEE command: cannot find task clause"},
        {"show task=T1;\n", "[C-API] IEEE command: cannot find '[': =T1;"},
        {"show task[T1];\n", "[C-API] IEEE command: cannot find opening quote: [T1];"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The trace file grows from case to case, so the old size marks where the text of this
        // case begins.
        const std::size_t before = readWholeFile(trace).size();
        EXPECT_EQ(zuldIEEECommand(h, c.command.c_str(), c.command.size()), ZULD_INVALID_PARAMETER);
        const std::string added = readWholeFile(trace).substr(before);
        const std::size_t at = added.find(c.line);
        EXPECT_NE(at, std::string::npos) << added;
        // The search resumes behind the first hit, so a second message for the same refusal would
        // be found.
        EXPECT_EQ(added.find("IEEE command", at + c.line.size()), std::string::npos) << "one trace line: " << added;
    }
    EXPECT_EQ(zuldIEEECommand(h, nullptr, 5), ZULD_INVALID_PARAMETER);
    EXPECT_EQ(zuldIEEECommand(h, "show task[\"x\"];", 0), ZULD_INVALID_PARAMETER);
    // The command is valid and 15 is its exact length, so the null handle is the one thing wrong.
    EXPECT_EQ(zuldIEEECommand(nullptr, "show task[\"x\"];", 15), ZULD_INVALID_HANDLE);
    zuldStopTrace();
    // The refusals above share one connection, and it carried nothing but the hello.
    EXPECT_EQ(requests(), "");
}

} // namespace
} // namespace mounttest
