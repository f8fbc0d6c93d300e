/*
 * Reads, sets and unsets attributes of catalogue objects by writing show and attribute statements.
 * The exported set and get functions for cartridges, drives, libraries and volumes only fix the
 * object and its key attribute, then hand over to setObjectAttribute or getObjectAttribute. Those
 * build the selection with matchClause, while zuldGetSingleAttribute and unsetObjectAttribute take
 * a finished match from the caller through onCallersMatch. Reads end in readFirstValue, which
 * takes the text from the handle's parser once the request has succeeded.
 */
#include <cstring>

#include "CatalogueInternal.h"
#include "Request.h"
#include "ResponseParser.h"

namespace {

bool isMatchop(const char* matchop, const char* word)
{
    return std::strcmp(matchop, word) == 0;
}

// matchobj."matchattr"
Request& reference(Request& r, const char* obj, const char* attr)
{
    // Object "drive" with attribute "drivename" becomes drive."drivename". Returning the request
    // lets callers go on chaining.
    return r.append(obj).append(".\"").appendQuotable(attr).append("\"");
}

// The match clause that selects the objects to read or change. A regular
// expression comes before the reference it is applied to, every other
// operator after.
Request& matchClause(Request& r, const char* matchop, const char* matchobj, const char* matchattr, const char* matchval,
                     bool withIsattr)
{
    // Opens the clause; each of the three branches below must close it with its own ")]".
    r.append(" match[");
    if (isMatchop(matchop, "regex")) {
        r.append("regex(\"").appendQuotable(matchval).append("\" ");
        return reference(r, matchobj, matchattr).append(")]");
    }
    // isattr tests whether an attribute is there and so takes no value. Only this branch can run
    // with a null matchval, and only setObjectAttribute enables it.
    if (withIsattr && isMatchop(matchop, "isattr")) {
        r.append("isattr(");
        return reference(r, matchobj, matchattr).append(")]");
    }
    // General form: "streq", "volume", "volumename" and "V1" give match[streq(volume."volumename"
    // "V1")].
    r.append(matchop).append("(");
    reference(r, matchobj, matchattr).append(" \"").appendQuotable(matchval).append("\")]");
    return r;
}

// " match[match] part[obj."attr"]" for a match the caller wrote. The object
// name stands bare, but one that could end the statement is refused all the
// same.
Request& onCallersMatch(Request& r, const char* match, const char* part, const char* obj, const char* attr)
{
    r.append(" match[").append(match).append("] ").append(part).append("[").appendQuotable(obj);
    return r.append(".\"").appendQuotable(attr).append("\"]");
}

// Copies the first value of a successful answer; a value cut to the buffer
// or absent from the answer is still success. A length of 0 writes nothing,
// not even the terminator, and hands back the value's length.
int readFirstValue(ZULDHandle h, Request& r, char* buffer, std::size_t* buflen)
{
    const int status = r.sendAndWait(h);
    if (status != ZULD_OK)
        return status;
    // buflen goes in as the room in buffer and is handed on by pointer, so the parser can report a
    // length back through it. The parser's return code is not passed on.
    handleParser(h)->parseSingleStringResponse(buffer, buflen);
    return ZULD_OK;
}

} // namespace

// The object named in matchobj is both the one selected and the one reported on. buflen carries
// the buffer size in and a length out, so it must be set before the call. matchval is required for
// every operator here, because isattr gets no special form when reading.
int getObjectAttribute(ZULDHandle h, const char* matchop, const char* matchobj, const char* matchattr,
                       const char* matchval, const char* name, char* buffer, std::size_t* buflen)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (name == nullptr || buffer == nullptr || buflen == nullptr)
        return ZULD_INVALID_ARGUMENT;
    if (matchop == nullptr || matchobj == nullptr || matchattr == nullptr || matchval == nullptr)
        return ZULD_INVALID_ARGUMENT;
    Request r("show");
    matchClause(r, matchop, matchobj, matchattr, matchval, false).append(" report[");
    reference(r, matchobj, name).append("]").finish();
    return readFirstValue(h, r, buffer, buflen);
}

// Selects objects with matchClause and writes one attribute on them. For drive D1, attribute "X"
// and value "5" the statement ends in set[drive."X" "5"]. An empty value is passed on as "", but a
// null one is refused; removing an attribute is the job of unsetObjectAttribute.
int setObjectAttribute(ZULDHandle h, const char* matchop, const char* matchobj, const char* matchattr,
                       const char* matchval, const char* name, const char* value)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (name == nullptr || value == nullptr)
        return ZULD_INVALID_ARGUMENT;
    if (matchop == nullptr || matchobj == nullptr || matchattr == nullptr)
        return ZULD_INVALID_ARGUMENT;
    // The operator without a value is the one exception. This test must stay in step with the
    // isattr branch of matchClause, as the other branches append matchval.
    if (matchval == nullptr && !isMatchop(matchop, "isattr"))
        return ZULD_INVALID_ARGUMENT;
    Request r("attribute");
    matchClause(r, matchop, matchobj, matchattr, matchval, true).append(" set[");
    reference(r, matchobj, name).append(" \"").appendQuotable(value).append("\"]").finish();
    return r.sendAndWait(h);
}

// match is the inside of a match clause, without the surrounding match[ ], which onCallersMatch
// adds.
int unsetObjectAttribute(ZULDHandle h, const char* match, const char* obj, const char* attr)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (match == nullptr || obj == nullptr || attr == nullptr)
        return ZULD_INVALID_ARGUMENT;
    Request r("attribute");
    onCallersMatch(r, match, "unset", obj, attr).finish();
    return r.sendAndWait(h);
}

extern "C" int zuldGetSingleAttribute(ZULDHandle h, const char* match, const char* obj, const char* attr, char* buffer,
                                      size_t buflen)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (match == nullptr || obj == nullptr || attr == nullptr || buffer == nullptr)
        return ZULD_INVALID_ARGUMENT;
    Request r("show");
    onCallersMatch(r, match, "report", obj, attr).finish();
    // The length is the caller's by value: a cut value is not reported back.
    std::size_t length = buflen;
    // length is a local copy, so whatever the parser writes there is dropped on return.
    return readFirstValue(h, r, buffer, &length);
}

// A null pcl needs no check here: setObjectAttribute refuses a null match value for "streq". The
// other wrappers rely on the same checks.
extern "C" int zuldSetCartridgeAttribute(ZULDHandle h, const char* pcl, const char* attrName, const char* value)
{
    return setObjectAttribute(h, "streq", "Cartridge", "CartridgePCL", pcl, attrName, value);
}

extern "C" int zuldGetCartridgeAttribute(ZULDHandle h, const char* pcl, const char* attrName, char* buffer,
                                         size_t* buflen)
{
    return getObjectAttribute(h, "streq", "cartridge", "cartridgepcl", pcl, attrName, buffer, buflen);
}

extern "C" int zuldSetDriveAttribute(ZULDHandle h, const char* driveName, const char* attrName, const char* value)
{
    return setObjectAttribute(h, "streq", "drive", "drivename", driveName, attrName, value);
}

extern "C" int zuldGetDriveAttribute(ZULDHandle h, const char* driveName, const char* attrName, char* buffer,
                                     size_t* buflen)
{
    return getObjectAttribute(h, "streq", "drive", "drivename", driveName, attrName, buffer, buflen);
}

extern "C" int zuldSetLibraryAttribute(ZULDHandle h, const char* libName, const char* attrName, const char* value)
{
    return setObjectAttribute(h, "streq", "library", "libraryname", libName, attrName, value);
}

extern "C" int zuldGetLibraryAttribute(ZULDHandle h, const char* libName, const char* attrName, char* buffer,
                                       size_t* buflen)
{
    return getObjectAttribute(h, "streq", "library", "libraryname", libName, attrName, buffer, buflen);
}

extern "C" int zuldSetVolumeAttribute(ZULDHandle h, const char* volName, const char* attrName, const char* value)
{
    return setObjectAttribute(h, "streq", "volume", "volumename", volName, attrName, value);
}

extern "C" int zuldGetVolumeAttribute(ZULDHandle h, const char* volName, const char* attrName, char* buffer,
                                      size_t* buflen)
{
    return getObjectAttribute(h, "streq", "volume", "volumename", volName, attrName, buffer, buflen);
}
