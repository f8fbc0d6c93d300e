// The process-wide state of the PRSD5 cursors: the cache of positions, the
// instance this process draws its sequence numbers for, and the entry
// counter that turns away a PRSD5 call made while another one runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "zuldInternal.h"

// One cached position.
struct seqNoItem {
    std::uint32_t seqNo;
    char pcl[17];
    char tml[25];
    std::uint64_t expire; // seconds since 1970, UTC
};

struct PRSD5State {
    std::uint32_t instanceID = 0;
    std::uint32_t instanceMask = 0;
    std::uint32_t instanceInc = 0;
    std::uint32_t maxSeqNo = 0;
    std::uint32_t seqNoExpire = 0;
    bool initPRSD5 = false;
    // Atomic so that two threads entering at once cannot both see 1.
    std::atomic<std::uint32_t> inPRSD5{0};

    bool ownNumber(std::uint32_t seqNo) const { return (seqNo & instanceMask) == instanceID; }
};

PRSD5State& prsd5State();
// The cache, made on first use.
std::map<std::uint32_t, seqNoItem>& getSeqNoMap();

// Counts one entry for as long as it lives; every way out of a PRSD5
// function gives the count back, so one refused call cannot lock the
// functions for the rest of the process.
class PRSD5Entry {
public:
    PRSD5Entry();
    ~PRSD5Entry();
    PRSD5Entry(const PRSD5Entry&) = delete;
    PRSD5Entry& operator=(const PRSD5Entry&) = delete;

    // False when another PRSD5 call was running already.
    bool alone() const { return alone_; }

private:
    bool alone_;
};

// The attribute that stores a position on the group: "ORVSEQ" and the
// number in 8 upper-case hexadecimal digits.
std::string positionName(std::uint32_t seqNo);
// The number an attribute name stands for: true only for "ORVSEQ" and
// exactly 8 hexadecimal digits of either case.
bool positionNumber(const std::string& name, std::uint32_t* seqNo);
// The item an attribute value "pcl/tml/expire" describes. A value without
// two slashes is no valid position: what it lacks stays empty (expiry 0, so
// the item expires at the next page), and an expiry that is not a decimal
// number is 0 as well.
seqNoItem parsePosition(std::uint32_t seqNo, const std::string& value);
// The attribute value of an item.
std::string positionValue(const seqNoItem& item);

// The next free number of this instance after maxSeqNo; false when the
// instance's numbers are all taken (the search wrapped twice).
bool drawSeqNo(PRSD5State& state, const std::map<std::uint32_t, seqNoItem>& cache, std::uint32_t* seqNo);

// The time text one millisecond after tml, as the server writes its times;
// false when tml is no valid time.
bool nextMillisecond(const char* tml, std::string* tml2);

// Every name/value pair the match selects on objects of kind obj: 1, 0 for
// no handle, 13 for a missing argument, or the exchange's status.
int getObjectAttributes(ZULDHandle h, const char* obj, const char* match,
                        std::map<std::string, std::string>& attributes);
