// A C application linked against the shared liborv, run with the device
// interposer: its changer's special file is answered by the changer model
// behind the maker's changer driver, whose state the processes share.
#include "ChildProcess.h"
#include "MediumChanger.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened reads as an empty string, so an absent output shows up later as a
// line not found, not as an error here.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the inherited options in front and adds one after a colon: detect_leaks=0 becomes
// ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0. Without the added option a sanitized
// client would stop at its start, because the preloaded interposer stands before the sanitizer
// runtime.
std::string asanOptions()
{
    // The interposer comes before the sanitizer runtime in a sanitized program.
    const char* inherited = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (inherited != nullptr ? std::string(inherited) + ":" : "") +
           "verify_asan_link_order=0";
}

// What one element must hold once the client has ended. The volume is the full label, so the
// JT0001 of a step appears here as JT0001JA.
struct Held {
    std::uint16_t address;
    const char* volume; // "" empty
};

// One run of the client. Its steps share a process, so a later step meets what an earlier one left
// in the changer.
struct ClientCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    std::string state;
    // Taken by the client with or without the /dev/ in front; the table has both forms.
    const char* library;
    std::vector<std::string> steps;
    int exitStatus;
    std::vector<std::string> lines; // in this order in the output (a line or its beginning)
    // An empty list leaves the elements unchecked.
    std::vector<Held> afterwards;
};

// gtest prints a parameter through this operator, so a failure shows the case's name and not the
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ClientCase& c)
{
    return os << c.name;
}

class ChangerClient : public testing::TestWithParam<ClientCase> {};

TEST_P(ChangerClient, RunsEachStepAgainstTheModel)
{
    const ClientCase& c = GetParam();
    TempDir dir;
    const std::string state = dir.file("changer.state");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the client starts.
    std::ofstream(state) << c.state;
    ChildProcess::Options options;
    options.stdoutPath = dir.file("out");
    options.stderrPath = dir.file("err");
    // The loader puts the interposer in front of the C library's calls, and the device table ties
    // the special file to the model kept in the state file.
    options.env = {std::string("LD_PRELOAD=") + ZULD_SCSI_INTERPOSER_PATH,
                   "ZULD_SCSI_DEVICES=/dev/ORVchanger0=orvchanger:" + state, "ZULD_ROOT=" + dir.path(), asanOptions()};
    std::vector<std::string> argv{SMCCLIENT_PATH, c.library};
    argv.insert(argv.end(), c.steps.begin(), c.steps.end());
    std::optional<int> status;
    {
        // The block ends the child object's life before the output files are read.
        ChildProcess client(argv, options);
        // The wait is bounded, so a client that hangs fails the test at the has_value assertion
        // instead of blocking the run.
        status = client.wait(std::chrono::seconds(30));
    }
    const std::string out = readFile(options.stdoutPath);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, c.exitStatus) << out << readFile(options.stderrPath);
    // Each search starts behind the previous match. This checks the order of the lines, and a text
    // expected twice must really occur twice.
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
        const std::size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing \"" << line << "\" after offset " << at << " in\n" << out;
        at = found + line.size();
    }
    // The state is parsed again from the file, which is how a change made in the client's process
    // becomes visible in this one.
    const MediumChanger changer(readFile(state));
    for (const Held& h : c.afterwards) {
        const MediumChanger::Element* e = changer.element(h.address);
        ASSERT_NE(e, nullptr);
        // A label counts only while the element is full, so an empty element compares as ""
        // whatever its volume field says.
        EXPECT_EQ(e->full ? e->volume : std::string(), h.volume) << "element " << h.address;
    }
}

const std::string DEFAULT = MediumChanger::defaultState();
// Makes INQUIRY (0x12) end in a check condition with sense key 4, hardware error, and additional
// sense 0x44 0x00. The text is appended to DEFAULT, which must therefore stay defined above.
const std::string NO_INQUIRY = DEFAULT + "fault 0x12 check 4 0x44 0x00\n";

// The expected exit status is 1 where a step after the open fails or the changer itself cannot be
// opened; the failed open of lib1 still ends in 0. A trace: mount:130:JT0002 moves JT0002JJ from
// 0x1001 to drive 0x0101, then mount:130:CL0003 finds that drive full, gets cc 5 and leaves
// CL0003L4 in 0x1002. Likewise setcat:JT0001:FF10 empties 0x1000 and puts the volume in station
// 0x0010.
INSTANTIATE_TEST_SUITE_P(
    LiborvThroughTheInterposer, ChangerClient,
    testing::Values(
        ClientCase{"MountThenDemountToTheHomeSlot",
                   DEFAULT,
                   "ORVchanger0",
                   {"mount:120:JT0001", "demount:120", "close"},
                   0,
                   {"open_orvatl = changer errno 0 smc_open 1", "mount = 0 errno 0 cc 0", "demount = 0 errno 0 cc 0",
                    "close = 0 errno 0 cc 0", "smc_open 0"},
                   {{0x1000, "JT0001JA"}, {0x0100, ""}}},
        ClientCase{"AMountStaysForTheNextProcess",
                   DEFAULT,
                   "/dev/ORVchanger0",
                   {"mount:130:JT0002", "mount:130:CL0003"},
                   1,
                   {"mount = 0 errno 0 cc 0", "mount = -1 errno 5 cc 5"},
                   {{0x0101, "JT0002JJ"}, {0x1001, ""}, {0x1002, "CL0003L4"}}},
        ClientCase{"MountRefusals",
                   DEFAULT,
                   "ORVchanger0",
                   {"mount:999:JT0001", "mount:120:NO0001", "mount:120:JT0001:100"},
                   1,
                   {"mount = -1 errno 5 cc 35", "mount = -1 errno 5 cc 14", "mount = -1 errno 5 cc 3"},
                   {{0x0100, "JT0001JA"}}},
        ClientCase{"EjectAndCategoryChange",
                   DEFAULT,
                   "ORVchanger0",
                   {"setcat:JT0001:FF10", "setcat:JT0002:123", "setcat:NO0001:123", "setcat:JT0002:FF10:5"},
                   1,
                   {"setcat = 0 errno 0 cc 0", "setcat = -1 errno 5 cc 3", "setcat = -1 errno 5 cc 14",
                    "setcat = -1 errno 5 cc 12"},
                   {{0x0010, "JT0001JA"}, {0x1000, ""}, {0x1001, "JT0002JJ"}}},
        ClientCase{"Audit",
                   DEFAULT,
                   "ORVchanger0",
                   {"audit:JT0002", "audit:NO0001"},
                   1,
                   {"audit = 0 errno 0 cc 0", "audit = -1 errno 5 cc 14"},
                   {}},
        ClientCase{
            "FixedAnswers",
            DEFAULT,
            "ORVchanger0",
            {"release:OWNER123", "reserve:OWNER456", "setdevcat:120", "cancel", "setcatattr", "qmid", "eventwait"},
            1,
            {"list 012345 OWNER123", "release = 0 errno 0 cc 0", "list 012345 OWNER456", "reserve = 0 errno 0 cc 0",
             "setdevcat:120 = -1 errno 5 cc 3", "cancel = 0 errno 0 cc 0", "setcatattr = 0 errno 0 cc 0",
             "qmid = 0 errno 0 cc 0", "eventwait = -1 errno 22 cc 0"},
            {}},
        ClientCase{"DeviceInformationListAndAddresses",
                   DEFAULT,
                   "ORVchanger0",
                   {"devinfo", "devlist", "addrlist"},
                   0,
                   {"device 00000120 007250P1C00", "device 00000130 007240TD501", "devinfo = 0 errno 0 cc 0",
                    "listed 00000120 007250 P1C 13000120 cuid 1", "listed 00000130 007240 TD5 13000130 cuid 2",
                    "devlist = 0 errno 0 cc 0", "address ZLIB7241L32      libsmc 10.1.2.3 2 10.1.2.4 1",
                    "addrlist = 0 errno 0 cc 0"},
                   {}},
        ClientCase{"EveryQuerySubcommand",
                   DEFAULT,
                   "ORVchanger0",
                   {"query:1:JT0001", "query:2", "query:3", "query:4", "query:5::0:1234", "query:6::130",
                    "query:7:JT0002", "query:8", "query:9", "query:A", "query:B"},
                   1,
                   {"reply 0100204a 54303030 31000000", "query = 0 errno 0 cc 0",
                    "reply 02800000 11a87241 00012345 00000006 00000003 02020001 f8000000 00000000 00f00000",
                    "reply 03000000 30303732 34314c33 325a554c 4c4c534e 30303030 30313233 34350002 00000000",
                    "reply 04012345 00000003 00000000 4a543030 30310020 00004a54 30303032 00220000 434c3030 30330030",
                    "reply 05012345 00000000 12340000 20202020 20200000", "reply 06002020 20202020 00000000 c1ff0000",
                    "reply 07000000 22004a54 30303032", "reply 08012345 00000003 00000000",
                    "reply 09012345 544f4b45 4e303031", "reply 0a012345 544f4b45 4e303031", "query = -1 errno 22 cc 0"},
                   {}},
        ClientCase{"AChangerThatDoesNotAnswerTheInquiry",
                   NO_INQUIRY,
                   "ORVchanger0",
                   {"mount:120:JT0001", "query:2", "devinfo", "addrlist"},
                   1,
                   {"open_orvatl = changer errno 0 smc_open 1", "mount = -1 errno 5 cc 46", "query = -1 errno 5 cc 46",
                    "device 00000120 007250P1C00", "devinfo = 0 errno 0 cc 0", "address  libsmc  1  0"},
                   {{0x1000, "JT0001JA"}}},
        // Another library's open clears the flag; the changer's descriptor still reaches the changer.
        ClientCase{"EachCallFollowsItsDescriptor",
                   DEFAULT,
                   "ORVchanger0",
                   {"open:lib1", "mount:120:JT0001", "close"},
                   0,
                   {"open_orvatl(lib1) = -1 errno 5 smc_open 0", "mount = 0 errno 0 cc 0", "close = 0 errno 0 cc 0"},
                   {{0x0100, "JT0001JA"}}},
        ClientCase{"AChangerThatIsNotThere",
                   DEFAULT,
                   "ORVchanger7",
                   {"devinfo"},
                   1,
                   {"open_orvatl = -1 errno 2 smc_open 0"},
                   {}}),
    [](const testing::TestParamInfo<ClientCase>& info) { return std::string(info.param.name); });

} // namespace
