// The persistent table of hosts that introduced themselves with an init
// request: a one-byte host id and a message-id counter per host, kept in the
// host table file so that both survive restarts. The daemon reads the file
// once and keeps the table in memory (it is the file's only writer). Message
// ids are stored in blocks: the file holds, for each host, an id that no id
// handed out so far passes, written before the first id beyond it goes out,
// so a restart (after a crash or a power loss too) goes on above every id
// ever used while the file is rewritten once per ID_RESERVE ids, not per
// frame.
#pragma once

#include <cstdint>
#include <string>

struct hostEntry {
    int id;
    std::uint32_t lastMsgId;
    // Kept in the file; no operation uses it.
    std::uint32_t msgId;
    char name[9];
    // A free entry carries the name "undef" in the file; a host that calls
    // itself "undef" is stored escaped, so the flag and not the name decides.
    bool inUse;
};

class HostManager {
public:
    static constexpr int NUM_ENTRIES = 256;
    static constexpr const char* DEFAULT_FILE = "/opt/ORV/zuld/client/6261/lmclients.txt";
    static constexpr const char* FREE_NAME = "undef";
    // Message ids stored ahead of the ones handed out; a restart skips at
    // most this many of a host's 2^24.
    static constexpr std::uint32_t ID_RESERVE = 1024;

    // Why the table at path could not serve the daemon (a symbolic link, not
    // a regular file, unreadable, its folder not writable for the rewrite),
    // or "" when it can; a missing file is fine when its folder is writable.
    static std::string checkFile(const std::string& path);

    // The host table file of the process (start-up sets it from the
    // settings); null restores the default.
    static void setFileName(const char* path);
    static const std::string& processFile();

    // Loads the process's host table file, creating it when it does not
    // exist; a file that can be neither read nor created ends the process.
    HostManager();
    explicit HostManager(const std::string& path);

    // The id of the first entry in use whose name equals the first 8
    // characters of name; 0 when there is none.
    int getHostId(const char* name) const;
    // The first free entry from 1 upward, now named name (its first 8
    // characters) and counting message ids from its index shifted left by 24;
    // 0 when entries 1-255 are all in use.
    // A change is handed out only once it is stored: when the rewrite fails
    // the entry stays free and 0 is returned.
    int addHost(const char* name);
    std::uint32_t getLastMessageId(int id) const;
    // The message id the file holds for the entry: at least every id handed
    // out.
    std::uint32_t getStoredMessageId(int id) const;
    // value, or 0 (the counter unchanged) when it could not be stored.
    std::uint32_t setLastMessageId(int id, std::uint32_t value);
    // Entry 0 counts the frames of hosts that have no id yet. 0, the counter
    // unchanged, when the new value could not be stored: no host is ever
    // given an id it may get again.
    std::uint32_t getNextMessageId(int id);
    // True from a failed rewrite of the table (reported in the trace and on
    // standard error) until the next one succeeds.
    static bool lastWriteFailed();
    // Rewrites the whole file (the stored message ids) through a new file
    // renamed over the old one, so a crash leaves either the old or the new
    // table; 0, or errno.
    int sync();
    const std::string& fileName() const { return path; }

    const hostEntry& getEntry(int index) const;

    // One line of the file, and back: an ordinary name is written as it is,
    // any byte that would break the line ('%', ',', blanks, controls, bytes
    // above 0x7E), an empty name and a host named "undef" as %XX escapes.
    static std::string formatLine(const hostEntry& entry);
    static bool parseLine(const std::string& line, hostEntry& entry);

private:
    void load();
    void setFree(int index);
    // Makes the file hold at least value for the entry, writing a block
    // ahead when it does not yet; false (nothing changed) when that could not
    // be written.
    bool storeAtLeast(int index, std::uint32_t value);

    std::string path;
    hostEntry hostEntries[NUM_ENTRIES];
    std::uint32_t stored[NUM_ENTRIES];
};
