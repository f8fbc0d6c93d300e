/*
 * Reads the library definition file and builds the daemon's list of libraries from it. Each usable
 * line goes through define, which appends a Library entry and fills it either as a tty line or as
 * a LAN library with up to four addresses: its own, a second LAN, an alternate and the alternate's
 * second LAN. When the whole file is read, the LAN addresses are compared across libraries. The
 * first error ends the reading with -1 and errno set, and libraries appended before it stay on the
 * list.
 */
#include "LibraryDefinitions.h"

#include "CodeTables.h"
#include "SyslogError.h"
#include "TextCopy.h"
#include "TtyLine.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

static constexpr const char* TRACE_MODULE = "initialize";

// Lines are read in pieces of at most 79 characters.
constexpr int LINE_BUFFER = 80;
// The longest form of a line: name, address, second LAN address, identifier, alternate,
// alternate's second LAN address.
constexpr int MAX_WORDS = 6;
constexpr std::size_t NAME_COMPARE = 32;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The words point into the line buffer, so they hold only until the next line is read. word()
// gives an empty string for a missing word, which lets callers print or parse it without a test;
// has() tells whether it was written.
struct DefinitionLine {
    char* words[MAX_WORDS] = {};
    int count = 0;

    const char* word(int i) const { return i < count ? words[i] : ""; }
    bool has(int i) const { return i < count; }
};

DefinitionLine splitWords(char* line)
{
    DefinitionLine result;
    char* save = nullptr;
    // strtok_r ends each word by writing a zero byte into the line. A seventh word and what
    // follows it are ignored.
    for (char* word = strtok_r(line, " \t\r\n\v\f", &save); word != nullptr && result.count < MAX_WORDS;
         word = strtok_r(nullptr, " \t\r\n\v\f", &save)) {
        result.words[result.count++] = word;
    }
    return result;
}

// An address word: dotted IPv4, optionally ":" and a port. The address part
// is cut off in `address`; `port` is 0 when no port was written and -1 when
// what follows ":" is no port number.
struct AddressWord {
    char address[ADDRESS_TEXT_SIZE] = {};
    in_addr ipv4{};
    bool isIpv4 = false;
    long port = 0;
};

AddressWord splitAddress(const char* word)
{
    AddressWord result;
    CopyCut(result.address, sizeof result.address, word);
    char* colon = std::strchr(result.address, ':');
    // Only the copy is cut at the colon; the caller's word stays whole, which configureTty needs
    // for its path.
    if (colon != nullptr) {
        *colon = '\0';
        char* end = nullptr;
        // strtol reports an overflow through errno alone, so an old value must be cleared first.
        errno = 0;
        const long port = std::strtol(colon + 1, &end, 10);
        // A word ending in ":3500" gives port 3500; ":", ":35x", ":0" and ":70000" all give -1.
        result.port = (end == colon + 1 || *end != '\0' || errno != 0 || port < 1 || port > 0xFFFF) ? -1 : port;
    }
    // Strictly dotted: an identifier of digits is never taken for an address.
    result.isIpv4 = inet_pton(AF_INET, result.address, &result.ipv4) == 1;
    return result;
}

// Uses library.port, which must be set before. The port written with the first address thus holds
// for all slots, and one written in a later address word has no effect.
void setSlot(Library& library, int slot, const AddressWord& address)
{
    CopyCut(library.addressText[slot], ADDRESS_TEXT_SIZE, address.address);
    library.addresses[slot].sin_family = AF_INET;
    library.addresses[slot].sin_port = htons(library.port);
    library.addresses[slot].sin_addr = address.ipv4;
}

// Called last on an error path, because the logging before it may change errno. The caller of
// ReadConfiguration finds the reason there.
int refuse(int error)
{
    errno = error;
    return -1;
}

// Keeps references to the state and the path, so it must not outlive either; ReadConfiguration
// uses it as a temporary.
class DefinitionReader {
public:
    DefinitionReader(DaemonState& state, const std::string& path) : state_(state), path_(path) {}

    int read();

private:
    int define(const DefinitionLine& line);
    int configureTty(Library& library, const DefinitionLine& line);
    int addAlternate(Library& library, const char* word, bool secondLan);
    int checkSharedAddresses();

    DaemonState& state_;
    const std::string& path_;
};

int DefinitionReader::read()
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path_.c_str(), "re"));
    if (!file) {
        return -1;
    }
    QTRACE(state_.trace, state_.qotrd, "Reading configuration file");
    int definitions = 0;
    char line[LINE_BUFFER];
    // A line longer than the buffer comes back in pieces, and each piece is then treated like a
    // line of its own.
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        // Only a # in the first column marks a comment line.
        if (line[0] == '#') {
            continue;
        }
        const DefinitionLine words = splitWords(line);
        // Blank and short lines are passed over without an error and do not count as definitions.
        // A file with nothing else ends in the EINVAL below.
        if (words.count < 3) {
            continue;
        }
        ++definitions;
        QTRACE(state_.trace, state_.qotrd, "%s  %s  %s  %s  %s  %s", words.word(0), words.word(1), words.word(2),
               words.word(3), words.word(4), words.word(5));
        if (define(words) != 0) {
            return -1;
        }
    }
    if (definitions == 0) {
        SyslogError("No valid Library definitions found in config file");
        QTRACE(state_.trace, state_.qotrd, "ERROR No valid Library definitions found in config file");
        return refuse(EINVAL);
    }
    // Has to wait for the end of the file, since any later line could repeat an address.
    return checkSharedAddresses();
}

// Messages from libraries are told apart by their sender's address alone:
// a second library on an address could never be answered.
int DefinitionReader::checkSharedAddresses()
{
    for (const Library* first = state_.libraries; first != nullptr; first = first->next) {
        // Starting behind first visits each pair once and never compares a library with itself.
        for (const Library* second = first->next; second != nullptr; second = second->next) {
            // A tty library has a zeroed socket address in slot 0, so two of them would appear to
            // share one.
            if (first->tty || second->tty) {
                continue;
            }
            for (int i = 0; i < first->addressCount; ++i) {
                for (int j = 0; j < second->addressCount; ++j) {
                    // Ports are not compared: the same address with two different ports is still
                    // refused.
                    if (first->addresses[i].sin_addr.s_addr != second->addresses[j].sin_addr.s_addr) {
                        continue;
                    }
                    SyslogErrorf("ERROR, Libraries %s and %s share the address %s in %s file", first->name,
                                 second->name, first->addressText[i], path_.c_str());
                    QTRACE(state_.trace, state_.qotrd, "ERROR, Libraries %s and %s share the address %s", first->name,
                           second->name, first->addressText[i]);
                    return refuse(EINVAL);
                }
            }
        }
    }
    return 0;
}

// Name, duplicate and port are checked before anything is allocated, so those refusals leave no
// entry behind. Later failures return with the new library already on the list.
int DefinitionReader::define(const DefinitionLine& line)
{
    const char* name = line.word(0);
    if (!IsPlainLibraryName(name)) {
        // The name becomes part of the library's ring-file paths.
        SyslogErrorf("ERROR, Bad library name %s in %s file", name, path_.c_str());
        QTRACE(state_.trace, state_.qotrd, "ERROR, Bad library name %s in %s file", name, path_.c_str());
        return refuse(EINVAL);
    }
    // The comparison ignores case, so LIB1 and lib1 count as the same library.
    if (FindLibrary(state_, name) != nullptr) {
        SyslogErrorf("ERROR, Duplicate library name %s found in %s file", name, path_.c_str());
        QTRACE(state_.trace, state_.qotrd, "ERROR, Duplicate library name %s found in %s file", name, path_.c_str());
        return refuse(EINVAL);
    }
    const AddressWord first = splitAddress(line.word(1));
    // Tested for IPv4 words only: a device path that contains a colon also yields port -1 but must
    // get through to configureTty.
    if (first.isIpv4 && first.port < 0) {
        SyslogErrorf("ERROR, Bad port in %s for library %s", line.word(1), name);
        QTRACE(state_.trace, state_.qotrd, "ERROR, Bad port in %s for library %s", line.word(1), name);
        return refuse(EINVAL);
    }

    Library* library = nullptr;
    if (state_.allocator.allocate(&library) != 0) {
        SyslogError("No memory for library struct");
        QTRACE(state_.trace, state_.qotrd, "No memory for library struct");
        return refuse(ENOMEM);
    }
    // Descriptor 0 is a valid one, so "not open" has to be marked with -1.
    library->fd = -1;
    AppendLibrary(state_, library);
    CopyCut(library->name, sizeof library->name, name);

    // Set before the first setSlot, which copies it into the socket address.
    library->port = first.port > 0 ? static_cast<std::uint16_t>(first.port) : DEFAULT_LIBRARY_PORT;
    setSlot(*library, 0, first);
    library->addressCount = 1;
    library->currentAddress = 0;
    // What is not a dotted address is taken for the path of a tty device.
    if (!first.isIpv4) {
        return configureTty(*library, line);
    }

    // The third word decides the form of the line. If it is an address it names the second LAN and
    // the identifier follows in word 3; otherwise it is the identifier itself. The alternate's
    // words start at index 4 or 3 accordingly.
    const AddressWord third = splitAddress(line.word(2));
    int nextWord = 3;
    if (!third.isIpv4) {
        // The identifier is 8 characters; a longer word is cut.
        CopyCut(library->identifier, sizeof library->identifier, third.address);
    } else {
        QTRACE(state_.trace, state_.qotrd, "Configuring dual LAN for %s at %s", name, third.address);
        library->dualLan = 1;
        setSlot(*library, 1, third);
        library->addressCount = 2;
        CopyCut(library->identifier, sizeof library->identifier, line.word(3));
        nextWord = 4;
    }
    if (!line.has(nextWord)) {
        return 0;
    }
    // errno was already set by addAlternate and is passed on.
    if (addAlternate(*library, line.word(nextWord), false) != 0) {
        return -1;
    }
    if (!line.has(nextWord + 1)) {
        return 0;
    }
    return addAlternate(*library, line.word(nextWord + 1), true);
}

// Appends one address of the alternate library. secondLan only chooses the flag and the trace
// text; the slot depends on how many addresses came before. Without dual LAN the alternate goes to
// slot 1, with it to slot 2.
int DefinitionReader::addAlternate(Library& library, const char* word, bool secondLan)
{
    const AddressWord address = splitAddress(word);
    if (!address.isIpv4) {
        const std::string reason = ErrnoText(EINVAL);
        SyslogErrorf("Unknown IP address %s for library %s: %s", word, library.name, reason.c_str());
        QTRACE(state_.trace, state_.qotrd, "Unknown IP address %s for library %s: %s", word, library.name,
               reason.c_str());
        return refuse(EINVAL);
    }
    if (secondLan) {
        QTRACE(state_.trace, state_.qotrd, "Configuring dual LAN for alternate library for %s at %s", library.name,
               address.address);
        library.alternateDualLan = 1;
    } else {
        QTRACE(state_.trace, state_.qotrd, "Configuring alternate library for %s at %s", library.name, address.address);
        library.alternate = 1;
    }
    // The alternate's addresses follow those of the library itself.
    const int slot = library.addressCount;
    setSlot(library, slot, address);
    library.addressCount = static_cast<std::uint8_t>(slot + 1);
    return 0;
}

// A path that can't be examined or opened refuses the definition. Trouble with exclusive use or
// the line attributes is logged and the library is kept.
int DefinitionReader::configureTty(Library& library, const DefinitionLine& line)
{
    const char* path = line.word(1);
    struct stat status;
    if (stat(path, &status) != 0) {
        // Saved at once, because the logging calls may overwrite errno before refuse puts it back.
        const int error = errno;
        const std::string reason = ErrnoText(error);
        SyslogErrorf("Bad path or unknown IP address of library: %s, %s", library.name, reason.c_str());
        QTRACE(state_.trace, state_.qotrd, "ERROR stat on tty, library %s", library.name);
        return refuse(error);
    }
    library.tty = 1;
    // Replaces what define stored in slot 0, where the text had been cut at a colon, and clears
    // the socket address.
    CopyCut(library.addressText[0], ADDRESS_TEXT_SIZE, path);
    library.addresses[0] = sockaddr_in{};
    CopyCut(library.identifier, sizeof library.identifier, line.word(2));
    QTRACE(state_.trace, state_.qotrd, "Configuring tty, library %s", library.name);

    // O_NONBLOCK keeps open from waiting for a carrier, O_NOCTTY keeps the line from becoming the
    // daemon's controlling terminal, and O_CLOEXEC keeps it out of programs the daemon executes.
    library.fd = open(path, O_RDWR | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (library.fd < 0) {
        const int error = errno;
        const std::string reason = ErrnoText(error);
        SyslogErrorf("Error opening %s for library: %s: %s", path, library.name, reason.c_str());
        QTRACE(state_.trace, state_.qotrd, "ERROR opening tty %s,library %s", path, library.name);
        return refuse(error);
    }
    // No second program may open the line and interleave its bytes.
    if (ioctl(library.fd, TIOCEXCL) != 0) {
        const std::string reason = ErrnoText(errno);
        SyslogErrorf("Error making tty exclusive for library %s: %s", library.name, reason.c_str());
        QTRACE(state_.trace, state_.qotrd, "ERROR making tty exclusive, library %s: %s", library.name,
               reason.c_str());
    }
    // A line whose attributes cannot be read or set stays defined as it is.
    termios attributes;
    if (tcgetattr(library.fd, &attributes) != 0) {
        const std::string reason = ErrnoText(errno);
        SyslogErrorf("Error getting tty attribute for library %s: %s", library.name, reason.c_str());
        QTRACE(state_.trace, state_.qotrd, "ERROR getting tty attributes, library %s", library.name);
        return 0;
    }
    // Changes the attributes just read instead of building new ones, so whatever it does not touch
    // keeps its present value.
    ApplyLibraryLineSettings(attributes);
    if (tcsetattr(library.fd, TCSANOW, &attributes) != 0) {
        const std::string reason = ErrnoText(errno);
        SyslogErrorf("Error setting tty attribute for library %s: %s", library.name, reason.c_str());
        QTRACE(state_.trace, state_.qotrd, "ERROR setting tty attributes, library %s", library.name);
        return 0;
    }
    // Reached only when the new settings were accepted.
    DrainTty(library.fd);
    return 0;
}

} // namespace

int ReadConfiguration(DaemonState& state, const std::string& path)
{
    return DefinitionReader(state, path).read();
}

Library* FindLibrary(DaemonState& state, const char* name)
{
    for (Library* library = state.libraries; library != nullptr; library = library->next) {
        if (strncasecmp(library->name, name, NAME_COMPARE) == 0) {
            return library;
        }
    }
    return nullptr;
}

void AppendLibrary(DaemonState& state, Library* library)
{
    // Walks to the end so that the list keeps the order of the file. link ends at the last next
    // pointer, or at state.libraries when the list is empty.
    Library** link = &state.libraries;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    library->next = nullptr;
    *link = library;
}

bool IsPlainLibraryName(const char* name)
{
    const std::size_t length = std::strlen(name);
    // "." and ".." consist of allowed characters but name directories, so they need their own
    // test.
    if (length == 0 || length > LIBRARY_NAME_MAX || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return false;
    }
    for (const char* c = name; *c != '\0'; ++c) {
        // The ranges are written out so that the result does not depend on the locale. A slash, a
        // space or a byte outside ASCII fails; dots inside a longer name pass.
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '-' || *c == '_' || *c == '.';
        if (!plain) {
            return false;
        }
    }
    return true;
}
