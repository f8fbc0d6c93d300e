// The library definitions file: every definition form, the address slots,
// the refusals with their texts, and the 79-character pieces.
#include "LibraryDefinitions.h"

#include "RingFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes library definition files into a temporary folder, reads them with ReadConfiguration and
// compares the resulting list of libraries, or the refusal and its trace message, with what each
// case expects. The table covers network libraries and refused files; separate tests cover lookup
// by name, the name length limit, a missing file and serial lines. DefinitionsFixture holds the
// folder and the daemon state, and its read() has to run before libraries() has anything to
// return.
struct ExpectedLibrary {
    std::string name;
    std::string identifier;
    int port;
    std::vector<std::string> slots; // address texts; every slot uses port
    // These flags tell which slots are filled, as absent addresses leave no gap. The alternate is
    // in slot 1 after a single LAN and in slot 2 after a dual LAN.
    int dualLan, alternate, alternateDualLan;
};

struct DefinitionCase {
    const char* name;
    std::string file;
    // Order matters: entry i is compared with the i-th library in the list, which follows the
    // file.
    std::vector<ExpectedLibrary> libraries; // empty: the read is refused
    std::string trace;                      // a line the "qotrd" trace must hold
};

// Not a GoogleTest fixture but a plain class, so parameterised and ordinary tests can both create
// one as a local variable.
class DefinitionsFixture {
public:
    DefinitionsFixture()
    {
        // The parents come first, since mkdir creates a single level.
        mkdir((dir.path() + "/etc").c_str(), 0755);
        mkdir((dir.path() + "/var").c_str(), 0755);
        mkdir((dir.path() + "/var/log").c_str(), 0755);
    }

    int read(const std::string& text)
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before ReadConfiguration opens it.
        std::ofstream(state.paths.definitions) << text;
        return ReadConfiguration(state, state.paths.definitions);
    }

    // The pointers refer to entries owned by the state, so they must not be used after the fixture
    // is gone.
    std::vector<Library*> libraries() const
    {
        std::vector<Library*> result;
        for (Library* library = state.libraries; library != nullptr; library = library->next) {
            result.push_back(library);
        }
        return result;
    }

    // Messages about the definitions file are looked up under "qotrd", not under a library's name.
    std::string trace() const { return RingFile::joined(state.ring.filePath("qotrd", 1)); }

    TempDir dir;
    // Must stay below dir, because its paths are built from dir.path() while the members are
    // initialised in order.
    DaemonState state{DaemonOptions{}, DaemonPaths::under(dir.path())};
};

class LibraryDefinitionsTest : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(LibraryDefinitionsTest, ReadsTheFile)
{
    const auto& param = GetParam();
    DefinitionsFixture fixture;
    const int result = fixture.read(param.file);
    // Saved at once, because later calls, such as reading the trace files, may change errno.
    const int error = errno;
    if (param.libraries.empty()) {
        EXPECT_EQ(result, -1);
        EXPECT_NE(error, 0);
    } else {
        // A failed read ends the test here with the trace as its message, before the list is
        // looked at.
        ASSERT_EQ(result, 0) << fixture.trace();
        const auto libraries = fixture.libraries();
        ASSERT_EQ(libraries.size(), param.libraries.size());
        for (std::size_t i = 0; i < libraries.size(); ++i) {
            const Library& got = *libraries[i];
            const ExpectedLibrary& want = param.libraries[i];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.identifier, want.identifier);
            EXPECT_EQ(got.port, want.port);
            EXPECT_EQ(got.tty, 0);
            EXPECT_EQ(got.currentAddress, 0);
            // Fatal on a mismatch, because the loop below indexes the slots by the expected count.
            ASSERT_EQ(got.addressCount, want.slots.size());
            for (std::size_t slot = 0; slot < want.slots.size(); ++slot) {
                EXPECT_EQ(got.addressText[slot], want.slots[slot]);
                EXPECT_EQ(got.addresses[slot].sin_family, AF_INET);
                // Compared with the library's port, not one per slot: the ports written on the
                // second LAN and the alternates are ignored.
                EXPECT_EQ(ntohs(got.addresses[slot].sin_port), want.port);
                char text[INET_ADDRSTRLEN];
                // Turning the binary address back into text proves that sin_addr, and not only
                // addressText, holds the right address.
                inet_ntop(AF_INET, &got.addresses[slot].sin_addr, text, sizeof text);
                EXPECT_EQ(text, want.slots[slot]);
            }
            EXPECT_EQ(got.dualLan, want.dualLan);
            EXPECT_EQ(got.alternate, want.alternate);
            EXPECT_EQ(got.alternateDualLan, want.alternateDualLan);
        }
    }
    // An empty string means that the case makes no claim about the trace.
    if (!param.trace.empty()) {
        EXPECT_NE(fixture.trace().find(param.trace), std::string::npos) << fixture.trace();
    }
}

// 79 characters, then the remaining 21 of a 100-character line.
const std::string LONG_LINE = "lib1 10.1.1.5 LIB1ID" + std::string(79 - 20, ' ') + "lib2 10.1.1.6 LIB2ID\n";

INSTANTIATE_TEST_SUITE_P(
    Files, LibraryDefinitionsTest,
    ::testing::Values(
        DefinitionCase{"OneLan",
                       "lib1 10.1.1.5 LIB1ID\n",
                       {{"lib1", "LIB1ID", 6261, {"10.1.1.5"}, 0, 0, 0}},
                       "lib1  10.1.1.5  LIB1ID      "},
        DefinitionCase{"DualLanUsesThePortOfWordTwo",
                       "lib1 10.1.1.5:7000 10.1.2.5:8000 LIB1ID\n",
                       {{"lib1", "LIB1ID", 7000, {"10.1.1.5", "10.1.2.5"}, 1, 0, 0}},
                       "Configuring dual LAN for lib1 at 10.1.2.5"},
        DefinitionCase{"OneLanAlternate",
                       "lib1 10.1.1.5 LIB1ID 10.1.1.6\n",
                       {{"lib1", "LIB1ID", 6261, {"10.1.1.5", "10.1.1.6"}, 0, 1, 0}},
                       "Configuring alternate library for lib1 at 10.1.1.6"},
        DefinitionCase{"OneLanAlternateWithSecondLan",
                       "lib1 10.1.1.5 LIB1ID 10.1.1.6 10.1.2.6\n",
                       {{"lib1", "LIB1ID", 6261, {"10.1.1.5", "10.1.1.6", "10.1.2.6"}, 0, 1, 1}},
                       "Configuring dual LAN for alternate library for lib1 at 10.1.2.6"},
        DefinitionCase{"DualLanAlternate",
                       "lib1 10.1.1.5 10.1.2.5 LIB1ID 10.1.1.6\n",
                       {{"lib1", "LIB1ID", 6261, {"10.1.1.5", "10.1.2.5", "10.1.1.6"}, 1, 1, 0}},
                       ""},
        DefinitionCase{"DualLanAlternateWithSecondLanAndIgnoredPorts",
                       "lib1 10.1.1.5:7001 10.1.2.5:1 LIB1ID 10.1.1.6:2 10.1.2.6:3 ignored words\n",
                       {{"lib1", "LIB1ID", 7001, {"10.1.1.5", "10.1.2.5", "10.1.1.6", "10.1.2.6"}, 1, 1, 1}},
                       ""},
        DefinitionCase{
            "CommentsShortLinesAndBlankSeparators",
            "# lib0 10.0.0.1 LIB0ID\nlibx 10.1.1.9\n\n\tlib1\t 10.1.1.5   LIB1ID\r\nlib2 10.1.1.7 LIB2ID\n",
            {{"lib1", "LIB1ID", 6261, {"10.1.1.5"}, 0, 0, 0}, {"lib2", "LIB2ID", 6261, {"10.1.1.7"}, 0, 0, 0}},
            ""},
        DefinitionCase{"IdentifierOfDigitsIsNoAddress",
                       "lib1 10.1.1.5 12345678\n",
                       {{"lib1", "12345678", 6261, {"10.1.1.5"}, 0, 0, 0}},
                       ""},
        DefinitionCase{"IdentifierCutToEightCharacters",
                       "lib1 10.1.1.5 LONGIDENTIFIER\n",
                       {{"lib1", "LONGIDEN", 6261, {"10.1.1.5"}, 0, 0, 0}},
                       ""},
        DefinitionCase{
            "LineOf100CharactersIsTwoPieces",
            LONG_LINE,
            {{"lib1", "LIB1ID", 6261, {"10.1.1.5"}, 0, 0, 0}, {"lib2", "LIB2ID", 6261, {"10.1.1.6"}, 0, 0, 0}},
            ""},
        DefinitionCase{"DuplicateIgnoresCase",
                       "lib1 10.1.1.5 LIB1ID\nLIB1 10.1.1.6 LIB2ID\n",
                       {},
                       "ERROR, Duplicate library name LIB1 found in "},
        DefinitionCase{"UnknownAlternate",
                       "lib1 10.1.1.5 LIB1ID bad.addr\n",
                       {},
                       "Unknown IP address bad.addr for library lib1: Invalid argument"},
        DefinitionCase{"UnknownAlternateSecondLan",
                       "lib1 10.1.1.5 10.1.2.5 LIB1ID 10.1.1.6 10.1.2\n",
                       {},
                       "Unknown IP address 10.1.2 for library lib1: "},
        DefinitionCase{"OnlyCommentsAndShortLines",
                       "# nothing\nlib1 10.1.1.5\n\n",
                       {},
                       "ERROR No valid Library definitions found in config file"},
        DefinitionCase{"EmptyFile", "", {}, "ERROR No valid Library definitions found in config file"},
        DefinitionCase{"TtyPathMissing", "ser1 /dev/absent-tty SERID\n", {}, "ERROR stat on tty, library ser1"},
        DefinitionCase{"NameWithSlash", "../lib 10.1.1.5 LIB1ID\n", {}, "ERROR, Bad library name ../lib in "},
        DefinitionCase{"NameDotDot", ".. 10.1.1.5 LIB1ID\n", {}, "ERROR, Bad library name .. in "},
        DefinitionCase{"NameOf32Characters",
                       std::string(32, 'n') + " 10.1.1.5 LIB1ID\n",
                       {},
                       "ERROR, Bad library name " + std::string(32, 'n') + " in "},
        DefinitionCase{
            "BadPort", "lib1 10.1.1.5:70000 LIB1ID\n", {}, "ERROR, Bad port in 10.1.1.5:70000 for library lib1"},
        DefinitionCase{"TwoLibrariesOnOneAddress",
                       "lib1 10.1.1.5 A\nlib2 10.1.1.6 B 10.1.1.5\n",
                       {},
                       "ERROR, Libraries lib1 and lib2 share the address 10.1.1.5"},
        DefinitionCase{"EmptyPort", "lib1 10.1.1.5: LIB1ID\n", {}, "ERROR, Bad port in 10.1.1.5: for library lib1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The open fails before the "Reading configuration file" line is traced, so the caller has only -1
// and ENOENT to go by.
TEST(LibraryDefinitions, MissingFileFailsWithoutAMessage)
{
    DefinitionsFixture fixture;
    EXPECT_EQ(ReadConfiguration(fixture.state, fixture.dir.file("absent.conf")), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(fixture.trace().find("Reading configuration file"), std::string::npos);
}

// The longest name accepted; the table's case with 32 characters is refused.
TEST(LibraryDefinitions, NameOf31CharactersIsTaken)
{
    DefinitionsFixture fixture;
    const std::string name(31, 'n');
    ASSERT_EQ(fixture.read(name + " 10.1.1.5 LIB1ID\n"), 0);
    EXPECT_EQ(fixture.libraries().at(0)->name, name);
}

// The whole name must match, so neither the shorter "lib" nor the longer "lib10" finds lib1.
// Digits and punctuation are compared as they are.
TEST(LibraryDefinitions, FindLibraryComparesLettersWithoutCase)
{
    DefinitionsFixture fixture;
    ASSERT_EQ(fixture.read("lib1 10.1.1.5 LIB1ID\nLib_2.x 10.1.1.6 LIB2ID\n"), 0);
    EXPECT_EQ(FindLibrary(fixture.state, "LIB_2.X"), fixture.libraries().at(1));
    EXPECT_EQ(FindLibrary(fixture.state, "lib1"), fixture.libraries().at(0));
    EXPECT_EQ(FindLibrary(fixture.state, "lib"), nullptr);
    EXPECT_EQ(FindLibrary(fixture.state, "lib10"), nullptr);
}

// /dev/null exists and opens but is no terminal, so reading its attributes fails. That is traced
// and the library is kept, with its descriptor open and the path in address slot 0.
TEST(LibraryDefinitions, TtyWithoutTerminalAttributesStaysDefined)
{
    DefinitionsFixture fixture;
    ASSERT_EQ(fixture.read("ser1 /dev/null SERID\n"), 0);
    const Library& library = *fixture.libraries().at(0);
    EXPECT_EQ(library.tty, 1);
    EXPECT_STREQ(library.identifier, "SERID");
    EXPECT_STREQ(library.addressText[0], "/dev/null");
    EXPECT_GE(library.fd, 0);
    EXPECT_NE(fixture.trace().find("ERROR getting tty attributes, library ser1"), std::string::npos);
    // The test closes the descriptor that ReadConfiguration left open.
    close(library.fd);
}

// A pseudo-terminal plays the serial line: the test holds the master end and the daemon opens the
// slave by its path.
TEST(LibraryDefinitions, TtyLineIsSetUpAndDrained)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // grantpt and unlockpt must both succeed before the slave end can be opened.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // ptsname returns a static buffer that a later call may overwrite, so the path is copied into
    // a string.
    const std::string slave = ptsname(master);
    // Written before the configuration is read, so these bytes are already waiting when the line
    // is set up.
    ASSERT_EQ(write(master, "stale", 5), 5);

    DefinitionsFixture fixture;
    ASSERT_EQ(fixture.read("ser1 " + slave + " SERID\n"), 0);
    const Library& library = *fixture.libraries().at(0);
    EXPECT_EQ(library.tty, 1);
    EXPECT_NE(fixture.trace().find("Configuring tty, library ser1"), std::string::npos);
    termios attributes;
    ASSERT_EQ(tcgetattr(library.fd, &attributes), 0);
    // With these off, input arrives byte by byte, is not echoed back, and control characters raise
    // no signals.
    EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // CSIZE is a mask of several bits, so the size is compared as a whole value.
    EXPECT_EQ(attributes.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_NE(attributes.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(attributes.c_cc[VMIN], 1);
    // What waited on the line was read and thrown away.
    unsigned char byte;
    // EAGAIN needs both an empty queue and a nonblocking descriptor; a leftover byte would make
    // read return 1.
    EXPECT_EQ(read(library.fd, &byte, 1), -1);
    EXPECT_EQ(errno, EAGAIN);
    close(library.fd);
    close(master);
}

} // namespace
