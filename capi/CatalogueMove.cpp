#include <cstring>
#include <string>

#include "CatalogueInternal.h"
#include "Request.h"
#include "ResponseParser.h"
#include "Utils.h"

namespace {

// The details of an error answer to the move go to the caller; a move that
// failed for any other reason (not sent, connection lost, cancelled)
// leaves f alone. The task id is compared because the last statement read
// may be another task's when reading failed.
int moveAndReport(ZULDHandle h, Request& r, zuldFailure* f)
{
    const int status = r.sendAndWait(h);
    if (status == ZULD_OK || f == nullptr)
        return status;
    const ResponseParser* parser = handleParser(h);
    if (parser->getType() == responsetype::TYPE_ERROR && parser->hasTaskClause() && parser->getTaskId() == r.taskId())
        parser->parseErrorResponse(f);
    return status;
}

// A slot name such as "LIB1-BAY2-17" is sent as the part after its last dash.
const char* slotPart(const char* slot)
{
    const char* dash = std::strrchr(slot, '-');
    return dash == nullptr ? slot : dash + 1;
}

} // namespace

extern "C" int zuldMoveToSlotGroup(ZULDHandle h, const char* cartPCL, const char* group, zuldFailure* f)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (cartPCL == nullptr || group == nullptr)
        return ZULD_INVALID_ARGUMENT;
    // Both go between double quotes, the PCL already in the lookup: refuse
    // them before the lookup is sent.
    if (!Utils::isQuotable(cartPCL) || !Utils::isQuotable(group))
        return ZULD_INVALID_PARAMETER;
    zuldCartridge found[2];
    long n = 2;
    const int lookup = zuldGetCartridges(h, 0, &n, found, cartridgePrefixMatch(cartPCL).c_str(), nullptr);
    // n keeps its room count when the lookup failed: only a parsed answer
    // tells whether the prefix is unique.
    if (lookup != ZULD_OK)
        return lookup;
    if (n > 1)
        return ZULD_NOT_UNIQUE;
    // The PCL sent is the one the server named, checked like a caller's.
    Request r("move");
    r.append(" cart [\"").appendQuotable(found[0].pcl).append("\" \"7140\" \"Side 1\"]");
    r.clause("toslotgroup", group);
    return moveAndReport(h, r.finish(false), f);
}

extern "C" int zuldMove(ZULDHandle h, const char* libName, const char* from, const char* to, zuldFailure* f)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (libName == nullptr || from == nullptr || to == nullptr)
        return ZULD_INVALID_ARGUMENT;
    Request r("move");
    r.append(" library[\"").appendQuotable(libName);
    r.append("\" \"").appendQuotable(slotPart(from));
    r.append("\" \"").appendQuotable(slotPart(to)).append("\"]");
    return moveAndReport(h, r.finish(false), f);
}
