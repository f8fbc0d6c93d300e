// The emulator's process-wide settings: defaults, then the command line,
// then the configuration file, then the command line again, so that the
// command line wins. Set at start-up and read-only afterwards; the request
// classes read them through the free accessor functions below.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

class EmulatorConfig {
public:
    static constexpr const char* DEFAULT_CONFIG_FILE = "/opt/ORV/zuld/client/6261/zuld6261.cfg";
    static constexpr const char* DEFAULT_HOST_FILE = "/opt/ORV/zuld/client/6261/lmclients.txt";
    static constexpr const char* DEFAULT_LOG_FILE = "/opt/ORV/zuld/client/6261/zuld6261.log";
    static constexpr const char* DEFAULT_SECURITY_FILE = "/opt/ORV/zuld/conf/zuldsecurity.conf";
    // The authentication method that derives a handle's password from the
    // security file.
    static constexpr const char* PASSWORD_MODE = "pwenc";
    // Longest line of the configuration file.
    static constexpr std::size_t MAX_LINE = 404;
    // The library sequence number goes out as five decimal digits.
    static constexpr int MAX_LSN = 99999;
    // Seconds the server may take for the hello's answer and for the first
    // answer of a request; 0 waits without limit.
    static constexpr int DEFAULT_ANSWER_TIMEOUT = 60;
    static constexpr int MAX_ANSWER_TIMEOUT = 86400;

    using DetachFunction = std::function<void()>;

    EmulatorConfig();

    // The settings of the process.
    static EmulatorConfig& current();

    // Applies the options from left to right; messages about missing or bad
    // values go to out and the option is ignored. detach runs for every -d.
    // An argument in the place of an option that begins with "-" but is no
    // option is ignored too, and named on unknown when that is given.
    // Always 1.
    int parseCommandLine(int argc, const char* const* argv, std::ostream& out, const DetachFunction& detach,
                         std::ostream* unknown = nullptr);
    // Reads the file named by -cf (or the default); problems go to err,
    // naming the file. 1
    // after reading it, 0 when it cannot be opened or read (the settings
    // read so far stay).
    int readConfigFile(std::ostream& err);
    // In password mode ("pwenc", letter case matters) replaces a handle's
    // password by the one derived from the security file.
    void applyPasswordMode();

    const char* getZULDHost() const;
    int getZULDPort() const;
    int getZULDPort6261() const;
    const char* getZULDClient() const;
    const char* getZULDInstance() const;
    const char* getZULDPassword() const;
    const char* getZULDAdmClient() const;
    const char* getZULDAdmInstance() const;
    const char* getZULDAdmPassword() const;
    const char* getHostFilename() const;
    int getLibrarySequenceNumber() const;
    bool syncMount() const;
    bool blockMounts() const;
    bool readonlyCartridge() const;
    bool volserExMode() const;
    const char* getDriveType() const;
    const char* getDriveModel() const;
    // Null when no mount host is configured.
    const char* getMountHost() const;

    // Read at start-up only.
    const char* getAuthMethod() const;
    const char* getAdmAuthMethod() const;
    const char* getLogFilename() const;
    const char* getConfigFilename() const;
    const char* getSecurityFilename() const;
    unsigned char getPasswordMask() const;
    // Empty: the LM port listens on every local address.
    const char* getListenAddress() const;
    int getAnswerTimeout() const;

private:
    struct Key;
    struct Option;
    static const Key keys[];
    static const Option options[];

    std::string host;
    int port;
    int port6261;
    std::string client;
    std::string instance;
    std::string authMethod;
    std::string password;
    std::string admClient;
    std::string admInstance;
    std::string admAuthMethod;
    std::string admPassword;
    std::string hostFile;
    std::string logFile;
    std::string configFile;
    std::string securityFile;
    unsigned char passwordMask;
    int answerTimeout;
    std::string listenAddress;
    int lsn;
    bool syncmount;
    bool blockmounts;
    bool readonlycartridge;
    bool volserexmode;
    std::string drivetype;
    std::string drivemodel;
    std::string mounthost;
};

// The process-wide steps and accessors of start-up, on
// EmulatorConfig::current(): messages of the command line on standard
// output, of the configuration file on standard error; -d calls daemonize.
int parseCommandLine(int argc, char** argv);
int readConfigFile();

const char* getZULDHost();
int getZULDPort();
int getZULDPort6261();
const char* getZULDClient();
const char* getZULDInstance();
const char* getZULDPassword();
const char* getZULDAdmClient();
const char* getZULDAdmInstance();
const char* getZULDAdmPassword();
const char* getHostFilename();
int getLibrarySequenceNumber();
bool syncMount();
bool blockMounts();
bool readonlyCartridge();
bool volserExMode();
const char* getDriveType();
const char* getDriveModel();
const char* getMountHost();
