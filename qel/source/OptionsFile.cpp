/*
 * Reads the options file line by line into the KOB's options. Reader::read cuts each line with
 * getNameValue, takes one token with nextValueToken, or a whole list for the cartridge types, and
 * hands the token to apply, which stores it at once. Log options act while the file is still being
 * read, so their place in it decides what is logged where. After the last line the network is
 * started, the settings are logged, and the options that must be present are checked; values
 * already stored stay even if the result is a failure.
 */
#include "OptionsFile.h"

#include "AgentLog.h"
#include "DetailedException.h"
#include "KOB.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <strings.h>

using AgentLog::logMessage;

namespace OptionsFile {

namespace {

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string lower(std::string s)
{
    for (char& c : s) {
        // The cast is needed because tolower is undefined for negative values, which a plain char
        // above 0x7F can have.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool equalsIgnoreCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

bool isOffWord(const std::string& v)
{
    // Other words, misspelt ones included, do not count as off.
    return equalsIgnoreCase(v, "off") || equalsIgnoreCase(v, "no") || equalsIgnoreCase(v, "false") || v == "0";
}

// A decimal number, with its sign, filling the whole text and fitting an int.
bool parseInt(const std::string& v, long low, long high, int& out)
{
    // Needed because strtol reports no error for empty text, which would pass as 0.
    if (v.empty()) {
        return false;
    }
    // strtol sets errno on failure but does not clear it on success, so an old value would look
    // like an error.
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || n < low || n > high) {
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

// The value of the "decimal" options: a number, or 0 for text that is none,
// as the runtime's conversion gives.
int leadingNumber(const std::string& v)
{
    errno = 0;
    long n = std::strtol(v.c_str(), nullptr, 10);
    // A number too large for an int is clamped, not rejected: 99999999999 gives INT_MAX, and its
    // negative gives INT_MIN. Text after the digits is ignored, so 12abc gives 12.
    if (errno != 0 || n > INT_MAX) {
        return n < 0 ? INT_MIN : INT_MAX;
    }
    return n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

// Holds the state of one pass over the file. The options are a reference into the KOB, so there is
// no copy to commit at the end.
class Reader {
public:
    explicit Reader(KOB& kob) : kob(kob), o(kob.options()) {}

    Result read();

private:
    void apply(const std::string& name, const std::string& key, const std::string& value);
    void invalid(const std::string& name, const std::string& key, const std::string& value);
    void setCartridgeTypes(const std::string& value);
    void moveLog(const std::string& path);
    void logSettings();

    KOB& kob;
    KobOptions& o;
    // Remembered for the whole pass, because a later logpath line reopens the log and must not
    // switch it on again.
    bool loggingOff = false;
    // Tells an authmethod line of this file from a value the options held before; apply looks at
    // it when a password line comes.
    bool authMethodRead = false;
};

// Both spellings are passed: name as written in the file for the message, key in lower case for
// the comparison.
void Reader::invalid(const std::string& name, const std::string& key, const std::string& value)
{
    // A password never reaches the log, not even a malformed one.
    const char* shown = key == "password" ? "********" : value.c_str();
    logMessage("Invalid value in config file for option %s, %s", name.c_str(), shown);
}

void Reader::setCartridgeTypes(const std::string& value)
{
    std::vector<std::string> types;
    if (!splitValueList(value, types)) {
        logMessage("Invalid value for option CartridgeType");
        // A bad or empty list is signalled through the KOB's state, not through the result of
        // read, which goes on with the next line.
        kob.setState(KOB::INVALID_CONFIGURATION);
    } else if (types.empty()) {
        kob.setState(KOB::INVALID_CONFIGURATION);
    }
    // A later line replaces the list of an earlier one; the two are not joined. After an
    // unterminated quote the list is empty.
    o.cartridgeTypes = types;
}

void Reader::moveLog(const std::string& path)
{
    std::string base = path;
    char separator = kob.platform().pathSeparator;
    // Either kind of slash at the end is accepted; otherwise the platform's separator is added, so
    // that the program name becomes a file name inside the directory.
    if (base.empty() || (base.back() != '\\' && base.back() != '/')) {
        base += separator;
    }
    base += kob.getProgramName();
    AgentLog::closeLog();
    AgentLog::openLog(true, base, 0);
    if (loggingOff) {
        AgentLog::setEnabled(false);
    }
}

// The key must already be in lower case. Keys that match no branch are ignored without a message.
void Reader::apply(const std::string& name, const std::string& key, const std::string& v)
{
    int n = 0;
    if (key == "client") {
        o.client = v;
    } else if (key == "instance") {
        o.instance = v;
    } else if (key == "language") {
        o.language = v;
    } else if (key == "version") {
        o.version = v;
    } else if (key == "authmethod") {
        o.authMethod = v;
        authMethodRead = true;
    } else if (key == "password") {
        // The order of lines matters: once an authmethod other than password has been read, a
        // password line is ignored, while a password that came earlier is kept.
        if (!authMethodRead || equalsIgnoreCase(*o.authMethod, "password")) {
            o.password = v;
        }
    } else if (key == "host") {
        o.host = v;
    } else if (key == "port") {
        // A port outside 0 to 65535, or with text after the number, is logged and leaves the
        // earlier setting in place.
        if (parseInt(v, 0, 65535, n)) {
            o.port = n;
        } else {
            invalid(name, key, v);
        }
    } else if (key == "prefix") {
        o.prefix = v;
    } else if (key == "numlabelchars") {
        // Kept as text; MountCommand::buildVolumeName turns it into a number and applies the
        // limits.
        o.labelChars = v;
    } else if (key == "mountmode") {
        o.mountMode = v;
    } else if (key == "qelserver") {
        o.qelServer = v;
    } else if (key == "autolabel") {
        // Other words leave the setting as it was.
        if (equalsIgnoreCase(v, "yes") || equalsIgnoreCase(v, "true")) {
            o.autoLabel = true;
        } else if (equalsIgnoreCase(v, "no") || equalsIgnoreCase(v, "false")) {
            o.autoLabel = false;
        }
    } else if (key == "logging") {
        // This option can just switch the log off; a later line with another word does not undo
        // it.
        if (isOffWord(v)) {
            loggingOff = true;
            AgentLog::setEnabled(false);
        }
    } else if (key == "logpath") {
        moveLog(v);
    } else if (key == "logfilesize") {
        AgentLog::setSizeLimit(parseLogFileSize(v));
    } else if (key == "numlogfiles") {
        n = leadingNumber(v);
        // Zero, a negative number or text without a number keeps the current count.
        if (n > 0) {
            o.numLogFiles = n;
        }
    } else if (key == "numretries") {
        n = leadingNumber(v);
        // Zero or less falls back to 2, so the file cannot turn retries off; the smallest count it
        // can set is 1.
        o.numRetries = n <= 0 ? 2 : n;
    } else if (key == "retrysleeptime") {
        n = leadingNumber(v);
        o.retrySleepTime = n <= 0 ? 1 : n;
    } else if (key == "passwordmask") {
        char* end = nullptr;
        errno = 0;
        // Base 0 lets the prefix choose the notation: 0x1F, 037 and 31 all give 31. The mask must
        // fit one byte.
        long mask = std::strtol(v.c_str(), &end, 0);
        if (v.empty() || errno != 0 || *end != '\0' || mask < 0 || mask > UCHAR_MAX) {
            invalid(name, key, v);
        } else {
            o.passwordMask = static_cast<unsigned char>(mask);
        }
    }
}

// The network must be started before this runs, since host names are looked up here. Options
// without a value appear as null, and a password is shown just as stars.
void Reader::logSettings()
{
    Network& net = kob.platform().network;
    auto text = [](const std::optional<std::string>& s) { return s ? s->c_str() : "null"; };
    std::string hostAddress = o.host ? net.addressLookup(*o.host) : "null";
    std::string serverAddress = o.qelServer ? net.addressLookup(*o.qelServer) : "null";
    logMessage("client:\"%s\" instance:\"%s\"", text(o.client), text(o.instance));
    logMessage("host:\"%s\" (%s) port:%d password:\"%s\"", text(o.host), hostAddress.c_str(), o.port,
               o.password ? "********" : "null");
    logMessage("language:\"%s\" version:\"%s\" prefix:\"%s\"", o.language.c_str(), o.version.c_str(), o.prefix.c_str());
    logMessage("mountMode:\"%s\" QELServer:\"%s\" (%s)", o.mountMode.c_str(), text(o.qelServer), serverAddress.c_str());
    logMessage("numLabelChar:\"%s\" AutoLabel:\"%s\" NumRetries:\"%d\" RetrySleepTime:\"%d\"", o.labelChars.c_str(),
               o.autoLabel ? "yes" : "no", o.numRetries, o.retrySleepTime);
    std::string types;
    for (const std::string& t : o.cartridgeTypes) {
        types += "\"" + t + "\" ";
    }
    logMessage("CartridgeType(s):%s", types.c_str());
}

Result Reader::read()
{
    logMessage("Reading configuration");
    std::FILE* file = std::fopen(kob.getConfigPath().c_str(), "r");
    if (file == nullptr) {
        // Saved first, because the calls made for the message may change errno.
        int error = errno;
        logMessage("Cannot open config file %s: %s", kob.getConfigPath().c_str(), std::strerror(error));
        return READ_FAILED;
    }
    // Holds 1022 characters and the terminator; what is left of a longer line is read as a line of
    // its own.
    char line[1023];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::string cleaned;
        for (const char* c = line; *c != '\0'; ++c) {
            if (*c != '\n' && *c != '\r') {
                cleaned += *c;
            }
        }
        // getNameValue writes terminators into the line, so it gets a writable copy; name and
        // value point into this copy and last as long as it does.
        std::vector<char> text(cleaned.begin(), cleaned.end());
        text.push_back('\0');
        char* name = nullptr;
        char* value = nullptr;
        if (!getNameValue(text.data(), &name, &value)) {
            continue;
        }
        std::string key = lower(name);
        if (key == "cartridgetype") {
            setCartridgeTypes(value);
            continue;
        }
        std::string v = value;
        std::size_t start = 0;
        // Just the first token is used: for a value of srv1 backup the option becomes srv1. Blanks
        // belong in double quotes.
        int length = nextValueToken(v, 0, start);
        if (length < 0) {
            invalid(name, key, v);
            continue;
        }
        apply(name, key, v.substr(start, static_cast<std::size_t>(length)));
    }
    std::fclose(file);
    if (loggingOff) {
        AgentLog::setEnabled(false);
    }

    // The flag keeps the network from being started twice when the configuration is read again in
    // the same KOB.
    if (!kob.networkStarted) {
        try {
            kob.platform().network.start();
            kob.networkStarted = true;
        } catch (const WINSockException& e) {
            logMessage("Error during startup. Can not continue. Exception:%s", e.getMessage());
            return NETWORK_FAILED;
        }
    }
    // Logged before the checks below, so that the log shows the settings even when a required one
    // is missing.
    logSettings();
    if (!o.client) {
        logMessage("Missing option: client");
        return READ_FAILED;
    }
    if (!o.host) {
        logMessage("Missing option: host");
        return READ_FAILED;
    }
    if (!o.qelServer) {
        logMessage("Missing option: QELServer");
        return READ_FAILED;
    }
    return READ_OK;
}

} // namespace

Result readConfiguration(KOB& kob)
{
    return Reader(kob).read();
}

bool getNameValue(char* line, char** name, char** value)
{
    *name = nullptr;
    *value = nullptr;
    char* p = line;
    while (isWhite(*p)) {
        ++p;
    }
    // Blank lines, comments and lines without a name are turned away here.
    if (*p == '#' || *p == '\0' || *p == '=') {
        return false;
    }
    char* start = p;
    while (*p != '\0' && !isWhite(*p) && *p != '=') {
        ++p;
    }
    if (*p == '\0') {
        return false;
    }
    // White space ended the name, so the equals sign is still to be found. In "port = 1500" the
    // name is cut after port and the search goes on; text between the two is skipped.
    if (*p != '=') {
        *p++ = '\0';
        p = std::strchr(p, '=');
        if (p == nullptr) {
            return false;
        }
    }
    *p++ = '\0';
    while (isWhite(*p)) {
        ++p;
    }
    *name = start;
    *value = p;
    return true;
}

int nextValueToken(const std::string& value, std::size_t from, std::size_t& start)
{
    // With "A 1",B and from 0, start becomes 1 and the length 3, the opening quote being left out.
    // A length of 0 is no error: it means an empty quoted token, a separator at start, or the end
    // of the text.
    std::size_t p = from;
    while (p < value.size() && isWhite(value[p])) {
        ++p;
    }
    if (p < value.size() && value[p] == '"') {
        start = p + 1;
        std::size_t close = value.find('"', start);
        if (close == std::string::npos) {
            return -1;
        }
        return static_cast<int>(close - start);
    }
    start = p;
    // A plain token also ends at a comma or a quote, which is what lets splitValueList go on from
    // there.
    while (p < value.size() && !isWhite(value[p]) && value[p] != ',' && value[p] != '"') {
        ++p;
    }
    return static_cast<int>(p - start);
}

bool splitValueList(const std::string& value, std::vector<std::string>& list)
{
    // For A1, "B 2" the first token is A1 and p becomes 2. The comma gives an empty token and p
    // becomes 3; then the quoted token starts at 5 with length 3, and p moves from 8 past the
    // closing quote to 9, the end.
    list.clear();
    std::size_t p = 0;
    while (p < value.size() && static_cast<unsigned char>(value[p]) >= 1 &&
           static_cast<unsigned char>(value[p]) <= 0x7F) {
        std::size_t start = 0;
        int length = nextValueToken(value, p, start);
        if (length < 0) {
            list.clear();
            return false;
        }
        if (length > 0) {
            list.push_back(value.substr(start, static_cast<std::size_t>(length)));
            p = start + static_cast<std::size_t>(length);
            // Past the closing quote of a quoted token.
            if (start > 0 && value[start - 1] == '"' && p < value.size()) {
                ++p;
            }
        } else {
            // Steps over a comma, or over the closing quote of an empty quoted token. Without this
            // step the loop would not advance.
            p = start + 1;
        }
    }
    return true;
}

long parseLogFileSize(const std::string& value)
{
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(value.c_str(), &end, 10);
    // No digits, or a number too large for long long, gives the default.
    if (errno != 0 || end == value.c_str()) {
        return AgentLog::DEFAULT_SIZE_LIMIT;
    }
    long long factor = 1;
    // Just the first character after the digits is looked at, so 10M and 10MB both give 10485760.
    if (*end == 'M' || *end == 'm') {
        factor = 1048576;
    } else if (*end == 'K' || *end == 'k') {
        factor = 1024;
    } else if (*end != '\0') {
        return AgentLog::DEFAULT_SIZE_LIMIT;
    }
    // Dividing the limit avoids an overflow in the product below. With a 32-bit long, 3000M
    // exceeds 2147483647 / 1048576 = 2047 and is clamped to LONG_MAX.
    if (n > LONG_MAX / factor) {
        return LONG_MAX;
    }
    return static_cast<long>(n * factor);
}

} // namespace OptionsFile
