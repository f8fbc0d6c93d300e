// The persistent table of hosts that introduced themselves with an init
// request: a one-byte host id and a message-id counter per host, kept in the
// host table file so that both survive restarts. Every object reads the file
// when it is built and writes it after every change; nothing is cached
// between requests.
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

    // Why the table at path could not serve the daemon (a symbolic link, not
    // a regular file, unreadable, its folder not writable for the rewrite),
    // or "" when it can; a missing file is fine when its folder is writable.
    static std::string checkFile(const std::string& path);

    // The host table file of the process (start-up sets it from the
    // settings); null restores the default.
    static void setFileName(const char* path);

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
    // value, or 0 (the counter unchanged) when it could not be stored.
    std::uint32_t setLastMessageId(int id, std::uint32_t value);
    // Entry 0 counts the frames of hosts that have no id yet. 0, the counter
    // unchanged, when the new value could not be stored: no host is ever
    // given an id it may get again.
    std::uint32_t getNextMessageId(int id);
    // True from a failed rewrite of the table (reported in the trace and on
    // standard error) until the next one succeeds.
    static bool lastWriteFailed();
    // Rewrites the whole file through a new file renamed over the old one, so
    // a crash leaves either the old or the new table; 0, or errno.
    int sync();

    const hostEntry& getEntry(int index) const;

    // One line of the file, and back: an ordinary name is written as it is,
    // any byte that would break the line ('%', ',', blanks, controls, bytes
    // above 0x7E), an empty name and a host named "undef" as %XX escapes.
    static std::string formatLine(const hostEntry& entry);
    static bool parseLine(const std::string& line, hostEntry& entry);

private:
    void load();
    void setFree(int index);

    std::string path;
    hostEntry hostEntries[NUM_ENTRIES];
};
