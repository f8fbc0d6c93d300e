// The agent program against the real media-manager server stand-in: each
// scenario's reply lines, the statements the server received, the exit
// status and log lines, natively and (the Windows build) under Wine.
#include "AgentRun.h"
#include "ChildProcess.h"
#include "EbcdicTables.h"
#include "FileTape.h"
#include "FileWait.h"
#include "PasswordMask.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// The options most scenarios share. A scenario appends its own lines, so this text has to end with
// a line break.
const std::string common = "client=app\ninstance=ai\nQELServer=127.0.0.1\nretrySleepTime=1\nnumretries=2\n";
// Expected once for INITIALIZE and again ahead of each later command or cleanup that talks to the
// server, which is why many lists begin with it twice. The password is empty here; the password
// scenario spells out its own hello.
const std::string hello = "hello client[\"app\"] instance[\"ai\"] language[\"mmp\"] version[\"1.0\"] password[\"\"] "
                          "clientversion[\"1.3.2.10\"];";
// The query a mount of the named volume V1 sends first to learn which library holds it.
const std::string privateLookup = "show task[\"T\"] report[Volume.\"VolumeName\" Cartridge.\"LibraryName\"] "
                                  "match[streq(Volume.\"VolumeName\" \"V1\")];";
// Answers for a mount that works: the lookup places V1 in LIB1, and the mount names the drive with
// forward slashes. The expected reply shows the same drive as \\.\tape0, so the change of slashes
// is covered too.
const std::string privateScript = "on Cartridge.\"LibraryName\"\n  accept\n  success text[\"V1\" \"LIB1\"]\nend\n"
                                  "on ^mount\n  accept\n  success text[\"//./tape0\"]\nend\n";
// Answers for a scratch mount: one free cartridge and a drive. The cartridge is ABC123L1, while
// the volume expected in the allocate and mount statements is ABC123.
const std::string scratchScript = "on CartridgePCL\n  accept\n  success text[\"ABC123L1\" \"LTO2\"]\nend\n"
                                  "on ^mount\n  accept\n  success text[\"//./tape0\"]\nend\n";

// Stands for an allocation query in the expected statements; its text is
// checked on its own.
const std::string allocationQuery = "<allocation query>";
const std::string allocateABC = "allocate task[\"T\"] volname[\"ABC123\"] cartridge[\"ABC123L1\"];";

// The args text goes inside the arguments brackets unchanged, so it must begin with a space and
// bring its own quotes: " \"arg2\" \"ABC123\"" yields ... "AI" "ai" "arg2" "ABC123"]].
std::string messageOf(const std::string& id, const char* severity, const std::string& args)
{
    return "message task[\"T\"] who[\"MM\"] severity[\"" + std::string(severity) +
           "\"] message[id[\"ORV\" \"Zuld\" \"" + id + "\"] arguments[\"App\" \"app\" \"AI\" \"ai\"" + args + "]];";
}

// The access text is inserted as it stands and needs a leading space. It is left out for READWRITE
// mounts, whose statement carries no access mode.
std::string mountOf(const std::string& volume, const std::string& access = "")
{
    return "mount task[\"T\"]" + access + " volname[\"" + volume +
           "\"] where[\"127.0.0.1\"] when[\"blocking\"] report[MountLogical.\"MountLogicalHandle\"];";
}

// One run of the agent: what goes in and everything expected to come out. The table fills it by
// position, so a new field belongs at the end with a default, or the existing entries shift.
struct Scenario {
    // Becomes part of the test's name, so it must be unique and made of letters and digits. The
    // test also compares it to decide whether to examine the tape.
    const char* name;
    std::string options;
    // What the server answers to statements that match a pattern.
    std::string script;
    std::vector<std::string> serverArgs;
    // The command lines fed to the agent's standard input. Lines after the point where it should
    // stop are there to show that they get no reply.
    std::string input;
    std::vector<std::string> replies;
    // Compared whole and in order, so an extra, missing or repeated statement fails the test. An
    // empty list means that the server must not have received any.
    std::vector<std::string> statements;
    // Zero also covers runs in which a command failed or was not recognised; a missing option
    // gives 2.
    int status;
    // Each text must be found somewhere in the log with a line break right after it; their order
    // is not checked. An entry that itself ends in a line break therefore asks for an empty line
    // to follow.
    std::vector<std::string> logLines;
    // The server's "client instance password" lines; empty: everyone is welcome.
    std::string credentials = "";
    // The password file's content.
    std::string passwords = "";
};

// The password file's "secret" as the hello carries it.
const std::string derived = PasswordMask::encodePassword("secret", PasswordMask::DEFAULT_MASK);

// "BEGIN " and 1016 letters fill the 1022 characters the agent accepts, so EJECT starts exactly
// where a reader that cuts long lines would begin its next piece. The scenario expects no reply
// and no statement for it.
const std::string overLong = "BEGIN " + std::string(1022 - 6, 'x') + "EJECT LIB1 V1\n";

// Entries copy the strings defined above when the program starts, and initialisation follows the
// order in the file, so those strings have to stay ahead of the table. A trailing BEGIN is a
// probe: a running agent answers it, as the password scenario shows, so silence proves the agent
// had stopped.
const Scenario scenarios[] = {
    {"InitializeQueryAndBatch",
     common,
     "on Volume.\"CartridgeID\"\n  accept\n  success text[\"V1\" \"C1\"]\nend\n"
     "on Cartridge.\"LibraryName\"\n  accept\n  success text[\"LIB1\"]\nend\n",
     {},
     "INITIALIZE LIB1\nQUERY LIB1 V1\nbegin batch\nENDBATCH\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS", "QUERY LIB1 V1 COMPLETE, STATUS=IN_LIBRARY, RESULT=SUCCESS",
      "BEGIN BATCH COMPLETE, RESULT=SUCCESS", "END BATCH COMPLETE, RESULT=SUCCESS"},
     {hello, hello,
      "show task[\"T\"] report[Volume.\"VolumeName\" Volume.\"CartridgeID\"] match[streq(Volume.\"VolumeName\" "
      "\"V1\")];",
      "show task[\"T\"] report[Cartridge.\"LibraryName\"] match[streq(Cartridge.\"CartridgeID\" \"C1\")];"},
     0,
     {"|KOB started", "|Received: -INITIALIZE LIB1-", "|Send hello command", "|QEL closed stdin", "|Stopping KOB",
      "|KOB cleanup done"}},
    {"QueryUnknownVolume",
     common,
     "",
     {},
     "INITIALIZE LIB1\nQUERY LIB1 V9\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS", "QUERY LIB1 V9 COMPLETE, STATUS=UNDEFINED, RESULT=VOLUME_UNKNOWN"},
     {hello, hello,
      "show task[\"T\"] report[Volume.\"VolumeName\" Volume.\"CartridgeID\"] match[streq(Volume.\"VolumeName\" "
      "\"V9\")];"},
     0,
     {}},
    {"QueryBeforeInitialize",
     common,
     "",
     {},
     "QUERY LIB1 V1\nINITIALIZE LIB1\n",
     {"QUERY LIB1 V1 COMPLETE, STATUS=UNDEFINED, RESULT=INTERNAL_ERROR"},
     {},
     0,
     {"|QueryCommand::execute():wrong state", "|Stopping KOB"}},
    {"InitializeTwice",
     common,
     "",
     {},
     "INITIALIZE LIB1\nINITIALIZE LIB1\nBEGIN\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS", "INITIALIZE LIB1 COMPLETE, RESULT=INTERNAL_ERROR"},
     {hello},
     0,
     {"|InitializeCommand::execute():wrong state"}},
    {"InitializeUnwelcome",
     common,
     "",
     {"--unwelcome"},
     "INITIALIZE LIB1\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=NOT_READY"},
     {hello},
     0,
     {}},
    {"InvalidCartridgeList",
     common + "cartridgetype=\"LTO2\n",
     "",
     {},
     "INITIALIZE LIB1\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=INTERNAL_ERROR"},
     {},
     0,
     {"|Invalid value for option CartridgeType", "|InitializeCommand::execute():invalid configuration"}},
    {"MountPrivateThenCleanupUnmounts",
     common,
     privateScript,
     {},
     "INITIALIZE LIB1\nmount LIB1 V1 READONLY LTO 5\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS", "MOUNT LIB1 V1 COMPLETE ON \\\\.\\tape0, RESULT=SUCCESS"},
     {hello, hello, privateLookup, mountOf("V1", " accessmode[\"readonly\"]"), hello,
      "unmount task[\"T\"] volname[\"V1\"];",
      "message task[\"T\"] who[\"MM\"] severity[\"notice\"] message[id[\"ORV\" \"Zuld\" \"VRZ4102I\"] "
      "arguments[\"App\" \"app\" \"AI\" \"ai\" \"arg2\" \"V1\"]];"},
     0,
     {"|Volume V1 found in library LIB1", "|Volume V1 mounted on device //./tape0", "|KOB cleanup done"}},
    {"MountPrivateInNoLibrary",
     common,
     "on Cartridge.\"LibraryName\"\n  accept\n  success text[\"V1\" \"\"]\nend\n",
     {},
     "INITIALIZE LIB1\nMOUNT LIB1 V1 READWRITE LTO\nBEGIN\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS", "MOUNT LIB1 V1 COMPLETE ON /dev/null, RESULT=VOLUME_UNAVAILABLE"},
     {hello, hello, privateLookup,
      "message task[\"T\"] who[\"MM\"] severity[\"error\"] message[id[\"ORV\" \"Zuld\" \"VRZ4104E\"] "
      "arguments[\"App\" \"app\" \"AI\" \"ai\" \"arg2\" \"V1\"]];"},
     0,
     {"|Volume V1 not located in any library"}},
    {"MountErrorVolumeInUse",
     common,
     "on Cartridge.\"LibraryName\"\n  accept\n  success text[\"V1\" \"LIB1\"]\nend\n"
     "on ^mount\n  accept\n  error [\"ORV\" \"VRZ1003E in use\"]\nend\n",
     {},
     "INITIALIZE LIB1\nMOUNT LIB1 V1 READWRITE LTO\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS", "MOUNT LIB1 V1 COMPLETE ON /dev/null, RESULT=VOLUME_UNAVAILABLE"},
     {hello, hello, privateLookup, mountOf("V1")},
     0,
     {"|Got mount error response VRZ1003E in use."}},
    {"MountScratchLabelledThenDismount",
     common + "autolabel=yes\n",
     scratchScript,
     {},
     "INITIALIZE LIB1\nMOUNT LIB1 scrtch READWRITE LTO\nDISMOUNT LIB1 ABC123\nBEGIN\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS", "MOUNT LIB1 ABC123 COMPLETE ON \\\\.\\tape0, RESULT=SUCCESS",
      "DISMOUNT LIB1 ABC123 COMPLETE, RESULT=SUCCESS"},
     // The dismount cleared what the agent held: the cleanup sends nothing.
     {hello, hello, allocationQuery, allocateABC, mountOf("ABC123"), hello, "unmount task[\"T\"] volname[\"ABC123\"];"},
     0,
     {"|Volume ABC123 allocated on cartridge ABC123L1", "|WriteLabel:Block 3 written",
      "|WriteLabel:Label ABC123 written successfully to device //./tape0", "|DismountCommand::execute():success"}},
    {"ReleaseStopsTheAgent",
     common,
     "",
     {},
     "INITIALIZE LIB1\nRELEASE LIB1 V1\nBEGIN\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS", "RELEASE LIB1 V1 COMPLETE, RESULT=SUCCESS"},
     {hello, hello, "deallocate task[\"T\"] volname[\"V1\"];"},
     0,
     {"|ReleaseCommand::execute():success"}},
    {"DismountErrorVRZ1109ENotRetried",
     common,
     "on ^unmount\n  accept\n  error [\"ORV\" \"VRZ1109E not mounted\"]\nend\n",
     {},
     "INITIALIZE LIB1\nDISMOUNT LIB1 V1\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS", "DISMOUNT LIB1 V1 COMPLETE, RESULT=LIBRARY_ERROR"},
     {hello, hello, "unmount task[\"T\"] volname[\"V1\"];"},
     0,
     {"|DismountCommand::execute():got error response VRZ1109E not mounted."}},
    {"EjectUnknownVolume",
     common,
     "on ^show\n  accept\n  error [\"ORV\" \"VRZ1401E no such volume\"]\nend\n",
     {},
     "INITIALIZE LIB1\nEJECT LIB1 V1\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS", "EJECT LIB1 V1 COMPLETE, RESULT=VOLUME_UNAVAILABLE"},
     {hello, hello, "show task[\"T\"] report[Volume.\"VolumeName\"] match[streq(Volume.\"VolumeName\" \"V1\")];"},
     0,
     {}},
    {"UnknownCommandEndsTheRun",
     common,
     "",
     {},
     "INITIALIZE LIB1\n   \nFORMAT LIB1\nBEGIN\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS"},
     {hello},
     0,
     {"|Unrecognized command:FORMAT LIB1", "|Stopping command processing", "|KOB cleanup done"}},
    {"OverLongLineRunsNoPiece",
     common,
     "",
     {},
     "INITIALIZE LIB1\n" + overLong + "BEGIN\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS"},
     {hello},
     0,
     {"|getQELCommand: refused a command line of more than 1022 characters", "|Stopping command processing"}},
    {"EmptyLineStops",
     common,
     "",
     {},
     "INITIALIZE LIB1\r\n\nBEGIN\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS"},
     {hello},
     0,
     {"|Received: -INITIALIZE LIB1-", "|Stopping KOB"}},
    {"PasswordFromThePasswordFile",
     common + "password=plain\nauthmethod=pwenc\n",
     "",
     {},
     "INITIALIZE LIB1\nBEGIN\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS", "BEGIN BATCH COMPLETE, RESULT=SUCCESS"},
     {"hello client[\"app\"] instance[\"ai\"] language[\"mmp\"] version[\"1.0\"] password[\"" + derived +
      "\"] clientversion[\"1.3.2.10\"];"},
     0,
     {"|Send hello command"},
     "app ai " + derived + "\n",
     "other:ai:wrong:\napp:ai:secret:\n"},
    // No drive 5: the label cannot be written (under Wine, kob.exe finds no
    // tape device at all), so the volume goes back and the cleanup repeats it.
    {"LabelFailureGivesTheVolumeBack",
     common + "autolabel=yes\n",
     "on CartridgePCL\n  accept\n  success text[\"ABC123L1\" \"LTO2\"]\nend\n"
     "on ^mount\n  accept\n  success text[\"//./tape5\"]\nend\n",
     {},
     "INITIALIZE LIB1\nMOUNT LIB1 SCRTCH READWRITE LTO\nBEGIN\n",
     {"INITIALIZE LIB1 COMPLETE, RESULT=SUCCESS", "MOUNT LIB1 SCRTCH COMPLETE ON /dev/null, RESULT=VOLUME_UNAVAILABLE"},
     {hello, hello, allocationQuery, allocateABC, mountOf("ABC123"),
      messageOf("VRZ4107E", "error", " \"arg2\" \"ABC123L1\" \"arg3\" \"//./tape5\""),
      "unmount task[\"T\"] volname[\"ABC123\"];", "deallocate task[\"T\"] volname[\"ABC123\"];", hello,
      "unmount task[\"T\"] volname[\"ABC123\"];", messageOf("VRZ4102I", "notice", " \"arg2\" \"ABC123\""),
      "deallocate task[\"T\"] volname[\"ABC123\"];", messageOf("VRZ4103I", "notice", " \"arg2\" \"ABC123\"")},
     0,
     {"|Writing QEL label failed.\n", "|WriteLabel:Error opening device //./tape5:2"}},
    {"MissingOptionExitsWithTwo",
     "client=app\n",
     "",
     {},
     "INITIALIZE LIB1\n",
     {},
     {},
     2,
     {"|Missing option: QELServer"}},
};

// Pairs a scenario with the build to run it on. The pointer leads into the static table, which
// outlives the tests.
struct Case {
    const Scenario* scenario;
    bool wine;
};

std::vector<Case> cases()
{
    // Each scenario goes in twice, native first, so both builds are held to the same expectations.
    std::vector<Case> all;
    for (const Scenario& s : scenarios) {
        all.push_back({&s, false});
        all.push_back({&s, true});
    }
    return all;
}

// The tape image as blocks, a filemark as the text "FILEMARK".
std::vector<std::string> tapeImage(const std::string& path)
{
    std::string image = readWholeFile(path);
    std::vector<std::string> blocks;
    // A block is a four-byte length followed by its data. The loop needs a whole length to go on,
    // so one to three stray bytes at the end are ignored.
    for (std::size_t p = 0; p + 4 <= image.size();) {
        unsigned length = 0;
        // The lowest byte comes first in the file, so the bytes are joined from the last back to
        // the first: 50 00 00 00 in hex gives 80.
        for (int i = 3; i >= 0; --i) {
            length = length << 8 | static_cast<unsigned char>(image[p + static_cast<std::size_t>(i)]);
        }
        p += 4;
        // A filemark is a special length value with no data behind it, so the position moves past
        // the four bytes alone.
        if (length == FileTape::FILEMARK) {
            blocks.push_back("FILEMARK");
            continue;
        }
        // If the image ends inside a block, substr returns what is there and the loop then stops,
        // so a cut block shows up as a short one.
        blocks.push_back(image.substr(p, length));
        p += length;
    }
    return blocks;
}

std::string ascii(const std::string& ebcdic)
{
    std::string text;
    for (char c : ebcdic) {
        // The cast keeps the index positive: EBCDIC capital letters lie above 127 and would be
        // negative where char is signed.
        text += static_cast<char>(EbcdicToAscii[static_cast<unsigned char>(c)]);
    }
    return text;
}

class AgentE2E : public ::testing::TestWithParam<Case> {};

TEST_P(AgentE2E, Scenario)
{
    const Scenario& s = *GetParam().scenario;
    // Tied to the scenario's exact name: renaming the entry without changing this text would
    // silently drop the tape checks below.
    const bool labelled = std::string(s.name) == "MountScratchLabelledThenDismount";

    AgentProgram program = GetParam().wine ? wineAgent(labelled) : nativeAgent();
    if (GetParam().wine) {
        // The last word of the command is the Windows program. Checking for it here gives a clear
        // message instead of a run that fails for an unclear reason.
        struct stat st;
        ASSERT_EQ(stat(program.command.back().c_str(), &st), 0)
            << program.command.back() << " is missing: build the Windows tree first";
    }
    // The server comes first because the run is built around it, and both must exist before the
    // agent is started.
    MmServer::Options options;
    options.script = s.script;
    options.extraArgs = s.serverArgs;
    options.credentials = s.credentials;
    MmServer server(options);
    AgentRun run(program, server, s.options);
    // The stream is a temporary, closed at the end of the statement, so the content is in the file
    // before the agent reads it.
    std::ofstream(run.dir().file("passwords")) << s.passwords;
    mkdir(run.dir().file("tapes").c_str(), 0755);
    // Drive 0 is given an image with other data in it, so the labelled run also proves that the
    // old contents are gone. Drive 5 gets none, which is what makes the label failure scenario
    // fail. The folder has to be made before the image.
    std::ofstream(run.dir().file("tapes/" + FileTape::imageName(0))) << "old contents";
    AgentRunResult r = run.run(s.input);
    // The status is empty when the agent did not end, so the test stops here before reading it.
    ASSERT_TRUE(r.status) << "the agent did not end";
    EXPECT_EQ(*r.status, s.status);
    EXPECT_EQ(r.replies, s.replies);
    std::vector<std::string> statements;
    for (const std::string& statement : r.statements) {
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a test for a prefix. A statement that does not have it is kept word for word.
        if (statement.rfind("show task[\"T\"] report[Cartridge.\"CartridgePCL\" Cartridge.\"CartridgeTypeName\"]", 0) !=
            0) {
            statements.push_back(statement);
            continue;
        }
        // The long allocation query is checked by its telling parts: the cartridge type, the
        // application and the ordering. The fixed text then takes its place in the list, so its
        // position among the statements is still compared.
        EXPECT_NE(statement.find("or(streq(Cartridge.\"CartridgeTypeName\" \"LTO2\") )"), std::string::npos);
        EXPECT_NE(statement.find("streq(CartridgeGroupApplication.\"ApplicationName\" \"app\")"), std::string::npos);
        EXPECT_NE(statement.find("order[numlohi("), std::string::npos);
        statements.push_back(allocationQuery);
    }
    EXPECT_EQ(statements, s.statements);
    for (const std::string& line : s.logLines) {
        EXPECT_NE(r.log.find(line + "\n"), std::string::npos) << line << "\n" << r.log;
    }
    // The log never carries the hello, nor any form of a password.
    EXPECT_EQ(r.log.find("hello client"), std::string::npos);
    // These cover the password as written in the password file, its encoded form, and the one from
    // the options. They run for every scenario, though one alone sets passwords.
    EXPECT_EQ(r.log.find("secret"), std::string::npos);
    EXPECT_EQ(r.log.find(derived), std::string::npos);
    EXPECT_EQ(r.log.find("plain"), std::string::npos);
    if (labelled) {
        std::vector<std::string> blocks = tapeImage(run.dir().file("tapes/" + FileTape::imageName(0)));
        // Three label records and two filemarks. The test stops on another count because the lines
        // below index the blocks directly.
        ASSERT_EQ(blocks.size(), 5u);
        // 4 characters of label name, 6 of volume and 70 spaces make up the 80-byte record.
        EXPECT_EQ(ascii(blocks[0]), "VOL1ABC123" + std::string(70, ' '));
        // The start alone is compared, as the label is built from the current day and would differ
        // from run to run.
        EXPECT_EQ(ascii(blocks[1]).substr(0, 4), "HDR1");
        // 17 characters and 63 spaces, again 80 bytes; nothing in this record depends on the
        // volume or the day.
        EXPECT_EQ(ascii(blocks[2]), "HDR2U2621400000 0" + std::string(63, ' '));
        EXPECT_EQ(blocks[3], "FILEMARK");
        EXPECT_EQ(blocks[4], "FILEMARK");
    }
}

// The suffix keeps the two runs of one scenario apart, as test names within a suite must be
// unique.
INSTANTIATE_TEST_SUITE_P(Runs, AgentE2E, ::testing::ValuesIn(cases()), [](const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.scenario->name) + (info.param.wine ? "UnderWine" : "Native");
});

} // namespace

namespace {

TEST(AgentStart, WithoutItsFolderExitsWithOne)
{
    TempDir dir;
    // Removed so that a value set in the tester's own environment does not give the agent its
    // folder.
    unsetenv("ORVKOBDIR");
    ChildProcess::Options options;
    // An agent that wrongly went on to read commands would find the end of input at once instead
    // of waiting.
    options.stdinPath = "/dev/null";
    options.stderrPath = dir.file("stderr.txt");
    ChildProcess agent({KOB_PATH}, options);
    // Status 1 sets a missing folder apart from a missing option, which gives 2. The wait is
    // limited to 30 seconds so a hanging agent cannot block the whole run.
    EXPECT_EQ(agent.wait(std::chrono::seconds(30)), 1);
    EXPECT_NE(readWholeFile(dir.file("stderr.txt")).find("ORVKOBDIR is not set"), std::string::npos);
}

} // namespace
