// Catalogue routines that other request families build on but the API does
// not export.
#pragma once

#include <cstddef>
#include <string>

#include "Request.h"
#include "ResponseParser.h"
#include "zuldCatalogue.h"

// The number of objects whose report reference the match selects: 1, or 10
// for none (*nobjs 0). *nobjs is left alone when the exchange fails.
int getNumObjects(ZULDHandle h, const char* report, long* nobjs, const char* match, bool nolog);

// One attribute of the first object that matches. matchop "regex" matches
// matchval as a regular expression, any other matchop is applied as
// matchop(reference "matchval"). Status 1 whenever the answer was success.
int getObjectAttribute(ZULDHandle h, const char* matchop, const char* matchobj, const char* matchattr,
                       const char* matchval, const char* name, char* buffer, std::size_t* buflen);

// Sets the attribute on every object that matches; matchop "isattr" selects
// the objects that have matchattr at all and ignores matchval.
int setObjectAttribute(ZULDHandle h, const char* matchop, const char* matchobj, const char* matchattr,
                       const char* matchval, const char* name, const char* value);

int unsetObjectAttribute(ZULDHandle h, const char* match, const char* obj, const char* attr);

// zuldGetLibraries with a quiet task id when nolog.
int zuldGetLibraries_(ZULDHandle h, long start, long* n, zuldLibrary* libraries, const char* match, const char* order,
                      bool nolog);

// The regular expression that selects every cartridge whose PCL begins with
// pcl: "^" and pcl, unless pcl already begins with "^". pcl must not be NULL.
std::string pclPrefixPattern(const char* pcl);

// regex("<pclPrefixPattern>" Cartridge."CartridgePCL"), the match of a
// cartridge lookup by PCL prefix. The caller checks pcl with isQuotable
// first: a match expression goes out unchecked.
std::string cartridgePrefixMatch(const char* pcl);

// The report clause of a range getter and the word "number" before the
// range. An attribute getter's report holds the caller's attribute name,
// checked as a quoted value, between head and tail.
struct RangeReport {
    const char* head;
    const char* attribute = nullptr;
    const char* tail = nullptr;
};

template <typename Record>
using ParseList = long (ResponseParser::*)(Record*, long) const;

// "[first..last]" for count objects from start (0 counts as 1).
void appendRange(Request& r, long start, long count);

// The common range getter: 12 for a missing or non-positive count, 13 for
// missing records (or attribute name); the verb, the report, the range, the
// match when given and the order (defaultOrder when none is given); on
// success *n becomes the number of records filled, never more than it was,
// and 0 gives 10. A failed exchange leaves *n and the records alone.
template <typename Record>
int getRange(ZULDHandle h, const char* verb, const RangeReport& report, long start, long* n, Record* records,
             const char* match, const char* order, const char* defaultOrder, ParseList<Record> parse,
             bool nolog = false)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (n == nullptr || *n <= 0)
        return ZULD_INVALID_COUNT;
    if (records == nullptr)
        return ZULD_INVALID_ARGUMENT;
    if (report.tail != nullptr && report.attribute == nullptr)
        return ZULD_INVALID_ARGUMENT;
    Request r(verb, nolog);
    r.append(" ").append(report.head);
    if (report.tail != nullptr)
        r.appendQuotable(report.attribute).append(report.tail);
    appendRange(r, start, *n);
    if (match != nullptr)
        r.append(" match[").append(match).append("]");
    r.append(" order[").append(order != nullptr ? order : defaultOrder).append("]");
    const int status = r.finish().sendAndWait(h);
    if (status != ZULD_OK)
        return status;
    // The parser fills no more records than the caller has room for, however
    // many objects the server lists.
    *n = (handleParser(h)->*parse)(records, *n);
    return *n == 0 ? ZULD_NOT_FOUND : ZULD_OK;
}
