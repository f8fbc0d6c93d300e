/*
 * Keeps a fixed table of hosts with the last message id of each, in memory and in a text file, so
 * that a restart does not hand out ids again. The constructor frees all entries and loads the file
 * over them, creating it if it is absent. hostEntries holds the ids reached so far, while stored
 * holds the bound written to disk, which runs ahead by a block so that ids below it need no write.
 * sync writes the whole table to a new file and renames it over the old one. After a restart
 * counting resumes at the bound, which leaves gaps.
 */
#include "HostManager.h"

#include "zuldService.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string& processFileName()
{
    // A local static is built at first use, so the name is ready however early it is asked for.
    static std::string fileName = HostManager::DEFAULT_FILE;
    return fileName;
}

// Whether the last rewrite of the table failed: ids handed out since then
// could not be stored, so none are, until a rewrite succeeds.
bool writeFailed = false;

// A whole table is about 15 KB; anything far beyond is not a host table.
constexpr std::size_t MAX_FILE_SIZE = 1024 * 1024;
constexpr std::size_t NAME_LENGTH = 8;

std::string hostName(const char* name)
{
    // Cuts the name at eight bytes; strnlen needs no terminator within them. Null gives an empty
    // name.
    return name == nullptr ? std::string() : std::string(name, strnlen(name, NAME_LENGTH));
}

bool needsEscape(unsigned char c)
{
    // These would break the line: white space ends a name, a comma separates fields and "%" starts
    // an escape.
    return c <= ' ' || c > '~' || c == ',' || c == '%';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "0x" and 1 to 8 hexadecimal digits, then `end`.
bool parseHex(const std::string& line, std::size_t& pos, char end, std::uint32_t& value)
{
    // pos never passes the end of the line, where compare would throw, because it moves beyond a
    // separator only after finding it.
    if (line.compare(pos, 2, "0x") != 0) {
        return false;
    }
    pos += 2;
    std::size_t digits = 0;
    value = 0;
    while (pos < line.size() && hexDigit(line[pos]) >= 0) {
        // Eight digits fill the 32 bits; a ninth would push the first one out.
        if (++digits > 8) {
            return false;
        }
        value = (value << 4) | static_cast<std::uint32_t>(hexDigit(line[pos]));
        ++pos;
    }
    if (digits == 0 || pos >= line.size() || line[pos] != end) {
        return false;
    }
    ++pos;
    return true;
}

bool readWhole(int fd, std::string& content)
{
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return true;
        }
        content.append(chunk, static_cast<std::size_t>(n));
        // An oversized file is cut and still counts as read, since load looks only at its first
        // NUM_ENTRIES lines.
        if (content.size() > MAX_FILE_SIZE) {
            content.resize(MAX_FILE_SIZE);
            return true;
        }
    }
}

bool writeAll(int fd, const std::string& content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        // write may take only part of the data, so the loop goes on from what is done.
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string directoryOf(const std::string& path)
{
    // "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The new table keeps the permissions of the one it replaces.
mode_t fileMode(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        return st.st_mode & 0777;
    }
    // For a first file; open still reduces this by the process's umask.
    return 0666;
}

} // namespace

// Returns an empty string when the table can be used, otherwise the reason as text for a message.
std::string HostManager::checkFile(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        // A missing file is no problem, because load creates it; the folder is still checked
        // below.
        if (errno != ENOENT) {
            return std::strerror(errno);
        }
    } else if (S_ISLNK(st.st_mode)) {
        return "it is a symbolic link";
    } else if (!S_ISREG(st.st_mode)) {
        return "it is not a regular file";
    } else {
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return std::string("cannot read it: ") + std::strerror(errno);
        }
        close(fd);
    }
    // Every change is written to a new file in the same folder, which then
    // replaces the table.
    const std::string folder = directoryOf(path);
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return "cannot write to its folder " + folder + ": " + std::strerror(errno);
    }
    return "";
}

void HostManager::setFileName(const char* path)
{
    // Has to run before the default constructor, which takes the name from here.
    processFileName() = path == nullptr ? DEFAULT_FILE : path;
}

const std::string& HostManager::processFile()
{
    return processFileName();
}

HostManager::HostManager() : HostManager(processFileName())
{
}

HostManager::HostManager(const std::string& path) : path(path)
{
    // A short file fills only its first entries, so all of them need a valid free state
    // beforehand.
    for (int i = 0; i < NUM_ENTRIES; ++i) {
        setFree(i);
    }
    load();
}

void HostManager::setFree(int index)
{
    hostEntry& e = hostEntries[index];
    e.id = index;
    e.lastMsgId = 0;
    e.msgId = 0;
    std::snprintf(e.name, sizeof e.name, "%s", FREE_NAME);
    e.inUse = false;
    stored[index] = 0;
}

void HostManager::load()
{
    // Without blocking: a FIFO at the path must not stop the daemon.
    // Read only: the rewrite goes through a new file, and a table on a
    // read-only folder must still be readable.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Saved at once, since later calls may change errno.
    int err = errno;
    if (fd < 0 && err == ENOENT) {
        // No table yet: writing the free entries creates it, and nothing is left to read. If that
        // fails, fd is still negative and the exit below follows.
        err = sync();
        if (err == 0) {
            return;
        }
    }
    struct stat st;
    // fstat looks at the file that was opened and not at the path, which could have been replaced
    // meanwhile.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        err = EINVAL;
        Trace::getInstance()->write("HostManager:host file %s is not a regular file", path.c_str());
        close(fd);
        fd = -1;
    }
    std::string content;
    if (fd >= 0 && !readWhole(fd, content)) {
        err = errno;
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        Trace::getInstance()->write("HostManager:can't create host file %s because of system error %d, %s",
                                    path.c_str(), err, std::strerror(err));
        // Going on without the table would start its ids afresh, so the process waits and then
        // ends with the error number as its status.
        sleep(30);
        std::exit(err);
    }
    close(fd);

    std::size_t pos = 0;
    for (int i = 0; i < NUM_ENTRIES && pos < content.size(); ++i) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string::npos) {
            end = content.size();
        }
        // The line's position picks the entry, so a bad line costs only its own entry.
        if (!parseLine(content.substr(pos, end - pos), hostEntries[i])) {
            Trace::getInstance()->write("HostManager:ignoring bad line %d of host file %s", i + 1, path.c_str());
            setFree(i);
        }
        // The file holds the reserved bound, not the last id used. If it says 0x1000064, the next
        // id is 0x1000065, whatever was handed out before the restart.
        stored[i] = hostEntries[i].lastMsgId;
        pos = end + 1;
    }
}

std::string HostManager::formatLine(const hostEntry& entry)
{
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "0x%x,0x%x,0x%x,", static_cast<unsigned>(entry.id),
                  static_cast<unsigned>(entry.lastMsgId), static_cast<unsigned>(entry.msgId));
    std::string line = numbers;
    if (!entry.inUse) {
        line += FREE_NAME;
    } else {
        std::string name = hostName(entry.name);
        if (name.empty()) {
            // parseLine refuses an empty token, so an empty name is written as an escaped zero
            // byte, which reads back as empty.
            line += "%00";
        }
        for (std::size_t i = 0; i < name.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(name[i]);
            // A host named like the free mark gets its first character escaped, so its entry does
            // not read back as free.
            if (needsEscape(c) || (i == 0 && name == FREE_NAME)) {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                line += escaped;
            } else {
                line += static_cast<char>(c);
            }
        }
    }
    line += '\n';
    return line;
}

bool HostManager::parseLine(const std::string& line, hostEntry& entry)
{
    std::size_t pos = 0;
    std::uint32_t id = 0;
    std::uint32_t lastMsgId = 0;
    std::uint32_t msgId = 0;
    // Nothing is stored in entry until the whole line has passed, so a failure leaves it
    // unchanged.
    if (!parseHex(line, pos, ',', id) || !parseHex(line, pos, ',', lastMsgId) || !parseHex(line, pos, ',', msgId) ||
        id >= static_cast<std::uint32_t>(NUM_ENTRIES)) {
        return false;
    }
    // The name ends at the first white space, as with the "%s" it was once
    // written with.
    std::size_t end = pos;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) {
        ++end;
    }
    std::string token = line.substr(pos, end - pos);
    if (token.empty()) {
        return false;
    }
    std::string name;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // "%2C" becomes 2 * 16 + 12 = 44, a comma. A "%" without two hexadecimal digits behind it
        // is kept as it is.
        if (token[i] == '%' && i + 2 < token.size() && hexDigit(token[i + 1]) >= 0 && hexDigit(token[i + 2]) >= 0) {
            name += static_cast<char>(hexDigit(token[i + 1]) * 16 + hexDigit(token[i + 2]));
            i += 2;
        } else {
            name += token[i];
        }
    }
    entry.id = static_cast<int>(id);
    entry.lastMsgId = lastMsgId;
    entry.msgId = msgId;
    // Compares the token before decoding, so an escaped name equal to the free mark still counts
    // as in use.
    entry.inUse = token != FREE_NAME;
    std::snprintf(entry.name, sizeof entry.name, "%s", hostName(name.c_str()).c_str());
    return true;
}

int HostManager::sync()
{
    std::string content;
    for (int i = 0; i < NUM_ENTRIES; ++i) {
        hostEntry e = hostEntries[i];
        // The copy carries the bound to the file, while the entry keeps the id actually reached.
        e.lastMsgId = stored[i];
        content += formatLine(e);
    }

    // In the table's own folder, because rename works only within one file system, where it
    // replaces the old table in a single step.
    std::string tmp = path + ".new." + std::to_string(getpid());
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    mode_t mode = fileMode(path);
    int fd = open(tmp.c_str(), flags, mode);
    if (fd < 0 && errno == EEXIST) {
        // Left behind by an earlier process that had our pid and died mid-write.
        unlink(tmp.c_str());
        fd = open(tmp.c_str(), flags, mode);
    }
    int err = fd < 0 ? errno : 0;
    // The data must be on disk before the rename, or a crash could leave the table's name on an
    // incomplete file.
    if (err == 0 && (!writeAll(fd, content) || fsync(fd) != 0)) {
        err = errno;
    }
    // close can report a late write error too; an earlier error is kept.
    if (fd >= 0 && close(fd) != 0 && err == 0) {
        err = errno;
    }
    if (err == 0 && rename(tmp.c_str(), path.c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        if (fd >= 0) {
            unlink(tmp.c_str());
        }
        Trace::getInstance()->write("sync:can't write to host file %s because of system error %d, %s", path.c_str(),
                                    err, std::strerror(err));
        // Printed once for a run of failures, whereas the trace gets each one.
        if (!writeFailed) {
            std::fprintf(stderr, "zuld6261: cannot write host file %s: %s; no ids are handed out until it can be\n",
                         path.c_str(), std::strerror(err));
        }
        writeFailed = true;
        return err;
    }
    // The rename itself must reach the disk before the id it carries is used.
    int dir = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    if (writeFailed) {
        Trace::getInstance()->write("sync:host file %s written again", path.c_str());
        writeFailed = false;
    }
    return 0;
}

int HostManager::getHostId(const char* name) const
{
    std::string wanted = hostName(name);
    for (const hostEntry& e : hostEntries) {
        if (e.inUse && wanted == e.name) {
            return e.id;
        }
    }
    // 0 means no such host; addHost never gives out entry 0.
    return 0;
}

// Does not look for the name itself, so callers check getHostId first to avoid a second entry for
// it.
int HostManager::addHost(const char* name)
{
    for (int i = 1; i < NUM_ENTRIES; ++i) {
        hostEntry& e = hostEntries[i];
        if (!e.inUse) {
            std::snprintf(e.name, sizeof e.name, "%s", hostName(name).c_str());
            e.inUse = true;
            // The index fills the top byte and keeps the hosts' ids apart: entry 3 starts at
            // 0x03000000, and its first id is 0x03000001.
            e.lastMsgId = static_cast<std::uint32_t>(i) << 24;
            stored[i] = e.lastMsgId;
            if (sync() != 0) {
                // Unstored, the id would go to the next new host as well.
                setFree(i);
                return 0;
            }
            return i;
        }
    }
    return 0;
}

bool HostManager::storeAtLeast(int index, std::uint32_t value)
{
    // Already covered by the block on disk. If ID_RESERVE were 64, storing 101 would write 101 +
    // 63 = 164, and the ids up to 164 would need no further write.
    if (value <= stored[index]) {
        return true;
    }
    const std::uint32_t before = stored[index];
    // A block ahead, short of the counter's end.
    stored[index] = value + std::min<std::uint32_t>(ID_RESERVE - 1, UINT32_MAX - value);
    if (sync() != 0) {
        // The file still holds the old bound, so memory goes back to it and the next call tries
        // the write again.
        stored[index] = before;
        return false;
    }
    return true;
}

std::uint32_t HostManager::getLastMessageId(int id) const
{
    return id >= 1 && id < NUM_ENTRIES ? hostEntries[id].lastMsgId : 0;
}

std::uint32_t HostManager::getStoredMessageId(int id) const
{
    return id >= 0 && id < NUM_ENTRIES ? stored[id] : 0;
}

std::uint32_t HostManager::setLastMessageId(int id, std::uint32_t value)
{
    // 0 reports a bad index or a failed write, and the entry is then unchanged.
    if (id < 0 || id >= NUM_ENTRIES || !storeAtLeast(id, value)) {
        return 0;
    }
    hostEntries[id].lastMsgId = value;
    return value;
}

std::uint32_t HostManager::getNextMessageId(int id)
{
    if (id < 0 || id >= NUM_ENTRIES) {
        return 0;
    }
    // An id not stored would be handed out again after a restart.
    const std::uint32_t next = hostEntries[id].lastMsgId + 1;
    // The bound is stored before the entry advances, so a failed call uses up no id and returns 0.
    if (!storeAtLeast(id, next)) {
        return 0;
    }
    hostEntries[id].lastMsgId = next;
    return next;
}

bool HostManager::lastWriteFailed()
{
    // One flag for the process, so it tells of the last rewrite by whichever object made it.
    return writeFailed;
}

const hostEntry& HostManager::getEntry(int index) const
{
    // The index comes from the caller, and a reference has no value to stand for "none", hence the
    // exception.
    if (index < 0 || index >= NUM_ENTRIES) {
        throw std::out_of_range("HostManager::getEntry: no entry " + std::to_string(index));
    }
    return hostEntries[index];
}
