// Where each host stands in its reading of the library inventory: a host
// reads an inventory longer than one response in steps, its first request
// starting at the first volume and each continuation one response further
// on. Kept per host, by the host's address and host id, so that hosts that
// read at the same time each get their own slices. Lives for the process;
// not saved across restarts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class InventoryContinuation {
public:
    // One entry per host id; the least recently used host makes room for a
    // new one beyond that.
    static constexpr std::size_t MAX_HOSTS = 256;
    static constexpr long FIRST_POSITION = 1;

    // The table of the process.
    static InventoryContinuation& current();

    // A first request: the host starts again at the first volume. Returns
    // that position.
    long restart(const std::string& address, std::uint8_t origin);
    // A continuation: the host moves `step` volumes on from where it stood
    // (from the first volume when it had not read yet). Returns the new
    // position; it stops short of overflowing.
    long advance(const std::string& address, std::uint8_t origin, long step);

    std::size_t size() const;

private:
    struct Entry {
        std::string address;
        std::uint8_t origin;
        long position;
        std::uint64_t lastUse;
    };

    Entry& entryFor(const std::string& address, std::uint8_t origin);

    std::vector<Entry> entries;
    std::uint64_t uses = 0;
};
