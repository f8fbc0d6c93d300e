// The verb system with its one command the clients send, ReportStats: a
// library's statistics of one kind over a time window. The stand-in keeps
// no history; a fixture gives each library's figures as the attribute named
// after the kind (+MountStats="4|1|2|...") holding the report's values in
// their order, separated by "|". A library without figures of that kind
// answers with no data.

#include "CatalogueService.h"

#include <map>

namespace catalogue {

namespace {

const char* const kKinds[] = {"MountStats", "UnmountStats", "AuditStats", "EjectStats"};

std::vector<std::string> figures(const std::string& text)
{
    std::vector<std::string> values;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        values.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos)
            return values;
        start = bar + 1;
    }
}

} // namespace

CatalogueService::Final CatalogueService::system(const Request& r)
{
    if (r.quoted("command") != "ReportStats")
        throw RequestError("the only system command is ReportStats");
    std::map<std::string, std::string> params;
    for (const Clause& c : r.statement.clauses()) {
        if (c.name != "param")
            continue;
        std::vector<std::string> pair = Statement::quotedValues(c.content);
        if (pair.size() != 2)
            throw RequestError("a param is a name and a value");
        params[pair[0]] = pair[1];
    }
    for (const char* name : {"type", "library", "begin", "end"})
        if (params.count(name) == 0)
            throw RequestError(std::string("ReportStats needs the param ") + name);
    const std::string& kind = params["type"];
    bool known = false;
    for (const char* k : kKinds)
        known = known || kind == k;
    if (!known)
        throw RequestError("no statistics of the type " + kind);
    const Object* library = cat_.find(Library, "LibraryName", params["library"]);
    if (library == nullptr)
        throw Refused(Message::NothingFound, "Library " + params["library"]);

    const std::optional<std::string> stored = cat_.value(*library, kind);
    if (!stored || stored->empty())
        return successResponse(r.taskId, "");
    return successResponse(r.taskId, textClause(figures(*stored)));
}

} // namespace catalogue
