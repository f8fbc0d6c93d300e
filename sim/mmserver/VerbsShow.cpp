// The verbs that read the catalogue: show, showex and the audit cpscan.

#include "CatalogueQuery.h"
#include "CatalogueService.h"

#include <algorithm>

namespace catalogue {

namespace {

// A missing clause gives the empty string, which report() treats as plain values without names.
// The two modes are compared exactly, so other capitals are refused.
std::string reportMode(const Clause* clause)
{
    if (clause == nullptr)
        return "";
    std::vector<Expr> terms = parseTerms(clause->content);
    if (terms.size() != 1 || terms[0].kind != Expr::Kind::Word ||
        (terms[0].text != "number" && terms[0].text != "namevalue"))
        throw RequestError("reportmode is number or namevalue");
    return terms[0].text;
}

} // namespace

// The type of the first report item drives the query, and each type enters the projection once,
// however many of its attributes are asked for.
CatalogueService::Final CatalogueService::report(const Request& r, bool refresh)
{
    std::vector<ReportItem> report = parseReport(r.required("report"));
    std::string mode = reportMode(r.clause("reportmode"));
    Query q;
    q.driver = report.front().type;
    for (const ReportItem& item : report)
        if (std::find(q.projection.begin(), q.projection.end(), item.type) == q.projection.end())
            q.projection.push_back(item.type);
    std::optional<Expr> match;
    r.readSelection(q, match);
    std::vector<Row> rows = select(cat_, q);

    // Counting returns before the refresh below, so a request in number mode changes no drive.
    if (mode == "number")
        return successResponse(r.taskId, textClause({std::to_string(rows.size())}));
    // The times are stamped before the clauses are built, so the answer already shows the new
    // values. A row may have no drive, hence the null test.
    if (refresh && std::find(q.projection.begin(), q.projection.end(), Drive) != q.projection.end())
        for (const Row& row : rows)
            if (row[Drive] != nullptr) {
                Object& drive = cat_.edit(*row[Drive]);
                cat_.set(drive, "ElementInfoTime", cat_.timestamp());
                cat_.set(drive, "SenseDataTime", cat_.timestamp());
            }
    std::vector<std::string> clauses;
    for (const Row& row : rows)
        clauses.push_back(catalogue::reportClause(cat_, report, row, mode == "namevalue"));
    return successResponse(r.taskId, joinClauses(clauses));
}

// An audit here amounts to a new ElementDataTime on each library that matches; slots and
// cartridges are not touched.
CatalogueService::Final CatalogueService::audit(const Request& r)
{
    Expr match = parseMatch(r.required("match"));
    Query q;
    q.driver = Library;
    // The query holds only a pointer, so the parsed match must live until select() has run.
    q.match = &match;
    std::vector<Row> rows = select(cat_, q);
    if (rows.empty())
        throw Refused(Message::NothingFound, "no library to audit");
    for (const Row& row : rows)
        cat_.set(cat_.edit(*row[Library]), "ElementDataTime", cat_.timestamp());
    return successResponse(r.taskId, "");
}

} // namespace catalogue
