// Catalogue routines that other request families build on but the API does
// not export.
#pragma once

#include <cstddef>
#include <string>

#include "zuldCatalogue.h"

// The number of objects whose report reference the match selects: 1, or 10
// for none (*nobjs 0). *nobjs is left alone when the exchange fails.
int getNumObjects(ZULDHandle h, const char* report, long* nobjs, const char* match, bool nolog);

// One attribute of the first object that matches. matchop "regex" matches
// matchval as a regular expression, any other matchop is applied as
// matchop(reference "matchval"). Status 1 whenever the answer was success.
int getObjectAttribute(ZULDHandle h, const char* matchop, const char* matchobj,
                       const char* matchattr, const char* matchval, const char* name, char* buffer,
                       std::size_t* buflen);

// Sets the attribute on every object that matches; matchop "isattr" selects
// the objects that have matchattr at all and ignores matchval.
int setObjectAttribute(ZULDHandle h, const char* matchop, const char* matchobj,
                       const char* matchattr, const char* matchval, const char* name,
                       const char* value);

int unsetObjectAttribute(ZULDHandle h, const char* match, const char* obj, const char* attr);

// zuldGetLibraries with a quiet task id when nolog.
int zuldGetLibraries_(ZULDHandle h, long start, long* n, zuldLibrary* libraries, const char* match,
                      const char* order, bool nolog);

// The regular expression that selects every cartridge whose PCL begins with
// pcl: "^" and pcl, unless pcl already begins with "^". pcl must not be NULL.
std::string pclPrefixPattern(const char* pcl);

// regex("<pclPrefixPattern>" Cartridge."CartridgePCL"), the match of a
// cartridge lookup by PCL prefix. The caller checks pcl with isQuotable
// first: a match expression goes out unchecked.
std::string cartridgePrefixMatch(const char* pcl);
