// The real eventpeek: its command line and exit statuses, a device file
// that is no library, events and the statistics query through liborv from
// a scripted daemon socket, a daemon that goes away, and the real qotrd.
#include "FakeDaemon.h"
#include "QotrdDaemon.h"

#include "ChildProcess.h"
#include "FileWait.h"
#include "LmTestHost.h"
#include "Subreaper.h"
#include "TempDir.h"
#include "orvatl.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <regex>

using namespace std::chrono_literals;

namespace {

// An empty status means that the program had not ended within the bound.
struct EventpeekRun {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// One run of eventpeek under root; killed when it has not ended within bound.
EventpeekRun eventpeek(const std::string& root, const std::vector<std::string>& args,
                       std::chrono::milliseconds bound = 10s)
{
    TempDir outputs;
    std::vector<std::string> argv = {EVENTPEEK_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess::Options options;
    options.env = {"ZULD_ROOT=" + root, "TZ=UTC"};
    options.stdoutPath = outputs.file("out");
    options.stderrPath = outputs.file("err");
    EventpeekRun run;
    {
        // The inner block ends the watcher's lifetime before the files are read. After a time-out
        // the destructor kills it, so it can no longer write to them.
        ChildProcess watcher(argv, options);
        run.status = watcher.wait(bound);
    }
    run.out = readWholeFile(outputs.file("out"));
    run.err = readWholeFile(outputs.file("err"));
    return run;
}

const std::string PROGRAM = EVENTPEEK_PATH;
// A pattern for a time such as "Thu Jan  1 00:00:00 1970". The day is padded with a blank, which
// is why its first place accepts a blank or a digit.
const std::string TIME_LINE = PROGRAM + ": [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d{2}:\\d{2}:\\d{2} \\d{4}\n";

struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
};

// These cases are all refused while the command line is parsed, so an empty root without a daemon
// is enough. The messages and the help text are expected on standard output.
class EventpeekCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

const std::string USAGE = "\nUsage: " + PROGRAM +
                          " -[ltv?]         \n"
                          "Arguments: -l[filename]   Library special filename, i.e. \"/dev/qotr0\". \n"
                          "           -t[timeout]    Wait for asychronous library event option.     \n"
                          "                          timeout = (seconds).                           \n"
                          "           -?             this help text.                                \n"
                          "\nNOTE:   The -l argument is required.             \n"
                          "        If \"-t\" argument is ommitted the program will wait until canceled.\n\n";

TEST_P(EventpeekCommandLine, EndsWithStatus22)
{
    TempDir root;
    const auto run = eventpeek(root.path(), GetParam().args);
    EXPECT_EQ(run.status, 22);
    EXPECT_EQ(run.out, GetParam().out);
}

// A second -l is an error here, even with another name, and -D gets a message of its own where the
// unknown -x gets the whole help text.
INSTANTIATE_TEST_SUITE_P(
    Lines, EventpeekCommandLine,
    ::testing::Values(
        CommandLineCase{"NoLibrary", {"-t", "5"}, PROGRAM + ": QOTR special file name required (-l).\n"},
        CommandLineCase{
            "SecondLibrary", {"-l", "lib1", "-l", "lib2"}, PROGRAM + ": QOTR special file already specified (-l).\n"},
        CommandLineCase{"DebugOptionRefused", {"-l", "lib1", "-D"}, PROGRAM + ": Invalid command line argument [D]\n"},
        CommandLineCase{"HelpAsked", {"-?"}, USAGE}, CommandLineCase{"UnknownOption", {"-l", "lib1", "-x"}, USAGE},
        CommandLineCase{"TimeoutWithoutValue", {"-l", "lib1", "-t"}, USAGE}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(EventpeekOpen, MissingDeviceFileEndsWithItsErrno)
{
    TempDir root;
    // A name under /dev is opened as a device file, so the errno of that open becomes the exit
    // status. The plain name in the next test goes to the daemon instead.
    const auto run = eventpeek(root.path(), {"-l", "/dev/zuld-no-such-library"});
    EXPECT_EQ(run.status, ENOENT);
    EXPECT_EQ(run.err, PROGRAM + ": Unable to open Library /dev/zuld-no-such-library: No such file or directory\n");
}

TEST(EventpeekOpen, NoDaemonEndsWithEio)
{
    TempDir root;
    // Nothing listens under the fresh root, so the failed connection shows up as EIO, not as a
    // missing library. A daemon that runs but does not know the name gives ENODEV, as tested
    // further down.
    const auto run = eventpeek(root.path(), {"-l", "lib1"});
    EXPECT_EQ(run.status, EIO);
    EXPECT_EQ(run.err, PROGRAM + ": Unable to open Library lib1: Input/output error\n");
}

// The watcher does not print the same stale event for ever when the
// device file is no library driver's.
TEST(EventpeekDevice, FileThatIsNoLibraryEndsTheWatch)
{
    TempDir root;
    // /dev/null opens without trouble but rejects the wait request with ENOTTY, whose text is the
    // one expected below. The failure therefore comes from the wait, not from the open.
    const auto run = eventpeek(root.path(), {"-l", "/dev/null", "-t", "5"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.out, "Library Event Wait  operation failed - Inappropriate ioctl for device\n");
}

// The scripted daemon answers as the real one: an open with the LD, each
// wait with the next event (bytes 16 on), a query with its reply, and the
// time-out event once no event is left.
class EventpeekScripted : public ::testing::Test {
protected:
    // Handed out as the reply to the open; the test then expects it as the descriptor in every
    // later request.
    static constexpr int LD = 7;

    EventpeekScripted()
    {
        // The reply is built in two steps: this callback chooses the return value and the record
        // length by operation, and the one below fills the record's bytes. Operations not listed,
        // such as the close, get the default script without a record.
        fake.respond([](const ClientRequestHeader& header) {
            FakeDaemon::Script script;
            switch (header.op) {
            case LM_LIBRARYOPEN:
                script.reply = LD;
                break;
            case LM_LIBRARYEVENTWAIT:
                script.recordLength = sizeof(mtlewarg);
                break;
            case ORV_OP_QUERY:
                script.recordLength = sizeof(QueryArg);
                // Only the query sets this offset; the event wait leaves the default.
                script.ccOffset = offsetof(QueryArg, cc);
                break;
            default:
                break;
            }
            return script;
        });
        fake.fillRecords([this](const ClientRequestHeader& header, std::vector<char>& record) {
            if (header.op == LM_LIBRARYEVENTWAIT) {
                answerWait(record);
            } else if (header.op == ORV_OP_QUERY) {
                answerStatistics(record);
            }
        });
    }

    void answerStatistics(std::vector<char>& record)
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Saved before the reply is written into the same buffer, so that the test can check what
        // the client sent, such as its subcommand.
        queried = record;
        std::uint8_t* reply = reinterpret_cast<std::uint8_t*>(record.data()) + offsetof(QueryArg, dataType);
        reply[0] = 3;
        reply[3] = 2;
        // Exactly 26 characters without the terminator: 6 for the type, 3 for the model, 3 for the
        // manufacturer, 2 for the plant and 12 for the sequence number. They fill bytes 4 to 29 of
        // the reply, and the output shows them as five fields.
        std::memcpy(reply + 4, "003494L10ORV13000000012345", 26);
        reply[31] = 6;  // drives
        reply[55] = 40; // mounts/hour
    }

    void answerWait(std::vector<char>& record)
    {
        std::lock_guard<std::mutex> guard(mutex);
        mtlewarg answer{};
        // An empty queue does not block: it is answered at once with the time-out event, so the
        // test does not spend the 30 seconds it asks for.
        if (events.empty()) {
            answer.eventKind = 1;
            answer.eventCode = 70;
        } else {
            answer = events.front();
            events.pop_front();
        }
        // The first 16 bytes of the record stay as they were. The offset is applied to both sides,
        // so each field keeps its place in the structure.
        std::memcpy(record.data() + 16, reinterpret_cast<const char*>(&answer) + 16, sizeof answer - 16);
    }

    // Appends one event for a later wait. The id goes to bytes 4 to 7 of the data, single bytes
    // follow from 12 on, and volume names start at 17. More than five single bytes would therefore
    // run into the names. It takes no lock, so events are queued before the program is started.
    void queue(std::uint32_t kind, std::uint32_t code, std::uint32_t id, std::initializer_list<int> from12 = {},
               const char* volsers = "")
    {
        mtlewarg event{};
        event.eventKind = kind;
        event.eventCode = code;
        std::memcpy(event.eventData + 4, &id, sizeof id);
        int position = 12;
        for (int byte : from12) {
            event.eventData[position++] = static_cast<std::uint8_t>(byte);
        }
        // Copied without a terminator. "VOL001VOL001" fills bytes 17 to 28 and is printed as two
        // names of six characters each.
        std::memcpy(event.eventData + 17, volsers, std::strlen(volsers));
        events.push_back(event);
    }

    FakeDaemon fake;
    std::mutex mutex;
    std::deque<mtlewarg> events;
    std::vector<char> queried;
};

TEST_F(EventpeekScripted, PrintsEachEventAndTheStatisticsUntilTheTimeOut)
{
    // Byte 12 holds 0x80, printed as the automated state, and byte 14 holds 0x6C, printed as the
    // ERA code.
    queue(2, 53, 0x51, {0x80, 0x00, 0x6C});
    // The five bytes fill places 12 to 16: 0x80 at 14 is printed as the manual mode flag, and
    // 0x00, 0x05 at 15 and 16 as category 0005.
    queue(3, 60, 0x80000031, {0, 0, 0x80, 0x00, 0x05}, "VOL001VOL001");
    // The event itself carries only the id; the numbers printed for it come from the query that
    // eventpeek sends on receiving it.
    queue(2, 26, 0x52);
    const auto run = eventpeek(fake.root(), {"-l", "lib1", "-t", "30", "-v"});
    EXPECT_EQ(run.status, 0);
    // A pattern is needed only because the times vary. The parentheses in the last line are
    // escaped, as they would otherwise form a group and not match the printed ones.
    const std::regex expected("Performing Library Event wait - for 30 seconds using lib1\n" + TIME_LINE +
                              "An unsolicited attention message has been recieved.\n"
                              "Request ID: 51\n"
                              "Operational state change\n"
                              "   operational state....Automated Operational State \n"
                              "   ERA code.............6C\n"
                              "   error code modifier..00\n"
                              "   first error code.....0000\n"
                              "   last error code......0000\n" +
                              TIME_LINE +
                              "A delayed response message has been recieved.\n"
                              "Request ID: 80000031\n"
                              "Mount complete\n"
                              "   completion code......Complete - No error.\n"
                              "   operation flags......Manual mode mount\n"
                              "   category.............0005\n"
                              "   operation volser.....VOL001\n"
                              "   vision read volser...VOL001\n" +
                              TIME_LINE +
                              "An unsolicited attention message has been recieved.\n"
                              "Request ID: 52\n"
                              "Library Statistics.\n"
                              "   hour index...........2\n"
                              "   machine type.........003494\n"
                              "   model number.........L10\n"
                              "   manufacturer.........ORV\n"
                              "   plant................13\n"
                              "   sequence number......000000012345\n"
                              "   drives...............6\n"
                              "   mounts/hour..........40\n"
                              "Wait timed out, no event occured, timeout 30 \\(sec\\)\n");
    // regex_match must cover the whole output, so an extra or missing line anywhere fails the
    // test.
    EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;

    // open, four waits, the query after the statistics event, close.
    const auto headers = fake.headers();
    std::vector<int> ops;
    for (const auto& header : headers) {
        ops.push_back(header.op);
    }
    // 0x20 opens, 0x22 waits, decimal 24 queries and 0x26 closes. The statistics event is the
    // third, so the query falls between the third and fourth wait; the fourth finds the queue
    // empty and ends the loop.
    EXPECT_EQ(ops, (std::vector<int>{0x20, 0x22, 0x22, 0x22, 24, 0x22, 0x26}));
    ASSERT_FALSE(headers.empty());
    EXPECT_STREQ(headers[0].libraryName, "lib1");
    // Starts at 1 because the open is what obtains the descriptor; it identifies the library by
    // name instead.
    for (std::size_t i = 1; i < headers.size(); ++i) {
        EXPECT_EQ(headers[i].descriptor, LD) << i;
    }
    std::lock_guard<std::mutex> guard(mutex);
    ASSERT_EQ(queried.size(), sizeof(QueryArg));
    std::uint32_t subcommand;
    // Copied out bytewise, since a buffer of characters need not be aligned for a 32-bit read.
    std::memcpy(&subcommand, queried.data() + offsetof(QueryArg, subcommand), sizeof subcommand);
    EXPECT_EQ(subcommand, 3u);
}

// Names one way in which the daemon breaks off its answer to a wait.
struct GoneCase {
    const char* name;
    FakeDaemon::Answer answer;
};

class EventpeekDaemonGone : public ::testing::TestWithParam<GoneCase> {};

// The wait fails (cc 43 from liborv): one line and status 5, never an
// endless loop over the record that came back empty.
TEST_P(EventpeekDaemonGone, EndsWithInternalError)
{
    FakeDaemon fake;
    const FakeDaemon::Answer answer = GetParam().answer;
    fake.respond([answer](const ClientRequestHeader& header) {
        FakeDaemon::Script script;
        // The open still succeeds, so the broken answer hits the first wait and not the start of
        // the program.
        if (header.op == LM_LIBRARYOPEN) {
            script.reply = 3;
        } else if (header.op == LM_LIBRARYEVENTWAIT) {
            script.answer = answer;
            script.recordLength = sizeof(mtlewarg);
        }
        return script;
    });
    // No -t is given, so no time-out asked for by the caller can end the run; it has to stop
    // because of the failed wait.
    const auto run = eventpeek(fake.root(), {"-l", "lib1"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.out, "Library Event Wait  operation Error Internal error.\n");
    EXPECT_EQ(fake.headers().back().op, LM_LIBRARYCLOSE) << "the library is closed on the way out";
}

INSTANTIATE_TEST_SUITE_P(Ends, EventpeekDaemonGone,
                         ::testing::Values(GoneCase{"ClosedBeforeTheReply", FakeDaemon::Answer::CloseAfterHead},
                                           GoneCase{"HalfARecord", FakeDaemon::Answer::ShortRecord}),
                         [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

// Through the real daemon: a library it does not define, and a wait that
// ends without an event because the daemon goes away (or does not serve
// event waits).
class EventpeekQotrd : public ::testing::Test {
protected:
    // Done here and not in a constructor because the fatal assertions return from a void function.
    // When one of them fails, the test body is not run, so pid is never passed to kill while it is
    // still -1.
    void SetUp() override
    {
        const int port = LmTestHost::freePort("127.0.0.1");
        ASSERT_GT(port, 0);
        daemon.define("lib1 127.0.0.1:" + std::to_string(port) + " LIB1ID\n");
        ASSERT_EQ(daemon.launch(), 0);
        pid = daemon.waitForPid();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(daemon.waitForTrace("ORV Automated Tape Library Daemon Loaded.")) << daemon.traceText();
    }

    QotrdDaemon daemon;
    pid_t pid = -1;
};

TEST_F(EventpeekQotrd, UnknownLibraryEndsWithNoSuchDevice)
{
    const auto run = eventpeek(daemon.path(""), {"-l", "nolib"});
    // The daemon is reached and refuses the name, which gives ENODEV; the same command without a
    // daemon gives EIO.
    EXPECT_EQ(run.status, ENODEV);
    EXPECT_EQ(run.err, PROGRAM + ": Unable to open Library nolib: No such device\n");
}

TEST_F(EventpeekQotrd, WaitWithoutAnEventEndsWithInternalError)
{
    TempDir outputs;
    ChildProcess::Options options;
    options.env = {"ZULD_ROOT=" + daemon.path(""), "TZ=UTC"};
    options.stdoutPath = outputs.file("out");
    // The library is defined in lower case. Since the expected failure is that of the wait, the
    // open must have accepted the upper-case name.
    ChildProcess watcher({EVENTPEEK_PATH, "-l", "LIB1"}, options);
    // A daemon that holds the wait is stopped under it.
    auto status = watcher.wait(3s);
    // No status means that the watcher is still waiting after 3 seconds. Killing the daemon then
    // breaks its connection, and both ways must lead to the same status and line.
    if (!status) {
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        status = watcher.wait(10s);
    }
    EXPECT_EQ(status, 5);
    EXPECT_EQ(readWholeFile(outputs.file("out")), "Library Event Wait  operation Error Internal error.\n");
}

} // namespace
