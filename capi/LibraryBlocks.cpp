/*
 * Decodes the encoded device blocks of a library record and marks the blocks that hold nothing
 * usable. The marker of the library data block doubles as a switch: routeInquiry invalidates it or
 * leaves it alone, and routeSenseData and routeCapacity read it to pick their target. The inquiry
 * therefore has to be routed before those two, on a record whose marker does not already read as
 * invalid.
 */
#include "LibraryBlocks.h"

#include <cstring>

#include "Base64.h"

using responsevalues::decodeBlock;
using responsevalues::isMarkedInvalid;
using responsevalues::markInvalid;
using responsevalues::Value;

namespace libraryblocks {

namespace {

std::size_t boundedChars(Value v)
{
    return v.size() < LIBRARY_BLOCK_CHARS ? v.size() : LIBRARY_BLOCK_CHARS;
}

// The library manager's data arrives behind one leading byte that the
// layout does not hold; the last byte of the block keeps what was decoded
// there.
void decodeLibraryData(zuldLibrary* lib, Value v)
{
    unsigned char* ld = reinterpret_cast<unsigned char*>(&lib->ld);
    base64::base64Decode(v.begin, boundedChars(v), ld, sizeof lib->ld);
    // Source and target overlap, which memmove allows and memcpy does not.
    std::memmove(ld, ld + 1, sizeof lib->ld - 1);
}

} // namespace

// The first four characters are compared undecoded, after a size test that keeps memcmp inside the
// value. A value of three characters takes the last branch.
void routeInquiry(zuldLibrary* lib, Value inquiry)
{
    if (inquiry.empty()) {
        markInvalid(lib->ld.ldmarker);
    } else if (inquiry.size() >= 4 && std::memcmp(inquiry.begin, "6261", 4) == 0) {
        markInvalid(lib->ei.eimarker);
        markInvalid(lib->sd.sdmarker);
    } else {
        markInvalid(lib->ld.ldmarker);
    }
}

// An empty sense value also switches the library data block off, so a capacity value routed
// afterwards goes to capStat.
void routeSenseData(zuldLibrary* lib, Value sense)
{
    if (sense.empty()) {
        markInvalid(lib->ld.ldmarker);
        markInvalid(lib->sd.sdmarker);
    } else if (!isMarkedInvalid(lib->ld.ldmarker)) {
        decodeLibraryData(lib, sense);
        markInvalid(lib->sd.sdmarker);
    } else {
        decodeBlock(sense, LIBRARY_BLOCK_CHARS, lib->sd.sdmarker, sizeof lib->sd);
    }
}

void routeCapacity(zuldLibrary* lib, Value capacity)
{
    if (capacity.empty()) {
        markInvalid(lib->capStat.sdmarker);
    } else if (!isMarkedInvalid(lib->ld.ldmarker)) {
        decodeLibraryData(lib, capacity);
        markInvalid(lib->capStat.sdmarker);
    } else {
        decodeBlock(capacity, LIBRARY_BLOCK_CHARS, lib->capStat.sdmarker, sizeof lib->capStat);
    }
}

void decodeElementData(zuldLibrary* lib, Value elements)
{
    if (elements.empty()) {
        markInvalid(lib->ei.eimarker);
    } else {
        decodeBlock(elements, LIBRARY_BLOCK_CHARS, lib->ei.eimarker, sizeof lib->ei);
    }
}

// No marker is set here: an empty value leaves lastFailure as it was, so the record must be
// cleared beforehand if zeros are to mean that there is no failure.
void decodeLastFailure(zuldLibrary* lib, Value failure)
{
    if (failure.empty())
        return;
    base64::base64Decode(failure.begin, boundedChars(failure), reinterpret_cast<unsigned char*>(&lib->lastFailure),
                         sizeof lib->lastFailure);
}

} // namespace libraryblocks
