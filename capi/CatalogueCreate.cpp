/*
 * Creates cartridge groups, drive groups, applications, their instances and the links between
 * groups and applications. Each function checks its arguments, names the type in a create
 * statement, adds one set clause per attribute and waits for the server's status. Optional
 * attributes are left out of the statement instead of being sent with a default, whereas a
 * priority is always sent after being brought into range.
 */
#include "Request.h"
#include "zuldCatalogue.h"

namespace {

// A priority out of range is not refused: the group gets the lowest one.
constexpr int LOWEST_PRIORITY = 1000;

// Valid from 1 to 1000. Both 0 and 1001 become 1000, so a caller may pass 0 for no preference.
int cartridgeGroupPriority(int priority)
{
    return priority <= 0 || priority > LOWEST_PRIORITY ? LOWEST_PRIORITY : priority;
}

// Differs from cartridge groups at zero: 0 is a valid priority here and is sent as 0, while -1 and
// 1001 become 1000.
int driveGroupPriority(int priority)
{
    return priority < 0 || priority > LOWEST_PRIORITY ? LOWEST_PRIORITY : priority;
}

// set["name" "value"]
Request& set(Request& r, const char* name, const char* value)
{
    return r.append(" set[\"").append(name).append("\" \"").appendQuotable(value).append("\"]");
}

// The number is written in quotes like a text value: 1000 gives set["DriveGroupPriority" "1000"].
Request& set(Request& r, const char* name, int value)
{
    return r.append(" set[\"").append(name).append("\" \"").append(long{value}).append("\"]");
}

// Shared by both link creators. Group "g" and application "a" give the type followed by
// set["DriveGroupName" "g"] set["ApplicationName" "a"]; groupAttr is what tells the two kinds of
// group apart.
int createLink(ZULDHandle h, const char* type, const char* groupAttr, const char* group, const char* appName,
               bool newline)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (group == nullptr || appName == nullptr)
        return ZULD_INVALID_PARAMETER;
    Request r("create");
    r.append(" type[").append(type).append("]");
    set(r, groupAttr, group);
    set(r, "ApplicationName", appName);
    return r.finish(newline).sendAndWait(h);
}

} // namespace

extern "C" int zuldCreateCartridgeGroup(ZULDHandle h, const char* name, int scratch, int priority)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (name == nullptr)
        return ZULD_INVALID_ARGUMENT;
    Request r("create");
    r.append(" type[CartridgeGroup]");
    set(r, "CartridgeGroupName", name);
    // Sent only for a scratch pool; with scratch at 0 the statement does not mention the
    // attribute.
    if (scratch != 0)
        set(r, "IsScratchPool", "true");
    set(r, "CartridgeGroupPriority", cartridgeGroupPriority(priority));
    return r.finish().sendAndWait(h);
}

extern "C" int zuldCreateDriveGroup(ZULDHandle h, const char* name, int priority)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (name == nullptr)
        return ZULD_INVALID_ARGUMENT;
    Request r("create");
    r.append(" type[DriveGroup]");
    set(r, "DriveGroupName", name);
    set(r, "DriveGroupPriority", driveGroupPriority(priority));
    return r.finish().sendAndWait(h);
}

extern "C" int zuldCreateApplication(ZULDHandle h, const char* appName)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (appName == nullptr)
        return ZULD_INVALID_PARAMETER;
    Request r("create");
    r.append(" type[Application]");
    set(r, "ApplicationName", appName);
    return r.finish().sendAndWait(h);
}

extern "C" int zuldCreateAi(ZULDHandle h, const char* appName, const char* aiName, int admin)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (appName == nullptr || aiName == nullptr)
        return ZULD_INVALID_PARAMETER;
    Request r("create");
    r.append(" type[Ai]");
    set(r, "AIName", aiName);
    // Any value other than ZULD_PRIVILEGE_ADMIN is accepted and simply leaves the privilege clause
    // out.
    if (admin == ZULD_PRIVILEGE_ADMIN)
        set(r, "Privilege", "Administrator");
    set(r, "ApplicationName", appName);
    return r.finish().sendAndWait(h);
}

extern "C" int zuldCreateDGA(ZULDHandle h, const char* dgName, const char* appName)
{
    return createLink(h, "DriveGroupApplication", "DriveGroupName", dgName, appName, true);
}

extern "C" int zuldCreateCGA(ZULDHandle h, const char* cgName, const char* appName)
{
    // The one creator without a line feed; the server reads a statement up to
    // its ';', so nothing waits for the missing byte.
    return createLink(h, "CartridgeGroupApplication", "CartridgeGroupName", cgName, appName, false);
}
