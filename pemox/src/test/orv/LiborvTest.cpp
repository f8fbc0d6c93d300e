// liborv against a stand-in of the daemon socket: what each call sends, how
// replies, refusals and broken transfers become return values, errno and
// completion codes, and the lib_debug lines.
#include "ChildProcess.h"
#include "FakeDaemon.h"
#include "TempDir.h"
#include "orvatl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Points liborv at this test's own daemon through ZULD_ROOT. The daemon member is constructed
// before SetUp runs, so its root exists and its socket is listening when the variable is set.
// lib_debug is a global of the library and is reset so that one test's setting does not reach the
// next.
class LiborvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZULD_ROOT", daemon.root().c_str(), 1);
        lib_debug = 0;
    }
    void TearDown() override { unsetenv("ZULD_ROOT"); }

    FakeDaemon daemon;
};

// An answer without a record: recordLength stays 0, so even after reply 0 the daemon closes the
// connection without reading further.
FakeDaemon::Script reply(HeaderReply value)
{
    FakeDaemon::Script script;
    script.reply = value;
    return script;
}

// Reply 0 followed by a record of length bytes, echoed with cc stored at ccOffset. The length must
// equal the size of the argument structure the client sends, or the two sides disagree on where
// the record ends.
FakeDaemon::Script answered(std::size_t length, int ccOffset, std::uint32_t cc)
{
    FakeDaemon::Script script;
    script.recordLength = length;
    script.ccOffset = ccOffset;
    script.cc = cc;
    return script;
}

// The daemon's positive reply becomes the library descriptor itself. The request carries
// descriptor 0, as none exists yet, and the caller's process id.
TEST_F(LiborvTest, OpenSendsTheNameAndReturnsTheDescriptor)
{
    daemon.script(reply(7));
    EXPECT_EQ(open_orvatl("lib1"), 7);
    const auto headers = daemon.headers();
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].op, LM_LIBRARYOPEN);
    EXPECT_STREQ(headers[0].libraryName, "lib1");
    EXPECT_EQ(headers[0].descriptor, 0);
    EXPECT_EQ(headers[0].clientPid, getpid());
}

// A negative reply to an open has no errno in it, so the library supplies ENODEV.
TEST_F(LiborvTest, OpenRefusedByTheDaemonIsNoDevice)
{
    daemon.script(reply(-1));
    errno = 0;
    EXPECT_EQ(open_orvatl("nolib"), -1);
    EXPECT_EQ(errno, ENODEV);
}

struct ZmfCase {
    const char* label;
    const char* name;
    const char* sentName;
    int zmf;
};

class LiborvZmfTest : public LiborvTest, public ::testing::WithParamInterface<ZmfCase> {};

// The name is cut at the slash and the number travels in the header's descriptor field, under a
// different op than a plain open. "LIB1/ZMF12" is sent as "LIB1" with 12: the mark matches in
// either case, while the library name keeps its own. Without digits the number is 0.
TEST_P(LiborvZmfTest, ZmfNameOpensWithItsNumber)
{
    daemon.script(reply(3));
    EXPECT_EQ(open_orvatl(GetParam().name), 3);
    const auto headers = daemon.headers();
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].op, LM_LIBRARY_ZMF_SCSI_OPEN);
    EXPECT_STREQ(headers[0].libraryName, GetParam().sentName);
    EXPECT_EQ(headers[0].descriptor, GetParam().zmf);
}

INSTANTIATE_TEST_SUITE_P(Names, LiborvZmfTest,
                         ::testing::Values(ZmfCase{"LowerCaseMark", "lib1/zmf3", "lib1", 3},
                                           ZmfCase{"UpperCaseMark", "LIB1/ZMF12", "LIB1", 12},
                                           ZmfCase{"NoDigits", "lib1/ZMF", "lib1", 0}),
                         [](const auto& info) { return std::string(info.param.label); });

// A name of exactly ORV_LIBRARY_NAME_MAX characters is sent; one character more fails with
// ENAMETOOLONG. The connection count stays at 1, which shows that the second name was refused
// before connecting.
TEST_F(LiborvTest, NameLongerThanTheHeaderFieldIsRefusedUnsent)
{
    daemon.script(reply(1));
    const std::string longest(ORV_LIBRARY_NAME_MAX, 'a');
    EXPECT_EQ(open_orvatl(longest.c_str()), 1);
    errno = 0;
    EXPECT_EQ(open_orvatl((longest + "b").c_str()), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(daemon.connections(), 1);
}

// This name does not go to the daemon: the open fails with ENOENT, no connection is made, and
// smc_open must still be 0 afterwards.
TEST_F(LiborvTest, AChangerThatCannotBeOpenedFailsAndLeavesTheFlagClear)
{
    errno = 0;
    EXPECT_EQ(open_orvatl("ORVchanger0"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(smc_open, 0);
    EXPECT_EQ(daemon.connections(), 0);
}

// Unlike an open, a close treats a positive reply as an error number: 19 comes back as -1 with
// errno 19.
TEST_F(LiborvTest, CloseAnswersTheDaemonsReply)
{
    daemon.script(reply(0));
    EXPECT_EQ(close_orvatl(5), 0);
    daemon.script(reply(19));
    errno = 0;
    EXPECT_EQ(close_orvatl(6), -1);
    EXPECT_EQ(errno, 19);
    const auto headers = daemon.headers();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[1].op, LM_LIBRARYCLOSE);
    EXPECT_EQ(headers[1].descriptor, 6);
}

// The size in the code is right but the operation 0x30 is not a known one. The call fails with
// EFAULT before any connection, and the 77 set beforehand shows that the caller's record was not
// touched.
TEST_F(LiborvTest, UnknownRequestCodeOpensNoConnection)
{
    MountArg mount{};
    mount.cc = 77;
    errno = 0;
    EXPECT_EQ(ioctl_orvatl(1, ORVATL_REQUEST_CODE(sizeof mount, 0x30), &mount), -1);
    EXPECT_EQ(errno, EFAULT);
    EXPECT_EQ(mount.cc, 77u);
    EXPECT_EQ(daemon.connections(), 0);
}

TEST_F(LiborvTest, MountSendsItsRecordAndReadsItBack)
{
    daemon.script(answered(sizeof(MountArg), offsetof(MountArg, cc), 0));
    MountArg mount{};
    mount.deviceNumber = 0x10;
    // A value the daemon does not send: the 0 checked below can then have come only from the
    // returned record, not from a field left alone.
    mount.cc = 99;
    std::memcpy(mount.volser, "VOL001", 6);
    EXPECT_EQ(ioctl_orvatl(4, MTIOCLM, &mount), 0);
    EXPECT_EQ(mount.cc, 0u);
    EXPECT_EQ(mount.deviceNumber, 0x10u);
    const auto headers = daemon.headers();
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].op, ORV_OP_MOUNT);
    EXPECT_EQ(headers[0].descriptor, 4);
    // Requests on an open library are identified by descriptor, so the name field goes out empty.
    EXPECT_EQ(headers[0].libraryName[0], '\0');
}

// A nonzero cc makes the call fail with EIO even when the transfer itself went well, and the code,
// here 1, stays in the record for the caller to tell a remark from an error.
TEST_F(LiborvTest, CompletedWithARemarkIsAFailureWithTheCodeKept)
{
    daemon.script(answered(sizeof(MountArg), offsetof(MountArg, cc), CC_COMPLETE_VISION_NOT_OPERATIONAL));
    MountArg mount{};
    errno = 0;
    EXPECT_EQ(ioctl_orvatl(4, MTIOCLM, &mount), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(mount.cc, 1u);
}

class LiborvRefusalTest : public LiborvTest, public ::testing::WithParamInterface<int> {};

// A nonzero reply ends the exchange before any record is sent. The reply becomes errno, and since
// no record comes back to carry a cc, the library sets CC_IO_FAILED itself.
TEST_P(LiborvRefusalTest, RefusedHeaderIsTheRefusalWithIoFailed)
{
    daemon.script(reply(GetParam()));
    QueryArg query{};
    errno = 0;
    EXPECT_EQ(ioctl_orvatl(4, MTIOCLQ, &query), -1);
    EXPECT_EQ(errno, GetParam());
    EXPECT_EQ(query.cc, static_cast<std::uint32_t>(CC_IO_FAILED));
}

INSTANTIATE_TEST_SUITE_P(Refusals, LiborvRefusalTest, ::testing::Values(19, 22, 12),
                         [](const auto& info) { return "Refusal" + std::to_string(info.param); });

struct BrokenCase {
    const char* label;
    FakeDaemon::Answer answer;
};

class LiborvBrokenTest : public LiborvTest, public ::testing::WithParamInterface<BrokenCase> {};

// Wherever the exchange breaks, the caller sees the same EIO and CC_INTERNAL_ERROR. The script's
// cc is 0, so in the ShortRecord case a half-received record must not pass for a success.
TEST_P(LiborvBrokenTest, BrokenTransferIsInternalError)
{
    FakeDaemon::Script script = answered(sizeof(MountArg), offsetof(MountArg, cc), 0);
    script.answer = GetParam().answer;
    daemon.script(script);
    MountArg mount{};
    errno = 0;
    EXPECT_EQ(ioctl_orvatl(4, MTIOCLM, &mount), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(mount.cc, static_cast<std::uint32_t>(CC_INTERNAL_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Transfers, LiborvBrokenTest,
                         ::testing::Values(BrokenCase{"ClosedAtOnce", FakeDaemon::Answer::CloseAtOnce},
                                           BrokenCase{"ClosedAfterTheHeader", FakeDaemon::Answer::CloseAfterHead},
                                           BrokenCase{"ShortRecord", FakeDaemon::Answer::ShortRecord}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(LiborvTest, DaemonClosingBeforeTheRecordCannotKillTheApplication)
{
    // Reply 0, then the daemon closes without reading: the large record's
    // write meets a closed peer, which must be an error, not SIGPIPE.
    daemon.script(reply(0));
    // Static storage keeps the large record off the stack and starts it zeroed.
    static DevInfoArg info;
    errno = 0;
    EXPECT_EQ(ioctl_orvatl(4, MTIOCLDEVINFO, &info), -1);
    EXPECT_EQ(errno, EIO);
}

// This record gets no cc from the daemon, hence the offset -1. Success rests on the reply and the
// complete transfer alone, and the echoed name shows that the record came back.
TEST_F(LiborvTest, SynchronousRequestSucceedsWithoutACompletionCode)
{
    daemon.script(answered(sizeof(AddrListArg), -1, 0));
    AddrListArg list{};
    std::memcpy(list.libraryName, "LIB1", 4);
    EXPECT_EQ(ioctl_orvatl(4, MTIOCLADDR, &list), 0);
    EXPECT_STREQ(list.libraryName, "LIB1");
    EXPECT_EQ(daemon.headers().at(0).op, ORV_OP_ADDRLIST);
}

// Runs outside the fixture, because that would start a daemon; here the root is an empty directory
// and there is no socket to connect to. All three calls fail with EIO, and the mount also reports
// through its cc. The variable is set and removed by hand, as no TearDown does it.
TEST(LiborvNoDaemonTest, EveryCallFailsWithIoErrorWhenNoDaemonListens)
{
    TempDir empty;
    setenv("ZULD_ROOT", empty.path().c_str(), 1);
    errno = 0;
    EXPECT_EQ(open_orvatl("lib1"), -1);
    EXPECT_EQ(errno, EIO);
    errno = 0;
    EXPECT_EQ(close_orvatl(1), -1);
    EXPECT_EQ(errno, EIO);
    MountArg mount{};
    errno = 0;
    EXPECT_EQ(ioctl_orvatl(1, MTIOCLM, &mount), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(mount.cc, static_cast<std::uint32_t>(CC_INTERNAL_ERROR));
    unsetenv("ZULD_ROOT");
}

// A file that cannot be opened gives an empty string, which then fails the caller's comparison.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(LiborvTest, DebugFlagPrintsALinePerCall)
{
    TempDir out;
    const std::string path = out.file("stdout");
    // Text already buffered must leave for the real stdout before the descriptor is swapped, or it
    // would end up in the captured file.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(dup2(file, STDOUT_FILENO), 0);
    close(file);
    lib_debug = 1;
    daemon.script(reply(2));
    open_orvatl("lib1");
    daemon.script(reply(0));
    close_orvatl(2);
    // Closing after the header makes the client's read of the reply return zero bytes, with all 4
    // bytes of it outstanding; that is the "remaining 4" line checked below.
    daemon.script(FakeDaemon::Script{FakeDaemon::Answer::CloseAfterHead, 0, 0, -1, 0});
    MountArg mount{};
    ioctl_orvatl(2, MTIOCLM, &mount);
    lib_debug = 0;
    // Flushed while descriptor 1 still refers to the file; after the restore, buffered lines would
    // go to the real stdout and the checks would miss them.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    const std::string text = readFile(path);
    EXPECT_NE(text.find("open_orvatl: Library lib1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("close_orvatl: Library descriptor 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ioctl_orvatl: Library descriptor 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("liborv: Zero bytes read from socket, remaining 4\n"), std::string::npos) << text;
}

// Runs orvclient as a separate process with a library name and no steps, so it opens, prints one
// line and exits with 0. The root reaches it through its environment options.
TEST_F(LiborvTest, CProgramLinkedAgainstTheSharedLibraryTalksToTheDaemon)
{
    TempDir out;
    daemon.script(reply(9));
    ChildProcess::Options options;
    options.env = {"ZULD_ROOT=" + daemon.root()};
    options.stdoutPath = out.file("stdout");
    ChildProcess client({ORVCLIENT_PATH, "lib1"}, options);
    ASSERT_EQ(client.wait(10s), 0);
    EXPECT_EQ(readFile(out.file("stdout")), "open_orvatl(lib1) = 9 errno 0\n");
}

} // namespace
