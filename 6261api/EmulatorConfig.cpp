/*
 * Fills the process's settings from the command line and the configuration file and hands them
 * out. Two static tables, one of file keys and one of options, pair each name with a small
 * function that checks a text and stores it in the object it is given; parseCommandLine and
 * readConfigFile search them and report what is refused. A later store overwrites an earlier one,
 * so the order of the calls decides which source wins. applyPasswordMode uses the client names,
 * security file and mask as they stand at that moment, so it has to follow the parsing. The free
 * functions at the end forward to the one object behind EmulatorConfig::current().
 */
#include "EmulatorConfig.h"

#include "Daemon.h"
#include "LineReader.h"
#include "PasswordMask.h"
#include "PasswordMode.h"
#include "Utils.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <strings.h>
#include <vector>

namespace {

// A whole decimal number from min to max (a leading "0x" reads hexadecimal
// when hex is allowed); false for anything else, blanks included.
bool parseNumber(const std::string& text, long min, long max, bool hex, int& out)
{
    // The prefix counts only with something behind it: a bare "0x" is read as decimal and fails at
    // the x.
    const bool isHex = hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::size_t first = isHex ? 2 : 0;
    // Nine decimal digits fit even a 32-bit long, so strtol cannot overflow on them. Leading zeros
    // count as well: "0000006740" has ten digits and is refused.
    if (text.size() <= first || text.size() - first > 9) {
        return false;
    }
    // Every character is checked first, because strtol alone would skip leading blanks, accept a
    // sign and stop silently at trailing text such as the "x" of "80x".
    for (std::size_t i = first; i < text.size(); ++i) {
        // isdigit and isxdigit are undefined for negative values, which a plain char above 127 can
        // have.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (isHex ? std::isxdigit(c) == 0 : std::isdigit(c) == 0) {
            return false;
        }
    }
    // The base is given explicitly, so "010" is ten and not octal eight.
    const long value = std::strtol(text.c_str() + first, nullptr, isHex ? 16 : 10);
    if (value < min || value > max) {
        return false;
    }
    // Written only on success, so a caller may pass the setting itself and keep its old value on a
    // refusal.
    out = static_cast<int>(value);
    return true;
}

bool parsePort(const std::string& text, int& port)
{
    // Port 0 is refused, since it would not name a fixed port.
    return parseNumber(text, 1, 65535, false, port);
}

bool parseLsn(const std::string& text, int& lsn)
{
    return parseNumber(text, 0, EmulatorConfig::MAX_LSN, false, lsn);
}

bool isTrue(const std::string& text)
{
    // Any other word, "yes" and "1" included, counts as false; the keys that use this report
    // nothing.
    return strcasecmp(text.c_str(), "true") == 0;
}

bool setPath(std::string& path, const std::string& value)
{
    // An empty value would wipe a default or earlier path, so it is refused and the old path
    // stays.
    if (value.empty()) {
        return false;
    }
    path = value;
    return true;
}

} // namespace

// A key of the configuration file. set stores the value; false leaves the
// setting as it was and the line is reported.
struct EmulatorConfig::Key {
    const char* name;
    // A plain function pointer suffices because the lambdas capture nothing: the object to change
    // comes in as c. They may touch its private members because the table is itself a member of
    // the class.
    bool (*set)(EmulatorConfig& c, const std::string& value);
};

// An option of the command line. A switch takes no value. For an option
// with a value, set false prints the message and leaves the setting; a
// number option that rejects its argument leaves it to be read as the next
// option.
struct EmulatorConfig::Option {
    const char* name;
    enum Kind { SWITCH, TEXT, NUMBER } kind;
    // This and set are null for a switch, which parseCommandLine handles before it would use
    // either.
    const char* message;
    bool (*set)(EmulatorConfig& c, const std::string& value);
};

// Key names are matched without regard to letter case. Names, methods and passwords are stored as
// they come, while ports, numbers, paths and the listen address are checked first.
const EmulatorConfig::Key EmulatorConfig::keys[] = {
    {"host", [](EmulatorConfig& c, const std::string& v) { c.host = v; return true; }},
    {"port", [](EmulatorConfig& c, const std::string& v) { return parsePort(v, c.port); }},
    {"port6261", [](EmulatorConfig& c, const std::string& v) { return parsePort(v, c.port6261); }},
    {"client", [](EmulatorConfig& c, const std::string& v) { c.client = v; return true; }},
    {"instance", [](EmulatorConfig& c, const std::string& v) { c.instance = v; return true; }},
    {"authmethod", [](EmulatorConfig& c, const std::string& v) { c.authMethod = v; return true; }},
    {"password", [](EmulatorConfig& c, const std::string& v) { c.password = v; return true; }},
    {"admclient", [](EmulatorConfig& c, const std::string& v) { c.admClient = v; return true; }},
    {"adminstance", [](EmulatorConfig& c, const std::string& v) { c.admInstance = v; return true; }},
    {"admauthmethod", [](EmulatorConfig& c, const std::string& v) { c.admAuthMethod = v; return true; }},
    {"admpassword", [](EmulatorConfig& c, const std::string& v) { c.admPassword = v; return true; }},
    {"hostfile", [](EmulatorConfig& c, const std::string& v) { return setPath(c.hostFile, v); }},
    {"logfile", [](EmulatorConfig& c, const std::string& v) { return setPath(c.logFile, v); }},
    {"securityfile", [](EmulatorConfig& c, const std::string& v) { return setPath(c.securityFile, v); }},
    {"lsn", [](EmulatorConfig& c, const std::string& v) { return parseLsn(v, c.lsn); }},
    {"syncmount", [](EmulatorConfig& c, const std::string& v) { c.syncmount = isTrue(v); return true; }},
    {"blockmounts", [](EmulatorConfig& c, const std::string& v) { c.blockmounts = isTrue(v); return true; }},
    {"readonlycartridge",
     [](EmulatorConfig& c, const std::string& v) { c.readonlycartridge = isTrue(v); return true; }},
    {"volserexmode", [](EmulatorConfig& c, const std::string& v) { c.volserexmode = isTrue(v); return true; }},
    {"drivetype",
     [](EmulatorConfig& c, const std::string& v) {
         // Only the exact text "7250" selects "007250"; everything else gives "007252", so this
         // key never reports an invalid value.
         c.drivetype = v == "7250" ? "007250" : "007252";
         return true;
     }},
    {"drivemodel", [](EmulatorConfig& c, const std::string& v) { c.drivemodel = v; return true; }},
    {"mounthost", [](EmulatorConfig& c, const std::string& v) { c.mounthost = v; return true; }},
    {"passwordmask",
     [](EmulatorConfig& c, const std::string& v) {
         // parseNumber writes an int, so the mask goes through one; the range 0 to 255 then makes
         // the cast lossless. Both "31" and "0x1F" give 31.
         int mask = 0;
         if (!parseNumber(v, 0, UCHAR_MAX, true, mask)) {
             return false;
         }
         c.passwordMask = static_cast<unsigned char>(mask);
         return true;
     }},
    {"answertimeout",
     [](EmulatorConfig& c, const std::string& v) {
         return parseNumber(v, 0, EmulatorConfig::MAX_ANSWER_TIMEOUT, false, c.answerTimeout);
     }},
    {"listenaddress",
     [](EmulatorConfig& c, const std::string& v) {
         // Serves the check only; the setting keeps the text.
         struct in_addr address;
         // An empty text skips the check because it stands for every local address. Anything else
         // must be a dotted IPv4 address, since inet_pton resolves no host names.
         if (!v.empty() && inet_pton(AF_INET, v.c_str(), &address) != 1) {
             return false;
         }
         c.listenAddress = v;
         return true;
     }},
};

// Names are compared whole and with letter case, so -p and -P are different options and -cf is
// never read as -c. The order of the entries therefore does not matter.
const EmulatorConfig::Option EmulatorConfig::options[] = {
    {"-d", Option::SWITCH, nullptr, nullptr},
    {"-h", Option::TEXT, "error: missing hostname for option -h\n",
     [](EmulatorConfig& c, const std::string& v) {
         c.host = v;
         return true;
     }},
    {"-P", Option::NUMBER, "error: missing or invalid number for option -P\n",
     [](EmulatorConfig& c, const std::string& v) { return parsePort(v, c.port); }},
    {"-c", Option::TEXT, "error: missing client name for option -c\n",
     [](EmulatorConfig& c, const std::string& v) {
         c.client = v;
         return true;
     }},
    {"-i", Option::TEXT, "error: missing instance name for option -i\n",
     [](EmulatorConfig& c, const std::string& v) {
         c.instance = v;
         return true;
     }},
    {"-am", Option::TEXT, "error: missing value for option -am\n",
     [](EmulatorConfig& c, const std::string& v) {
         c.authMethod = v;
         return true;
     }},
    {"-p", Option::TEXT, "error: missing password for option -p\n",
     [](EmulatorConfig& c, const std::string& v) {
         c.password = v;
         return true;
     }},
    {"-ac", Option::TEXT, "error: missing admin client name for option -ac\n",
     [](EmulatorConfig& c, const std::string& v) {
         c.admClient = v;
         return true;
     }},
    {"-ai", Option::TEXT, "error: missing instance name for option -ai\n",
     [](EmulatorConfig& c, const std::string& v) {
         c.admInstance = v;
         return true;
     }},
    {"-aam", Option::TEXT, "error: missing value for option -aam\n",
     [](EmulatorConfig& c, const std::string& v) {
         c.admAuthMethod = v;
         return true;
     }},
    {"-ap", Option::TEXT, "error: missing password for option -ap\n",
     [](EmulatorConfig& c, const std::string& v) {
         c.admPassword = v;
         return true;
     }},
    {"-cf", Option::TEXT, "error: missing config file for option -cf\n",
     [](EmulatorConfig& c, const std::string& v) { return setPath(c.configFile, v); }},
    {"-hf", Option::TEXT, "error: missing host file for option -hf\n",
     [](EmulatorConfig& c, const std::string& v) { return setPath(c.hostFile, v); }},
    {"-lf", Option::TEXT, "error: missing log file for option -lf\n",
     [](EmulatorConfig& c, const std::string& v) { return setPath(c.logFile, v); }},
    {"-sf", Option::TEXT, "error: missing security file for option -sf\n",
     [](EmulatorConfig& c, const std::string& v) { return setPath(c.securityFile, v); }},
    {"-ls", Option::NUMBER, "error: missing number for option -ls\n",
     [](EmulatorConfig& c, const std::string& v) { return parseLsn(v, c.lsn); }},
};

// The two passwords, the listen address and the mount host are not listed here and start out
// empty.
EmulatorConfig::EmulatorConfig()
    : host("localhost"), port(6740), port6261(6261), client("6261LM"), instance("6261LM-1"), authMethod("none"),
      admClient("6261ADM"), admInstance("6261ADM-1"), admAuthMethod("none"), hostFile(DEFAULT_HOST_FILE),
      logFile(DEFAULT_LOG_FILE), configFile(DEFAULT_CONFIG_FILE), securityFile(DEFAULT_SECURITY_FILE),
      passwordMask(PasswordMask::DEFAULT_MASK), answerTimeout(DEFAULT_ANSWER_TIMEOUT), lsn(2), syncmount(false),
      blockmounts(true), readonlycartridge(false), volserexmode(false), drivetype("007252"), drivemodel("S1C")
{
}

EmulatorConfig& EmulatorConfig::current()
{
    // Built at the first call, so it can be used whatever the order in which other static objects
    // are initialised.
    static EmulatorConfig settings;
    return settings;
}

// Nothing is remembered between calls, so the same arguments can be applied again after the
// configuration file to let them win. An empty detach keeps such a second pass from detaching once
// more.
int EmulatorConfig::parseCommandLine(int argc, const char* const* argv, std::ostream& out, const DetachFunction& detach,
                                     std::ostream* unknown)
{
    for (int i = 1; i < argc; ++i) {
        const Option* option = nullptr;
        for (const Option& o : options) {
            if (std::strcmp(argv[i], o.name) == 0) {
                option = &o;
            }
        }
        if (option == nullptr) {
            // Only what stands where an option belongs is named: an option's
            // value (a password among them) is never taken for an option.
            if (unknown != nullptr && argv[i][0] == '-') {
                *unknown << "warning: unknown option " << argv[i] << " is ignored\n";
            }
            continue;
        }
        if (option->kind == Option::SWITCH) {
            // Calling an empty std::function would throw std::bad_function_call.
            if (detach) {
                detach();
            }
            continue;
        }
        // The option is the last argument, so there is no value to read.
        if (i + 1 >= argc) {
            out << option->message;
            continue;
        }
        // An accepted value is stepped over here and the option itself by the loop, so the value
        // is not looked up as an option even when it begins with "-".
        if (option->set(*this, argv[i + 1])) {
            ++i;
            continue;
        }
        out << option->message;
        // A refused text is still this option's value and is skipped. A refused number is not: "-P
        // -c name" prints the message for -P and then reads -c with its value "name".
        if (option->kind == Option::TEXT) {
            ++i;
        }
    }
    return 1;
}

int EmulatorConfig::readConfigFile(std::ostream& err)
{
    LineReader reader(configFile, MAX_LINE);
    if (!reader.isOpen()) {
        err << "Error " << reader.error() << ": cannot open config file " << configFile << ": "
            << std::strerror(reader.error()) << "\n";
        return 0;
    }
    std::string line;
    bool tooLong = false;
    while (reader.next(line, tooLong)) {
        // Only this line is lost; reading goes on with the next one.
        if (tooLong) {
            err << "error: line " << reader.lineNumber() << " of config file " << configFile << " is longer than "
                << MAX_LINE << " characters and is ignored\n";
            continue;
        }
        // getNameValue takes a writable C string, so the line is copied and terminated. The copy
        // has to live as long as name and value, which may point into it.
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        char* name = nullptr;
        char* value = nullptr;
        // A line that yields no name and value is passed over without a message.
        if (Utils::getNameValue(text.data(), &name, &value) != 1) {
            continue;
        }
        // A name that matches no entry changes nothing and is not reported. The && makes set run
        // only for the entry whose name matches.
        for (const Key& key : keys) {
            if (strcasecmp(name, key.name) == 0 && !key.set(*this, value)) {
                // The password keys accept any text, so their values never reach this message.
                err << "error: invalid value \"" << value << "\" for key " << key.name << " in line "
                    << reader.lineNumber() << " of config file " << configFile << "\n";
            }
        }
    }
    // The loop can also end because of a read error, so its end alone does not prove that the
    // whole file was read. What was stored before the error stays in force.
    if (reader.error() != 0) {
        err << "Error " << reader.error() << ": cannot read config file " << configFile << ": "
            << std::strerror(reader.error()) << "\n";
        return 0;
    }
    return 1;
}

void EmulatorConfig::applyPasswordMode()
{
    // Each handle is treated on its own: one can use a derived password while the other keeps the
    // one it was given. In this mode a password from the command line or the file is overwritten.
    if (authMethod == PASSWORD_MODE) {
        password = getEncodedPassword(securityFile, client.c_str(), instance.c_str(), passwordMask);
    }
    if (admAuthMethod == PASSWORD_MODE) {
        admPassword = getEncodedPassword(securityFile, admClient.c_str(), admInstance.c_str(), passwordMask);
    }
}

// As with the other text accessors, the pointer leads into the string held here. Setting that
// string again can invalidate it, so callers may keep it only once the settings no longer change.
const char* EmulatorConfig::getZULDHost() const
{
    return host.c_str();
}

int EmulatorConfig::getZULDPort() const
{
    return port;
}

int EmulatorConfig::getZULDPort6261() const
{
    return port6261;
}

const char* EmulatorConfig::getZULDClient() const
{
    return client.c_str();
}

const char* EmulatorConfig::getZULDInstance() const
{
    return instance.c_str();
}

const char* EmulatorConfig::getZULDPassword() const
{
    return password.c_str();
}

const char* EmulatorConfig::getZULDAdmClient() const
{
    return admClient.c_str();
}

const char* EmulatorConfig::getZULDAdmInstance() const
{
    return admInstance.c_str();
}

const char* EmulatorConfig::getZULDAdmPassword() const
{
    return admPassword.c_str();
}

const char* EmulatorConfig::getHostFilename() const
{
    return hostFile.c_str();
}

int EmulatorConfig::getLibrarySequenceNumber() const
{
    return lsn;
}

bool EmulatorConfig::syncMount() const
{
    return syncmount;
}

bool EmulatorConfig::blockMounts() const
{
    return blockmounts;
}

bool EmulatorConfig::readonlyCartridge() const
{
    return readonlycartridge;
}

bool EmulatorConfig::volserExMode() const
{
    return volserexmode;
}

const char* EmulatorConfig::getDriveType() const
{
    return drivetype.c_str();
}

const char* EmulatorConfig::getDriveModel() const
{
    return drivemodel.c_str();
}

const char* EmulatorConfig::getMountHost() const
{
    // An empty setting becomes null, so callers have to test the pointer before they use it as a
    // string.
    return mounthost.empty() ? nullptr : mounthost.c_str();
}

const char* EmulatorConfig::getAuthMethod() const
{
    return authMethod.c_str();
}

const char* EmulatorConfig::getAdmAuthMethod() const
{
    return admAuthMethod.c_str();
}

const char* EmulatorConfig::getLogFilename() const
{
    return logFile.c_str();
}

const char* EmulatorConfig::getConfigFilename() const
{
    return configFile.c_str();
}

const char* EmulatorConfig::getSecurityFilename() const
{
    return securityFile.c_str();
}

unsigned char EmulatorConfig::getPasswordMask() const
{
    return passwordMask;
}

const char* EmulatorConfig::getListenAddress() const
{
    return listenAddress.c_str();
}

int EmulatorConfig::getAnswerTimeout() const
{
    return answerTimeout;
}

// No stream for unknown options is passed, so through this function they are ignored silently,
// while -d calls daemonize in the middle of parsing, before the options to its right are applied.
int parseCommandLine(int argc, char** argv)
{
    return EmulatorConfig::current().parseCommandLine(argc, argv, std::cout, daemonize);
}

int readConfigFile()
{
    return EmulatorConfig::current().readConfigFile(std::cerr);
}

// This and the accessors below always read the object of current(); an EmulatorConfig built
// separately has no effect on them.
const char* getZULDHost()
{
    return EmulatorConfig::current().getZULDHost();
}

int getZULDPort()
{
    return EmulatorConfig::current().getZULDPort();
}

int getZULDPort6261()
{
    return EmulatorConfig::current().getZULDPort6261();
}

const char* getZULDClient()
{
    return EmulatorConfig::current().getZULDClient();
}

const char* getZULDInstance()
{
    return EmulatorConfig::current().getZULDInstance();
}

const char* getZULDPassword()
{
    return EmulatorConfig::current().getZULDPassword();
}

const char* getZULDAdmClient()
{
    return EmulatorConfig::current().getZULDAdmClient();
}

const char* getZULDAdmInstance()
{
    return EmulatorConfig::current().getZULDAdmInstance();
}

const char* getZULDAdmPassword()
{
    return EmulatorConfig::current().getZULDAdmPassword();
}

const char* getHostFilename()
{
    return EmulatorConfig::current().getHostFilename();
}

int getLibrarySequenceNumber()
{
    return EmulatorConfig::current().getLibrarySequenceNumber();
}

bool syncMount()
{
    return EmulatorConfig::current().syncMount();
}

bool blockMounts()
{
    return EmulatorConfig::current().blockMounts();
}

bool readonlyCartridge()
{
    return EmulatorConfig::current().readonlyCartridge();
}

bool volserExMode()
{
    return EmulatorConfig::current().volserExMode();
}

const char* getDriveType()
{
    return EmulatorConfig::current().getDriveType();
}

const char* getDriveModel()
{
    return EmulatorConfig::current().getDriveModel();
}

const char* getMountHost()
{
    // Passes on the null that stands for no configured mount host.
    return EmulatorConfig::current().getMountHost();
}
