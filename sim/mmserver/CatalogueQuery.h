// Selecting objects for a request: every object of one kind (the driver)
// with the related objects of each other kind the request names, joined
// along the schema's links, filtered by the match, de-duplicated, ordered
// and cut to the requested range.
#pragma once

#include "Catalogue.h"
#include "MatchEvaluator.h"
#include "MatchExpression.h"

#include <optional>
#include <vector>

namespace catalogue {

struct Query {
    int driver = -1;
    const Object* only = nullptr; // one object of the driver's kind
    const Expr* match = nullptr;  // nullptr: every row
    std::vector<OrderKey> order;
    std::optional<Range> range;
    // The kinds whose distinct objects make one result: the driver when
    // empty. Further kinds to bind for the caller go in `alsoBind`.
    std::vector<int> projection;
    std::vector<int> alsoBind;
};

// A request whose join grows past this many rows is refused.
constexpr std::size_t maxRows = 100000;

// For each distinct combination of projected objects, the first row in
// which the match holds.
std::vector<Row> select(const Catalogue& cat, const Query& query);

// The data clause of one row: text["v" ...], or attrlist[...] when the
// report asks for whole objects or for names with the values.
std::string reportClause(const Catalogue& cat, const std::vector<ReportItem>& report, const Row& row,
                         bool namesWithValues);

} // namespace catalogue
