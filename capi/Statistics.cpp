// Library statistics over a time window, one system report per kind.
#include <sys/time.h>

#include <cstdio>
#include <string>

#include "Request.h"
#include "ResponseParser.h"
#include "StatusInternal.h"
#include "Utils.h"
#include "zuldCatalogue.h"

namespace {

// Ties the record type to the parser method that fills it, so that one reportStats body serves the
// four kinds and a mismatched pair does not compile.
template <typename Record>
using ParseStats = int (ResponseParser::*)(Record*) const;

template <typename Record>
int reportStats(ZULDHandle h, const char* kind, const char* libName, const char* beginTime, const char* endTime,
                Record* stats, ParseStats<Record> parse)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (stats == nullptr || libName == nullptr || beginTime == nullptr || endTime == nullptr)
        return ZULD_INVALID_PARAMETER;
    Request r("system");
    // kind comes from the wrappers below as a literal and is appended as it stands; the caller's
    // texts go through appendQuotable.
    r.append(" command[\"ReportStats\"] param[\"type\" \"").append(kind);
    r.append("\"] param[\"library\" \"").appendQuotable(libName);
    r.append("\"] param[\"begin\" \"").appendQuotable(beginTime);
    r.append("\"] param[\"end\" \"").appendQuotable(endTime).append("\"]").finish();
    const int status = r.sendAndWait(h);
    if (status != ZULD_OK)
        return status;
    // The answer stays in the handle's parser, so it is read before another request uses the
    // handle. A result other than one record becomes ZULD_NOT_FOUND.
    return (handleParser(h)->*parse)(stats) == 1 ? ZULD_OK : ZULD_NOT_FOUND;
}

// Room for a caller's window text: at most 47 characters are sent.
constexpr std::size_t kWindowRoom = 48;

} // namespace

extern "C" int zuldGetLibStatsMount(ZULDHandle h, const char* libName, const char* beginTime, const char* endTime,
                                    zuldStatsMount* stats)
{
    return reportStats(h, "MountStats", libName, beginTime, endTime, stats, &ResponseParser::parseMountStatsResponse);
}

extern "C" int zuldGetLibStatsUnmount(ZULDHandle h, const char* libName, const char* beginTime, const char* endTime,
                                      zuldStatsUnmount* stats)
{
    return reportStats(h, "UnmountStats", libName, beginTime, endTime, stats,
                       &ResponseParser::parseUnmountStatsResponse);
}

extern "C" int zuldGetLibStatsAudit(ZULDHandle h, const char* libName, const char* beginTime, const char* endTime,
                                    zuldStatsAudit* stats)
{
    return reportStats(h, "AuditStats", libName, beginTime, endTime, stats, &ResponseParser::parseAuditStatsResponse);
}

extern "C" int zuldGetLibStatsEjectK48(ZULDHandle h, const char* libName, const char* beginTime, const char* endTime,
                                       zuldStatsEjectK48* stats)
{
    return reportStats(h, "EjectStats", libName, beginTime, endTime, stats, &ResponseParser::parseEjectStatsResponse);
}

// Gathers the four reports for one library and one window into *ls. The first failing step ends
// the call, and the records filled before it stay in *ls while its name and time texts are still
// empty.
extern "C" int zuldGetLibStatsK48(ZULDHandle h, const char* libName, zuldLibStats* ls, const char* beginTime,
                                  const char* endTime)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (ls == nullptr || libName == nullptr)
        return ZULD_INVALID_ARGUMENT;
    // The name is joined into the match text below without appendQuotable, so it has to be checked
    // first.
    if (!Utils::isQuotable(libName))
        return ZULD_INVALID_PARAMETER;
    const std::string match = std::string("streq(Library.\"LibraryName\" \"") + libName + "\")";
    long n = 0;
    const int known = zuldGetNumLibraries(h, &n, match.c_str());
    if (known != ZULD_OK)
        return known;

    char begin[kWindowRoom];
    char end[kWindowRoom];
    // The window is taken from the caller only as a pair. With beginTime given and endTime null,
    // both ends are generated and the given one is ignored.
    if (beginTime == nullptr || endTime == nullptr) {
        const int made = createK48ReportingTimestamps(begin, end);
        if (made != ZULD_OK)
            return made;
    } else {
        // Longer texts are cut: of 60 characters the first 47 are kept.
        copyText(begin, sizeof begin, beginTime);
        copyText(end, sizeof end, endTime);
    }

    *ls = zuldLibStats{};
    // All four reports use the same begin and end buffers, so they describe the same window.
    int status = zuldGetLibStatsMount(h, libName, begin, end, &ls->statsMount);
    if (status == ZULD_OK)
        status = zuldGetLibStatsUnmount(h, libName, begin, end, &ls->statsUnmount);
    if (status == ZULD_OK)
        status = zuldGetLibStatsAudit(h, libName, begin, end, &ls->statsAudit);
    if (status == ZULD_OK)
        status = zuldGetLibStatsEjectK48(h, libName, begin, end, &ls->statsEject);
    if (status != ZULD_OK)
        return status;

    timeval now{};
    gettimeofday(&now, nullptr);
    // The collection time is taken after the last report has arrived, and is in UTC.
    const std::string collected = statisticsTimestamp(now.tv_sec, now.tv_usec);
    copyText(ls->library, sizeof ls->library, libName);
    // These come from the local buffers, so the record shows the window that was really sent,
    // whether generated or cut.
    copyText(ls->beginTime, sizeof ls->beginTime, begin);
    copyText(ls->endTime, sizeof ls->endTime, end);
    copyText(ls->collectionTime, sizeof ls->collectionTime, collected.c_str());
    return ZULD_OK;
}
