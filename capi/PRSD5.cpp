// Paging through a cartridge group in the order of the cartridges' last
// moves, with sequence-numbered cursors kept in the process and on the
// group.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "CatalogueInternal.h"
#include "PRSD5State.h"
#include "Request.h"
#include "ResponseParser.h"
#include "StatusInternal.h"
#include "Trace.h"
#include "Utils.h"
#include "zuldPRSD5.h"

namespace {

// The room of an attribute value read back from the server: a PCL, a time
// text and an expiry with their slashes.
constexpr std::size_t kPositionRoom = 67;

// Has to agree with pageMatch, which takes a later time, or the same time and a greater PCL, as
// coming after the position. With another order the last row of a page would not be its furthest
// point, and the next page would skip or repeat cartridges.
constexpr const char* kPageOrder = R"(strlohi(Cartridge."CartridgeTimeMovedLast")strlohi(Cartridge."CartridgePCL"))";

Trace* trace()
{
    return Trace::getInstance();
}

// Traces the status and hands it back, so that an error return stays one statement.
int failed(int status)
{
    trace()->write("Return error:%u", static_cast<unsigned>(status));
    return status;
}

int invalidHandle()
{
    trace()->write("Return error:ZULD_INVALID_HANDLE");
    return ZULD_INVALID_HANDLE;
}

int invalidParameter()
{
    trace()->write("Return error:ZULD_INVALID_PARAMETER");
    return ZULD_INVALID_PARAMETER;
}

// streq(<object>."CartridgeGroupName" "<group>"): the group itself, or the
// cartridges in it.
std::string groupMatch(const char* object, const char* group)
{
    // The group is put between the quotes as it is, so callers test it with isQuotable beforehand.
    return std::string("streq(") + object + ".\"CartridgeGroupName\" \"" + group + "\")";
}

// The expiry as stored, for the trace only. "A00001/2024-03-01 10:00:00.123/1700" gives "1700"; a
// value with fewer than two slashes gives empty text.
std::string expiryText(const std::string& value)
{
    const std::size_t first = value.find('/');
    // Without a first slash the search is skipped, because npos + 1 would wrap to 0 and start
    // again at the front.
    const std::size_t second = first == std::string::npos ? first : value.find('/', first + 1);
    return second == std::string::npos ? "" : value.substr(second + 1);
}

// The position a cursor stands for: from the cache, else from the group's
// attribute, which another process may have written.
int findPosition(ZULDHandle h, const char* group, std::uint32_t seqNo, seqNoItem* position)
{
    std::map<std::uint32_t, seqNoItem>& cache = getSeqNoMap();
    const auto cached = cache.find(seqNo);
    // The expiry is not looked at here: a cached position can be used until expirePositions has
    // taken it out.
    if (cached != cache.end()) {
        *position = cached->second;
        return ZULD_OK;
    }
    trace()->write("Sequence number not found in cache");
    const std::string name = positionName(seqNo);
    // Cleared first, so that it is a terminated text whatever the read leaves in it.
    char value[kPositionRoom] = {};
    std::size_t room = sizeof value;
    const int read =
        getObjectAttribute(h, "streq", "CartridgeGroup", "CartridgeGroupName", group, name.c_str(), value, &room);
    if (read != ZULD_OK)
        return failed(read);
    trace()->write("ORVSEQ: %s:%s", name.c_str(), value);
    // The read can succeed with an empty value, which means that no position is stored under this
    // number.
    if (value[0] == '\0') {
        trace()->write("Sequence number not found");
        return ZULD_INVALID_PARAMETER;
    }
    *position = parsePosition(seqNo, value);
    // Another instance's position is used but not kept. expirePositions removes only own numbers,
    // so paging would never drop the copy after its owner had removed the attribute.
    if (prsd5State().ownNumber(seqNo))
        cache[seqNo] = *position;
    return ZULD_OK;
}

// The cartridges of the group that moved in the same millisecond as the
// position with a greater PCL, and those that moved in a later millisecond:
// from the next one on, which a cartridge moved exactly one millisecond
// after the position would otherwise fall between.
int pageMatch(const char* group, const seqNoItem& position, std::string* match)
{
    std::string tml2;
    // The position may have been read from an attribute, so its texts are tested like a caller's.
    // A time that cannot be read as a timestamp makes the cursor an invalid parameter.
    if (!Utils::isQuotable(position.pcl) || !Utils::isQuotable(position.tml) || !nextMillisecond(position.tml, &tml2)) {
        return failed(ZULD_INVALID_PARAMETER);
    }
    // Ends inside an open quote; each use adds a time and the closing quote. For the position
    // A00005 at 10:00:00.123, tml2 is 10:00:00.124: A00006 moved at .123 is taken, A00004 moved at
    // .123 is not, and everything from .124 on is taken.
    const std::string moved = "Cartridge.\"CartridgeTimeMovedLast\" \"";
    *match = "and(" + groupMatch("Cartridge", group) + "or(and(strgt(Cartridge.\"CartridgePCL\" \"" + position.pcl +
             "\")strge(" + moved + position.tml + "\")strlt(" + moved + tml2 + "\"))strge(" + moved + tml2 + "\")))";
    return ZULD_OK;
}

// Positions of this instance whose time has passed leave the group and the
// cache.
void expirePositions(ZULDHandle h, const char* group, std::uint64_t now)
{
    PRSD5State& state = prsd5State();
    std::map<std::uint32_t, seqNoItem>& cache = getSeqNoMap();
    const std::string match = groupMatch("CartridgeGroup", group);
    std::vector<std::uint32_t> expired;
    for (const auto& [seqNo, item] : cache) {
        // A position whose expiry equals now still counts as live. Positions of other instances
        // are left for their owners to remove.
        if (!state.ownNumber(seqNo) || item.expire >= now)
            continue;
        trace()->write("Expired seqNo:%08x pcl:%s tml:%s expire:%llu", static_cast<unsigned>(seqNo), item.pcl, item.tml,
                       static_cast<unsigned long long>(item.expire));
        // The result is not looked at and the number leaves the cache either way. An attribute
        // that stays on the group is read again by the next zuldInitPRSD5.
        unsetObjectAttribute(h, match.c_str(), "CartridgeGroup", positionName(seqNo).c_str());
        // Only noted here, since erasing the current entry would invalidate the iterator that the
        // loop is about to advance.
        expired.push_back(seqNo);
    }
    for (std::uint32_t seqNo : expired)
        cache.erase(seqNo);
}

// The number of a cached position of this instance at the same place, so
// that callers at one position share one cursor.
bool reusableNumber(const zuldPRSD5& last, std::uint32_t* seqNo)
{
    const PRSD5State& state = prsd5State();
    for (const auto& [number, item] : getSeqNoMap()) {
        // Both texts must be equal character for character. Only own numbers qualify, because the
        // caller goes on to write a new expiry under the number it gets.
        if (!state.ownNumber(number) || std::strcmp(item.pcl, last.pcl) != 0 ||
            std::strcmp(item.tml, last.movedlast) != 0) {
            continue;
        }
        trace()->write("Reuse seqNo:%08x pcl:%s tml:%s expire:%llu", static_cast<unsigned>(number), item.pcl, item.tml,
                       static_cast<unsigned long long>(item.expire));
        *seqNo = number;
        return true;
    }
    return false;
}

} // namespace

// Asks for the object's attributes as name and value pairs. match is a complete expression that
// goes in unchanged, and attributes is not touched unless the request succeeds.
int getObjectAttributes(ZULDHandle h, const char* obj, const char* match,
                        std::map<std::string, std::string>& attributes)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (obj == nullptr || match == nullptr)
        return ZULD_INVALID_ARGUMENT;
    Request r("show");
    r.append(" match[").append(match).append("] report[").append(obj);
    r.append("] reportmode[namevalue]").finish();
    const int status = r.sendAndWait(h);
    if (status != ZULD_OK)
        return status;
    handleParser(h)->parseNameValue(attributes);
    return ZULD_OK;
}

// *nCarts is the room in carts on entry and the number of rows filled on success. When the request
// fails it keeps the number asked for, so callers must look at the status before they use it.
extern "C" int zuldGetPRSD5Cartridges(ZULDHandle h, long* nCarts, zuldPRSD5* carts, const char* match,
                                      const char* order)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (nCarts == nullptr || carts == nullptr)
        return ZULD_INVALID_ARGUMENT;
    if (*nCarts <= 0)
        return ZULD_INVALID_COUNT;
    Request r("show");
    r.append(R"( report[Cartridge."CartridgePCL" Cartridge."CartridgeTimeMountedLast" )");
    r.append(R"(Cartridge."CartridgeTimeMovedLast" Cartridge."CartridgeNumberMounts" )");
    r.append(R"(Cartridge."CartridgeTimeCreated" Cartridge."UserAttribute2"])");
    // Limits the answer to the caller's room: 50 gives number[1..50].
    r.append(" number[1..").append(*nCarts).append("]");
    if (match != nullptr)
        r.append(" match[").append(match).append("]");
    if (order != nullptr)
        r.append(" order[").append(order).append("]");
    const int status = r.finish().sendAndWait(h);
    if (status != ZULD_OK)
        return status;
    *nCarts = handleParser(h)->parsePRSD5Response(carts, *nCarts);
    // An answer that succeeds but holds no rows is also reported as not found.
    return *nCarts == 0 ? ZULD_NOT_FOUND : ZULD_OK;
}

extern "C" int zuldInitPRSD5(ZULDHandle h, const char* group, unsigned int iID, unsigned int iMask,
                             unsigned int timeout)
{
    trace()->write("zuldInitPRSD5(h, %s, %08x, %08x, %u)", group != nullptr ? group : "", iID, iMask, timeout);
    // Made before any check, so that the destructor gives the entry back on each return path.
    const PRSD5Entry entry;
    if (!entry.alone()) {
        trace()->write("reentered PRDS5 subsystem");
        return ZULD_PRSD5_BUSY;
    }
    if (h == nullptr)
        return invalidHandle();
    if (group == nullptr || !Utils::isQuotable(group))
        return invalidParameter();

    trace()->write("Initialize sequence number map");
    PRSD5State& state = prsd5State();
    state.instanceID = iID;
    state.instanceMask = iMask;
    // The step from one own number to the next. With iID 2 and iMask 0xF it is 0x10, so this
    // instance draws 0x12, 0x22, 0x32 while one with iID 3 draws 0x13, 0x23, 0x33, and the two do
    // not meet.
    state.instanceInc = iMask + 1;
    state.seqNoExpire = timeout;
    // The bare iID is never drawn, as drawSeqNo adds the step first. With iID 0 this keeps 0 free,
    // which zuldGetPRSD5 takes as the start of the list.
    state.maxSeqNo = iID;
    std::map<std::uint32_t, seqNoItem>& cache = getSeqNoMap();
    cache.clear();

    // Without the attributes the cache starts empty: the positions stored so
    // far are then unknown here, not wrong.
    const std::string match = groupMatch("CartridgeGroup", group);
    std::map<std::string, std::string> attributes;
    getObjectAttributes(h, "CartridgeGroup", match.c_str(), attributes);
    trace()->write("Enumerate attributes.");
    for (const auto& [name, value] : attributes) {
        if (name.compare(0, 6, "ORVSEQ") != 0)
            continue;
        std::uint32_t seqNo = 0;
        // The name has the prefix but not exactly eight hexadecimal digits after it, so no cursor
        // can refer to it and it is removed from the group.
        if (!positionNumber(name, &seqNo)) {
            trace()->write("Cleanup attribute: %s with value: %s", name.c_str(), value.c_str());
            unsetObjectAttribute(h, match.c_str(), "CartridgeGroup", name.c_str());
            continue;
        }
        trace()->write("Found attribute: %s with value: %s seqNo:%08x", name.c_str(), value.c_str(),
                       static_cast<unsigned>(seqNo));
        const seqNoItem item = parsePosition(seqNo, value);
        // Positions of all instances are cached here, which is why the later steps ask ownNumber
        // before they expire or reuse one.
        cache[seqNo] = item;
        // Drawing goes on after the highest own number found: with 0x12 and 0x32 on the group and
        // a step of 0x10, the next candidate is 0x42.
        if (state.ownNumber(seqNo) && seqNo > state.maxSeqNo) {
            state.maxSeqNo = seqNo;
            trace()->write("New maxSeqNo:%08x seqNo:%08x instanceID:%08x instanceMask:%08x",
                           static_cast<unsigned>(state.maxSeqNo), static_cast<unsigned>(seqNo),
                           static_cast<unsigned>(state.instanceID), static_cast<unsigned>(state.instanceMask));
        }
        trace()->write("Found seqNo:%08x pcl:%s tml:%s expire:%s", static_cast<unsigned>(seqNo), item.pcl, item.tml,
                       expiryText(value).c_str());
    }
    // Set last, once the cache is filled. An early return leaves the flag, and any earlier
    // initialization, as it was.
    state.initPRSD5 = true;
    return ZULD_OK;
}

extern "C" int zuldGetPRSD5(ZULDHandle h, const char* group, unsigned int* seqNoRef, zuldPRSD5* carts,
                            unsigned int* numResults)
{
    trace()->write("zuldGetPRSD5(h, %s, %08x, carts, %u)", group != nullptr ? group : "",
                   seqNoRef != nullptr ? *seqNoRef : 0u, numResults != nullptr ? *numResults : 0u);
    // The state and the cache are used without a lock, so a second call that comes in meanwhile is
    // turned away as busy and does not wait.
    const PRSD5Entry entry;
    if (!entry.alone()) {
        trace()->write("reentered PRDS5 subsystem");
        return ZULD_PRSD5_BUSY;
    }
    PRSD5State& state = prsd5State();
    if (!state.initPRSD5) {
        trace()->write("PRDS5 subsystem not initialized");
        return ZULD_PRSD5_BUSY;
    }
    // Read once, so that expiring old positions and dating the new one go by the same moment.
    const std::uint64_t now = static_cast<std::uint64_t>(std::time(nullptr));
    if (h == nullptr)
        return invalidHandle();
    if (group == nullptr || seqNoRef == nullptr || numResults == nullptr || !Utils::isQuotable(group))
        return invalidParameter();

    const std::uint32_t seqNo = *seqNoRef;
    trace()->write("seqNo:%08x maxSeqNo:%08x time:%llu instanceID:%u", static_cast<unsigned>(seqNo),
                   static_cast<unsigned>(state.maxSeqNo), static_cast<unsigned long long>(now),
                   static_cast<unsigned>(state.instanceID));
    std::string match = groupMatch("Cartridge", group);
    // 0 asks for the first page and keeps the plain group match; any other number must lead to a
    // stored position.
    if (seqNo != 0) {
        seqNoItem position{};
        const int found = findPosition(h, group, seqNo, &position);
        if (found != ZULD_OK)
            return found;
        const int built = pageMatch(group, position, &match);
        if (built != ZULD_OK)
            return built;
    }
    trace()->write("match:%s", match.c_str());

    // carts needs room for a whole page of ZULD_PRSD5_PAGE rows. *numResults is only an output and
    // does not limit the page.
    long n = ZULD_PRSD5_PAGE;
    const int paged = zuldGetPRSD5Cartridges(h, &n, carts, match.c_str(), kPageOrder);
    if (paged != ZULD_OK && paged != ZULD_NOT_FOUND)
        return failed(paged);
    trace()->write("got carts %d", static_cast<int>(n));
    // *seqNoRef keeps its value, so the caller can ask again with the same cursor and find
    // cartridges that have moved since. The status is tested too, because n still holds the page
    // size after a failed request.
    if (paged == ZULD_NOT_FOUND || n == 0) {
        *numResults = 0;
        trace()->write("Return seqNo:%08x maxSeqNo:%08x numResults:%u", *seqNoRef,
                       static_cast<unsigned>(state.maxSeqNo), 0u);
        return ZULD_OK;
    }
    // The last row in page order is where the next page has to start, and n is at least 1 here.
    const zuldPRSD5& last = carts[n - 1];

    // Comes before the search for a reusable number, so that an expired one is not picked. The
    // caller's own cursor may go as well; its position is already built into the match.
    expirePositions(h, group, now);
    std::uint32_t number = 0;
    // A number is drawn only when no cached position fits. If none is free the call fails,
    // although carts has been filled.
    if (!reusableNumber(last, &number) && !drawSeqNo(state, getSeqNoMap(), &number))
        return ZULD_PRSD5_BUSY;

    seqNoItem item{};
    item.seqNo = number;
    copyText(item.pcl, sizeof item.pcl, last.pcl);
    copyText(item.tml, sizeof item.tml, last.movedlast);
    // Applies to a reused number too, so each caller that arrives at a position extends its life.
    item.expire = now + state.seqNoExpire;
    // Written to the group before the cache, so a failed write does not leave a cached cursor that
    // the group lacks. A number drawn for it is not given back.
    const int written = setObjectAttribute(h, "streq", "CartridgeGroup", "CartridgeGroupName", group,
                                           positionName(number).c_str(), positionValue(item).c_str());
    if (written != ZULD_OK)
        return failed(written);

    getSeqNoMap()[number] = item;
    *seqNoRef = number;
    *numResults = static_cast<unsigned>(n);
    trace()->write("Return seqNo:%08x maxSeqNo:%08x numResults:%u", number, static_cast<unsigned>(state.maxSeqNo),
                   *numResults);
    return ZULD_OK;
}
