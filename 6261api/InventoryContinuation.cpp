/*
 * Keeps one reading position per pair of address and origin, in a table searched linearly. Both
 * restart and advance go through entryFor, which finds or creates the entry and marks it as just
 * used.
 */
#include "InventoryContinuation.h"

#include <algorithm>
#include <climits>

InventoryContinuation& InventoryContinuation::current()
{
    static InventoryContinuation table;
    return table;
}

InventoryContinuation::Entry& InventoryContinuation::entryFor(const std::string& address, std::uint8_t origin)
{
    // The counter serves as a clock: a higher lastUse means a more recent use.
    ++uses;
    for (Entry& e : entries) {
        if (e.origin == origin && e.address == address) {
            e.lastUse = uses;
            return e;
        }
    }
    if (entries.size() < MAX_HOSTS) {
        entries.push_back(Entry{address, origin, FIRST_POSITION, uses});
        return entries.back();
    }
    Entry& oldest = *std::min_element(entries.begin(), entries.end(),
                                      [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    // The evicted host loses its position; if it continues later, it counts from the first volume
    // again.
    oldest = Entry{address, origin, FIRST_POSITION, uses};
    return oldest;
}

long InventoryContinuation::restart(const std::string& address, std::uint8_t origin)
{
    Entry& e = entryFor(address, origin);
    e.position = FIRST_POSITION;
    return e.position;
}

long InventoryContinuation::advance(const std::string& address, std::uint8_t origin, long step)
{
    Entry& e = entryFor(address, origin);
    // Comparing against LONG_MAX - step avoids the overflow itself. From position 1 a step of 100
    // gives 101; a step of zero or less changes nothing.
    if (step > 0 && e.position <= LONG_MAX - step) {
        e.position += step;
    }
    return e.position;
}

std::size_t InventoryContinuation::size() const
{
    return entries.size();
}
