/*
 * Checks how EmulatorConfig gets its settings from built-in defaults, a configuration file and the
 * command line, and what it reports about bad input. The helpers work as a chain: parse() runs a
 * command line on a config, and readText() writes a file, names it through parse() with -cf and
 * then has it read. Because each source overwrites what came before, the order of the calls
 * decides which value stands, and the last test runs the full sequence of command line, file and
 * command line again. Many tests use a new config for each case so that a setting from one case
 * cannot hide a failure in the next.
 */
#include "EmulatorConfig.h"

#include "PasswordMask.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Lets a setting that may be null be compared as a string. Building a std::string from a null
// pointer is undefined, so a failing test could crash in place of reporting the difference.
std::string str(const char* text)
{
    return text == nullptr ? "(null)" : text;
}

// Binary mode keeps line ends such as "\r\n" exactly as the test gives them. The stream closes on
// return, so the text is on disk before the config reads it.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs the command line on c; returns what it printed.
std::string parse(EmulatorConfig& c, const std::vector<std::string>& args, int* detached = nullptr)
{
    // The first argument is the program's name, which the parser skips, so the options start at
    // index 1.
    std::vector<const char*> argv = {"zuld6261"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    std::ostringstream out;
    // The callback stands for going to the background: it counts how often -d was met and starts
    // no process. The parser is expected to return 1 even when it printed an error, so tests judge
    // it by the printed text and the settings.
    EXPECT_EQ(c.parseCommandLine(static_cast<int>(argv.size()), argv.data(), out,
                                 [detached] {
                                     if (detached != nullptr) {
                                         ++*detached;
                                     }
                                 }),
              1);
    return out.str();
}

// Reads text as the configuration file of c; returns what it printed.
std::string readText(EmulatorConfig& c, const TempDir& dir, const std::string& text, int expected = 1)
{
    // The same name is used on each call, so a loop that shares one directory replaces the file
    // for every case.
    const std::string path = dir.file("zuld6261.cfg");
    writeFile(path, text);
    parse(c, {"-cf", path});
    std::ostringstream err;
    // The file counts as read, with result 1, even if single lines in it were reported; 0 is the
    // result when it cannot be opened.
    EXPECT_EQ(c.readConfigFile(err), expected);
    return err.str();
}

// A setting that is not given has one of two forms: the passwords and the listen address are empty
// strings, while the mount host is a null pointer. Code that uses the mount host has to test for
// null.
TEST(EmulatorConfigTest, DefaultsOfEverySetting)
{
    const EmulatorConfig c;
    EXPECT_STREQ(c.getZULDHost(), "localhost");
    EXPECT_EQ(c.getZULDPort(), 6740);
    EXPECT_EQ(c.getZULDPort6261(), 6261);
    EXPECT_STREQ(c.getZULDClient(), "6261LM");
    EXPECT_STREQ(c.getZULDInstance(), "6261LM-1");
    EXPECT_STREQ(c.getAuthMethod(), "none");
    EXPECT_STREQ(c.getZULDPassword(), "");
    EXPECT_STREQ(c.getZULDAdmClient(), "6261ADM");
    EXPECT_STREQ(c.getZULDAdmInstance(), "6261ADM-1");
    EXPECT_STREQ(c.getAdmAuthMethod(), "none");
    EXPECT_STREQ(c.getZULDAdmPassword(), "");
    EXPECT_STREQ(c.getHostFilename(), "/opt/ORV/zuld/client/6261/lmclients.txt");
    EXPECT_STREQ(c.getLogFilename(), "/opt/ORV/zuld/client/6261/zuld6261.log");
    EXPECT_STREQ(c.getConfigFilename(), "/opt/ORV/zuld/client/6261/zuld6261.cfg");
    EXPECT_STREQ(c.getSecurityFilename(), "/opt/ORV/zuld/conf/zuldsecurity.conf");
    EXPECT_EQ(c.getPasswordMask(), PasswordMask::DEFAULT_MASK);
    EXPECT_STREQ(c.getListenAddress(), "");
    EXPECT_EQ(c.getAnswerTimeout(), 60);
    EXPECT_EQ(c.getLibrarySequenceNumber(), 2);
    EXPECT_FALSE(c.syncMount());
    EXPECT_TRUE(c.blockMounts());
    EXPECT_FALSE(c.readonlyCartridge());
    EXPECT_FALSE(c.volserExMode());
    // The stored drive type is six characters long, filled with zeros on the left.
    EXPECT_STREQ(c.getDriveType(), "007252");
    EXPECT_STREQ(c.getDriveModel(), "S1C");
    EXPECT_EQ(c.getMountHost(), nullptr);
}

// The lines also vary in form: blanks around the equals sign or none, quotes that keep the blank
// inside a value, and a mask in hexadecimal. Values such as port 7000 against the default 6740 are
// chosen to differ from the defaults, so a key that was not recognised would show.
TEST(EmulatorConfigTest, FileSetsEveryKeyWhateverItsLetterCase)
{
    TempDir dir;
    EmulatorConfig c;
    const std::string err = readText(c, dir,
                                     "HOST = mm.example\n"
                                     "Port=7000\n"
                                     "PORT6261 = 6300\n"
                                     "client=C1\n"
                                     "instance = I1\n"
                                     "authmethod = pwenc\n"
                                     "password = \"with blank\"\n"
                                     "AdmClient=A1\n"
                                     "adminstance=AI1\n"
                                     "admauthmethod=pwenc\n"
                                     "admpassword=apw\n"
                                     "hostfile=/t/hosts.txt\n"
                                     "logfile=/t/trace.log\n"
                                     "securityfile=/t/security.conf\n"
                                     "lsn=12345\n"
                                     "syncmount=TRUE\n"
                                     "blockmounts=false\n"
                                     "readonlycartridge=True\n"
                                     "volserexmode=true\n"
                                     "drivetype=7250\n"
                                     "drivemodel=E07\n"
                                     "mounthost=10.1.2.3\n"
                                     "passwordmask=0x3C\n"
                                     "listenaddress=127.0.0.1\n"
                                     "AnswerTimeout=5\n");
    EXPECT_EQ(err, "");
    EXPECT_STREQ(c.getZULDHost(), "mm.example");
    EXPECT_EQ(c.getZULDPort(), 7000);
    EXPECT_EQ(c.getZULDPort6261(), 6300);
    EXPECT_STREQ(c.getZULDClient(), "C1");
    EXPECT_STREQ(c.getZULDInstance(), "I1");
    EXPECT_STREQ(c.getAuthMethod(), "pwenc");
    EXPECT_STREQ(c.getZULDPassword(), "with blank");
    EXPECT_STREQ(c.getZULDAdmClient(), "A1");
    EXPECT_STREQ(c.getZULDAdmInstance(), "AI1");
    EXPECT_STREQ(c.getAdmAuthMethod(), "pwenc");
    EXPECT_STREQ(c.getZULDAdmPassword(), "apw");
    EXPECT_STREQ(c.getHostFilename(), "/t/hosts.txt");
    EXPECT_STREQ(c.getLogFilename(), "/t/trace.log");
    EXPECT_STREQ(c.getSecurityFilename(), "/t/security.conf");
    EXPECT_EQ(c.getLibrarySequenceNumber(), 12345);
    EXPECT_TRUE(c.syncMount());
    EXPECT_FALSE(c.blockMounts());
    EXPECT_TRUE(c.readonlyCartridge());
    EXPECT_TRUE(c.volserExMode());
    // The file says 7250 and the config stores the padded form.
    EXPECT_STREQ(c.getDriveType(), "007250");
    EXPECT_STREQ(c.getDriveModel(), "E07");
    EXPECT_EQ(str(c.getMountHost()), "10.1.2.3");
    EXPECT_EQ(c.getPasswordMask(), 0x3C);
    EXPECT_STREQ(c.getListenAddress(), "127.0.0.1");
    EXPECT_EQ(c.getAnswerTimeout(), 5);
}

// None of these lines is an error worth a message, so the output stays empty. A comment may be
// indented, and a line needs both a key and an equals sign to count. Two lines do take effect: an
// unquoted value ends at its first blank, so the instance becomes "I1", and of two lines with one
// key the later wins.
TEST(EmulatorConfigTest, CommentsBadLinesAndUnknownKeysChangeNothing)
{
    TempDir dir;
    EmulatorConfig c;
    const std::string err = readText(c, dir,
                                     "# host = commented\n"
                                     "   # client = commented\n"
                                     "host\n"
                                     "client C2\n"
                                     "= value\n"
                                     "\n"
                                     "nosuchkey = x\n"
                                     "instance = I1 trailing words\n"
                                     "drivemodel = first\n"
                                     "drivemodel = second\n"
                                     "mounthost =\n"
                                     "\r\n");
    EXPECT_EQ(err, "");
    EXPECT_STREQ(c.getZULDHost(), "localhost");
    EXPECT_STREQ(c.getZULDClient(), "6261LM");
    EXPECT_STREQ(c.getZULDInstance(), "I1");
    EXPECT_STREQ(c.getDriveModel(), "second");
    // An empty value leaves the mount host unset, so it stays null and does not become an empty
    // string.
    EXPECT_EQ(c.getMountHost(), nullptr);
}

TEST(EmulatorConfigTest, BooleanIsTrueOnlyForTrueInAnyCase)
{
    struct Case {
        const char* value;
        bool expected;
    };
    TempDir dir;
    for (const Case& k : std::vector<Case>{
             {"true", true}, {"TRUE", true}, {"tRuE", true}, {"yes", false}, {"1", false}, {"truex", false}}) {
        EmulatorConfig c;
        // The two keys have opposite defaults, syncmount false and blockmounts true. Whichever
        // result a value should give, it changes one of them, so a line that was ignored could not
        // pass.
        readText(c, dir, std::string("syncmount=") + k.value + "\nblockmounts=" + k.value + "\n");
        EXPECT_EQ(c.syncMount(), k.expected) << k.value;
        EXPECT_EQ(c.blockMounts(), k.expected) << k.value;
    }
}

// Any other text falls back to 007252, a longer model name and the already padded "007250"
// included. The quoted case keeps its trailing blank, so it is not an exact match either.
TEST(EmulatorConfigTest, DriveTypeIs7250OnlyForExactly7250)
{
    struct Case {
        const char* value;
        const char* stored;
    };
    TempDir dir;
    for (const Case& k : std::vector<Case>{{"7250", "007250"},
                                           {"7252", "007252"},
                                           {"7250P1C", "007252"},
                                           {"007250", "007252"},
                                           {"\"7250 \"", "007252"}}) {
        EmulatorConfig c;
        readText(c, dir, std::string("drivetype = ") + k.value + "\n");
        EXPECT_STREQ(c.getDriveType(), k.stored) << k.value;
    }
}

// Covers numbers out of range, text that is no number, a number with something after it, a host
// name where a numeric address is needed, and empty file names. Each is reported, yet reading goes
// on and still succeeds.
TEST(EmulatorConfigTest, BadNumbersAndAddressesAreReportedAndLeaveTheSetting)
{
    struct Case {
        const char* line;
        const char* key;
    };
    TempDir dir;
    for (const Case& k : std::vector<Case>{{"port=0", "port"},
                                           {"port=65536", "port"},
                                           {"port=abc", "port"},
                                           {"port=-1", "port"},
                                           {"port6261=70000", "port6261"},
                                           {"port6261=", "port6261"},
                                           {"lsn=100000", "lsn"},
                                           {"lsn=2x", "lsn"},
                                           {"passwordmask=256", "passwordmask"},
                                           {"passwordmask=0xZZ", "passwordmask"},
                                           {"listenaddress=localhost", "listenaddress"},
                                           {"answertimeout=-1", "answertimeout"},
                                           {"answertimeout=86401", "answertimeout"},
                                           {"answertimeout=1m", "answertimeout"},
                                           {"hostfile=", "hostfile"},
                                           {"logfile=", "logfile"},
                                           {"securityfile=", "securityfile"}}) {
        EmulatorConfig c;
        const std::string err = readText(c, dir, std::string("# first line\n") + k.line + "\n");
        EXPECT_NE(err.find(std::string("for key ") + k.key + " in line 2 of config file"), std::string::npos)
            << k.line << ": " << err;
        // All settings in the table are compared with a fresh config, not just the one named, so a
        // bad line that disturbed another setting would fail too.
        const EmulatorConfig defaults;
        EXPECT_EQ(c.getZULDPort(), defaults.getZULDPort());
        EXPECT_EQ(c.getZULDPort6261(), defaults.getZULDPort6261());
        EXPECT_EQ(c.getLibrarySequenceNumber(), defaults.getLibrarySequenceNumber());
        EXPECT_EQ(c.getPasswordMask(), defaults.getPasswordMask());
        EXPECT_STREQ(c.getListenAddress(), "");
        EXPECT_EQ(c.getAnswerTimeout(), defaults.getAnswerTimeout());
        EXPECT_STREQ(c.getHostFilename(), defaults.getHostFilename());
        EXPECT_STREQ(c.getLogFilename(), defaults.getLogFilename());
        EXPECT_STREQ(c.getSecurityFilename(), defaults.getSecurityFilename());
    }
}

// The counterpart of the rejected values above: port 65535 passes where 65536 fails, and mask 255
// where 256 fails. Zero is a proper value for the sequence number and the answer timeout, but not
// for a port.
TEST(EmulatorConfigTest, ValuesAtTheEdgesOfTheirRangesAreTaken)
{
    TempDir dir;
    EmulatorConfig c;
    EXPECT_EQ(readText(c, dir, "port=65535\nport6261=1\nlsn=0\npasswordmask=255\nanswertimeout=0\n"), "");
    EXPECT_EQ(c.getAnswerTimeout(), 0);
    EXPECT_EQ(c.getZULDPort(), 65535);
    EXPECT_EQ(c.getZULDPort6261(), 1);
    EXPECT_EQ(c.getLibrarySequenceNumber(), 0);
    EXPECT_EQ(c.getPasswordMask(), 255);
}

TEST(EmulatorConfigTest, OverlongLineIsReportedAndIgnoredWhole)
{
    TempDir dir;
    EmulatorConfig c;
    // Read in pieces, the tail of the long line would set the LM port.
    const std::string filler(EmulatorConfig::MAX_LINE - std::string("mounthost=").size(), 'h');
    // "mounthost=" takes 10 characters and the filler the rest, so this line is exactly MAX_LINE
    // long, the longest that is accepted.
    const std::string longest = "mounthost=" + filler;
    // The added text pushes the first line over the limit. The client on the second line must
    // still be read, which shows that skipping stops at the line end.
    const std::string err = readText(c, dir, longest + "x port6261=6300\n" + "client=C1\n");
    EXPECT_NE(err.find("line 1 of config file"), std::string::npos) << err;
    EXPECT_NE(err.find("longer than 404 characters"), std::string::npos) << err;
    EXPECT_EQ(c.getMountHost(), nullptr);
    EXPECT_EQ(c.getZULDPort6261(), 6261);
    EXPECT_STREQ(c.getZULDClient(), "C1");

    // The same line without the addition is taken whole, which places the limit exactly.
    EmulatorConfig fits;
    EXPECT_EQ(readText(fits, dir, longest + "\n"), "");
    EXPECT_EQ(str(fits.getMountHost()), filler);
}

// The message begins with the system's error number, 2 for a file that does not exist. The host
// given on the command line survives the failed read.
TEST(EmulatorConfigTest, MissingFileIsReportedAndTheSettingsStay)
{
    TempDir dir;
    EmulatorConfig c;
    parse(c, {"-h", "given", "-cf", dir.file("absent.cfg")});
    std::ostringstream err;
    EXPECT_EQ(c.readConfigFile(err), 0);
    EXPECT_EQ(err.str(),
              "Error 2: cannot open config file " + dir.file("absent.cfg") + ": No such file or directory\n");
    EXPECT_STREQ(c.getZULDHost(), "given");
    EXPECT_EQ(c.getZULDPort(), 6740);
}

// The option -d takes no value and calls the callback, here once; the others each take the
// argument after them. The value "other" for -aam shows that the method's name is stored without
// being checked.
TEST(EmulatorConfigTest, EveryOptionSetsItsSetting)
{
    EmulatorConfig c;
    int detached = 0;
    const std::string out = parse(c, {"-d",       "-h",   "mm.example", "-P",  "7001",      "-c",  "C",        "-i",
                                      "I",        "-am",  "pwenc",      "-p",  "pw",        "-ac", "AC",       "-ai",
                                      "AI",       "-aam", "other",      "-ap", "apw",       "-cf", "/t/c.cfg", "-hf",
                                      "/t/h.txt", "-lf",  "/t/t.log",   "-sf", "/t/s.conf", "-ls", "9"},
                                  &detached);
    EXPECT_EQ(out, "");
    EXPECT_EQ(detached, 1);
    EXPECT_STREQ(c.getZULDHost(), "mm.example");
    EXPECT_EQ(c.getZULDPort(), 7001);
    EXPECT_STREQ(c.getZULDClient(), "C");
    EXPECT_STREQ(c.getZULDInstance(), "I");
    EXPECT_STREQ(c.getAuthMethod(), "pwenc");
    EXPECT_STREQ(c.getZULDPassword(), "pw");
    EXPECT_STREQ(c.getZULDAdmClient(), "AC");
    EXPECT_STREQ(c.getZULDAdmInstance(), "AI");
    EXPECT_STREQ(c.getAdmAuthMethod(), "other");
    EXPECT_STREQ(c.getZULDAdmPassword(), "apw");
    EXPECT_STREQ(c.getConfigFilename(), "/t/c.cfg");
    EXPECT_STREQ(c.getHostFilename(), "/t/h.txt");
    EXPECT_STREQ(c.getLogFilename(), "/t/t.log");
    EXPECT_STREQ(c.getSecurityFilename(), "/t/s.conf");
    EXPECT_EQ(c.getLibrarySequenceNumber(), 9);
}

// An option at the end of the line has no value to take, which gives most of these cases; an empty
// string counts as missing too, as with -hf. An error does not stop the parser: options after it
// still work, and a bad second -P leaves the 7001 set by the first.
TEST(EmulatorConfigTest, MissingOrBadOptionValuesPrintTheirMessage)
{
    struct Case {
        std::vector<std::string> args;
        const char* output;
        // The host and port expected afterwards, which are the defaults unless the case sets them
        // with a valid option.
        const char* host;
        int port;
    };
    for (const Case& k : std::vector<Case>{
             {{"-h"}, "error: missing hostname for option -h\n", "localhost", 6740},
             {{"-P"}, "error: missing or invalid number for option -P\n", "localhost", 6740},
             {{"-P", "7001", "-P", "0"}, "error: missing or invalid number for option -P\n", "localhost", 7001},
             // A rejected -P value is read as the next option.
             {{"-P", "-h", "x"}, "error: missing or invalid number for option -P\n", "x", 6740},
             {{"-P", "70000"}, "error: missing or invalid number for option -P\n", "localhost", 6740},
             {{"-c"}, "error: missing client name for option -c\n", "localhost", 6740},
             {{"-i"}, "error: missing instance name for option -i\n", "localhost", 6740},
             {{"-am"}, "error: missing value for option -am\n", "localhost", 6740},
             {{"-p"}, "error: missing password for option -p\n", "localhost", 6740},
             {{"-ac"}, "error: missing admin client name for option -ac\n", "localhost", 6740},
             {{"-ai"}, "error: missing instance name for option -ai\n", "localhost", 6740},
             {{"-aam"}, "error: missing value for option -aam\n", "localhost", 6740},
             {{"-ap"}, "error: missing password for option -ap\n", "localhost", 6740},
             {{"-cf"}, "error: missing config file for option -cf\n", "localhost", 6740},
             {{"-hf", ""}, "error: missing host file for option -hf\n", "localhost", 6740},
             {{"-lf"}, "error: missing log file for option -lf\n", "localhost", 6740},
             {{"-sf"}, "error: missing security file for option -sf\n", "localhost", 6740},
             {{"-ls"}, "error: missing number for option -ls\n", "localhost", 6740},
             {{"-ls", "x", "-h", "y"}, "error: missing number for option -ls\n", "y", 6740},
             {{"-h", "a", "-h", "b", "stray", "-x", "-port"}, "", "b", 6740},
         }) {
        EmulatorConfig c;
        // Shows the whole argument list in a failure message, since the cases carry no names.
        const std::string label = ::testing::PrintToString(k.args);
        EXPECT_EQ(parse(c, k.args), k.output) << label;
        EXPECT_STREQ(c.getZULDHost(), k.host) << label;
        EXPECT_EQ(c.getZULDPort(), k.port) << label;
        // No case here gives a usable config file or sequence number, so both must still have
        // their defaults.
        EXPECT_STREQ(c.getConfigFilename(), EmulatorConfig::DEFAULT_CONFIG_FILE) << label;
        EXPECT_EQ(c.getLibrarySequenceNumber(), 2) << label;
    }
}

// Warnings about unknown options go to a stream of their own, separate from the errors about
// values. An unknown option takes no value, so after -x the parser reads -h as an option again. A
// lone "-" counts as an unknown option, whereas a word without a leading dash is passed over
// without a warning.
TEST(EmulatorConfigTest, UnknownOptionsAreNamedAndIgnored)
{
    struct Case {
        std::vector<std::string> args;
        const char* named;
        const char* host;
    };
    for (const Case& k : std::vector<Case>{
             {{"-x", "-h", "a"}, "warning: unknown option -x is ignored\n", "a"},
             {{"--help"}, "warning: unknown option --help is ignored\n", "localhost"},
             // Values are no options, even when they begin with "-".
             {{"-p", "-secret", "-h", "-host"}, "", "-host"},
             // A rejected -P value stands where an option belongs.
             {{"-P", "-y", "-h", "b"}, "warning: unknown option -y is ignored\n", "b"},
             {{"stray", "-", "-hh", "x"},
              "warning: unknown option - is ignored\nwarning: unknown option -hh is ignored\n",
              "localhost"},
         }) {
        EmulatorConfig c;
        const std::string label = ::testing::PrintToString(k.args);
        // Calls the parser directly because parse() does not hand over a stream for unknown
        // options. The callback may be null here, as no case uses -d.
        std::vector<const char*> argv = {"zuld6261"};
        for (const std::string& a : k.args) {
            argv.push_back(a.c_str());
        }
        std::ostringstream out;
        std::ostringstream unknown;
        EXPECT_EQ(c.parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, nullptr, &unknown), 1);
        EXPECT_EQ(unknown.str(), k.named) << label;
        // A password that begins with a dash must not be taken for an option, or the warning would
        // print it.
        EXPECT_EQ(unknown.str().find("secret"), std::string::npos) << label;
        EXPECT_STREQ(c.getZULDHost(), k.host) << label;
        // Without a stream for them they pass silently, as before.
        EmulatorConfig quiet;
        EXPECT_EQ(parse(quiet, k.args).find("unknown"), std::string::npos) << label;
    }
}

// The first pass is needed to learn the file's name from -cf, but the file then overwrites the
// host given with -h. Running the same arguments again puts the command line's values back on top.
TEST(EmulatorConfigTest, SecondPassOfTheCommandLineWinsOverTheFile)
{
    TempDir dir;
    const std::string cfg = dir.file("chosen.cfg");
    writeFile(cfg, "host=fromfile\nport=7100\nlogfile=/file/trace.log\nclient=FC\n");
    const std::vector<std::string> args = {"-cf", cfg, "-h", "fromline", "-lf", "/line/trace.log"};

    EmulatorConfig c;
    parse(c, args);
    std::ostringstream err;
    EXPECT_EQ(c.readConfigFile(err), 1);
    // Between the passes the file's value is in force, which proves that the second pass and not
    // the order of precedence inside the reader restores the option.
    EXPECT_STREQ(c.getZULDHost(), "fromfile");
    parse(c, args);

    EXPECT_STREQ(c.getZULDHost(), "fromline");
    EXPECT_STREQ(c.getLogFilename(), "/line/trace.log");
    // The port and client appear in the file alone, so the second pass must leave them untouched.
    EXPECT_EQ(c.getZULDPort(), 7100);
    EXPECT_STREQ(c.getZULDClient(), "FC");
}

} // namespace
