/*
 * Builds the delete requests for catalogue objects and returns the status that sending and waiting
 * gives. Null arguments are refused before a Request exists, so nothing goes out for them. Names
 * pass through appendQuotable because each one stands between double quotes inside a match
 * expression.
 */
#include "Request.h"
#include "zuldCatalogue.h"

namespace {

// A link of a group to an application has no name of its own: both ends
// select it.
int deleteLink(ZULDHandle h, const char* type, const char* groupAttr, const char* group, const char* appName)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (group == nullptr || appName == nullptr)
        return ZULD_INVALID_PARAMETER;
    Request r("delete");
    // type is both the object to delete and the prefix of each reference: for "dg1" and "app1",
    // zuldDeleteDGA compares DriveGroupApplication."ApplicationName" with "app1" and
    // DriveGroupApplication."DriveGroupName" with "dg1".
    r.append(" type[").append(type).append("] match[and(streq(").append(type);
    r.append(".\"ApplicationName\" \"").appendQuotable(appName).append("\") streq(").append(type);
    r.append(".\"").append(groupAttr).append("\" \"").appendQuotable(group).append("\"))]");
    return r.finish().sendAndWait(h);
}

} // namespace

extern "C" int zuldDeleteApplication(ZULDHandle h, const char* appName)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (appName == nullptr)
        return ZULD_INVALID_PARAMETER;
    Request r("delete");
    r.append(" type[Application] match[or(streq(Application.\"ApplicationName\" \"")
        .appendQuotable(appName)
        .append("\"))]");
    return r.finish().sendAndWait(h);
}

// For aiName "scan" the pattern is ^scan(:[0-9].*)?$, which takes "scan" and "scan:2a" but not
// "scanner". The application is compared as well, so equal names under other applications stay.
extern "C" int zuldDeleteAi(ZULDHandle h, const char* appName, const char* aiName)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (appName == nullptr || aiName == nullptr)
        return ZULD_INVALID_PARAMETER;
    Request r("delete");
    // The numbered instances "name:1", "name:2a" ... go with the instance.
    r.append(" type[Ai] match[and(or(regex(\"^")
        .appendQuotable(aiName)
        .append("(:[0-9].*)?$\" AI.\"AIName\" )) streq(AI.\"ApplicationName\" \"")
        .appendQuotable(appName)
        .append("\"))]");
    return r.finish().sendAndWait(h);
}

extern "C" int zuldDeleteDGA(ZULDHandle h, const char* dgName, const char* appName)
{
    return deleteLink(h, "DriveGroupApplication", "DriveGroupName", dgName, appName);
}

extern "C" int zuldDeleteCGA(ZULDHandle h, const char* cgName, const char* appName)
{
    return deleteLink(h, "CartridgeGroupApplication", "CartridgeGroupName", cgName, appName);
}
