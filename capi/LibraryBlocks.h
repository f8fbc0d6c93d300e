// Where a library's device data blocks go. The inquiry data tells a
// library-manager library (its library data block is used) from a SCSI
// library (its sense, element and capacity blocks are used); the sense and
// capacity values then go to whichever block the library kind uses.
#pragma once

#include "ResponseValues.h"
#include "zuldRecords.h"

namespace libraryblocks {

// At most this many characters of a library block value are decoded.
constexpr std::size_t LIBRARY_BLOCK_CHARS = 4096;

void routeInquiry(zuldLibrary* lib, responsevalues::Value inquiry);
void routeSenseData(zuldLibrary* lib, responsevalues::Value sense);
void routeCapacity(zuldLibrary* lib, responsevalues::Value capacity);
void decodeElementData(zuldLibrary* lib, responsevalues::Value elements);
void decodeLastFailure(zuldLibrary* lib, responsevalues::Value failure);

} // namespace libraryblocks
