/*
 * Answers a query by joining catalogue objects into rows, which it then filters, orders and cuts,
 * and formats a row as an answer clause. select starts with a row per driver object; plan works
 * out through which links the other needed kinds are reached, and a StepIndex finds the partners
 * for each row. An object without a partner keeps its row, with null in that place, so later code
 * must expect null. Rows point into the catalogue and are good only while its objects live.
 */
#include "CatalogueQuery.h"

#include "CatalogueAnswers.h"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>

namespace catalogue {

namespace {

// Joins objects of `type` whose ownAttr has the same value as parentAttr of the row's parent
// object. Without a parent both names stay null and must not be read.
struct Step {
    int type;
    int parent = -1; // -1: no path from the driver; every object of the kind
    const char* parentAttr = nullptr;
    const char* ownAttr = nullptr;
};

// A library relates to nearly everything; a path through it says little
// about how two objects belong together, so it is taken only when no
// closer relation exists.
int linkCost(const LinkSpec& link)
{
    // A path that passes through a library uses two such links and costs 6, so even five other
    // links in a row are preferred.
    return link.from == Library || link.to == Library ? 3 : 1;
}

// Shortest paths from the driver (Dijkstra over at most TypeCount kinds);
// the steps that reach every needed kind, parents before children.
std::vector<Step> plan(int driver, const std::vector<int>& needed)
{
    constexpr int unreached = std::numeric_limits<int>::max();
    std::vector<int> dist(TypeCount, unreached);
    std::vector<const LinkSpec*> via(TypeCount, nullptr);
    std::vector<bool> done(TypeCount, false);
    dist[static_cast<std::size_t>(driver)] = 0;
    for (;;) {
        int u = -1;
        // Picks the nearest kind not yet done; among equals the lowest type number wins, which
        // keeps the plan the same from run to run.
        for (int t = 0; t < TypeCount; ++t)
            if (!done[static_cast<std::size_t>(t)] && dist[static_cast<std::size_t>(t)] != unreached &&
                (u < 0 || dist[static_cast<std::size_t>(t)] < dist[static_cast<std::size_t>(u)]))
                u = t;
        if (u < 0)
            break;
        done[static_cast<std::size_t>(u)] = true;
        for (const LinkSpec& link : links()) {
            // Links are followed in both directions, whichever side holds the referring attribute.
            int v = link.from == u ? link.to : (link.to == u ? link.from : -1);
            if (v < 0)
                continue;
            int d = dist[static_cast<std::size_t>(u)] + linkCost(link);
            // Strictly less, so of two equally long paths the one found first stays.
            if (d < dist[static_cast<std::size_t>(v)]) {
                dist[static_cast<std::size_t>(v)] = d;
                via[static_cast<std::size_t>(v)] = &link;
            }
        }
    }

    std::vector<bool> wanted(TypeCount, false);
    // Walks back from each needed kind to the driver and marks the kinds in between, because they
    // must be joined even if the query does not mention them. A kind already marked ends the walk,
    // as its own path is marked. A kind without a path is marked alone and gets a step without a
    // parent.
    for (int t : needed)
        for (int at = t; at != driver && !wanted[static_cast<std::size_t>(at)];) {
            wanted[static_cast<std::size_t>(at)] = true;
            const LinkSpec* link = via[static_cast<std::size_t>(at)];
            if (link == nullptr)
                break;
            at = link->from == at ? link->to : link->from;
        }

    std::vector<int> byDistance;
    for (int t = 0; t < TypeCount; ++t)
        if (wanted[static_cast<std::size_t>(t)] && t != driver)
            byDistance.push_back(t);
    // A link costs at least 1, so a parent is always nearer than its child and comes first.
    // Unreached kinds have the largest distance and go last.
    std::stable_sort(byDistance.begin(), byDistance.end(), [&](int a, int b) {
        return dist[static_cast<std::size_t>(a)] < dist[static_cast<std::size_t>(b)];
    });
    std::vector<Step> steps;
    for (int t : byDistance) {
        Step s{t};
        if (const LinkSpec* link = via[static_cast<std::size_t>(t)]) {
            // The link may point either way, so the attribute names are swapped to fit the side on
            // which this kind stands.
            bool fromSide = link->from == t;
            s.parent = fromSide ? link->to : link->from;
            s.parentAttr = fromSide ? link->toAttr : link->fromAttr;
            s.ownAttr = fromSide ? link->fromAttr : link->toAttr;
        }
        steps.push_back(s);
    }
    return steps;
}

// The objects of one step's kind that each row may bind, found by the
// value that relates them to the row's parent object: one pass over the
// kind per request, not one per row. Each list keeps catalogue order.
class StepIndex {
public:
    // Keeps references to both arguments, so they must outlive the index.
    StepIndex(const Catalogue& cat, const Step& step) : cat_(cat), step_(step)
    {
        for (const auto& o : cat.objects(step.type)) {
            if (step.parent < 0) {
                all_.push_back(o.get());
                continue;
            }
            std::string key = cat.text(*o, step.ownAttr);
            // Objects with an empty value are left out. Otherwise a parent whose attribute is
            // empty would be joined to all of them.
            if (!key.empty())
                byKey_[std::move(key)].push_back(o.get());
        }
    }

    const std::vector<const Object*>& related(const Row& row) const
    {
        if (step_.parent < 0)
            return all_;
        const Object* parent = row[step_.parent];
        // A null parent has no related objects, so a gap in a row carries on to the kinds behind
        // it.
        if (parent == nullptr)
            return none_;
        auto it = byKey_.find(cat_.text(*parent, step_.parentAttr));
        return it == byKey_.end() ? none_ : it->second;
    }

private:
    const Catalogue& cat_;
    const Step& step_;
    std::vector<const Object*> all_;
    std::unordered_map<std::string, std::vector<const Object*>> byKey_;
    // Gives related() an empty list to refer to. The references it returns last as long as the
    // index.
    const std::vector<const Object*> none_;
};

// Orders the rows as a stable sort by the order keys would. With a range,
// only the rows up to its end are put in order (and kept): a request for
// the n-th drive does not sort every drive. Each row's key values are read
// once, not at every comparison.
void orderRows(const Catalogue& cat, const Query& query, std::vector<Row>& rows)
{
    std::vector<std::vector<std::string>> values(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (const OrderKey& key : query.order)
            values[i].push_back(operandValue(cat, key.ref, rows[i]).value_or(std::string()));
    auto keyOrder = [&](std::size_t a, std::size_t b) {
        // The first key that differs decides; later keys are looked at only on a tie.
        for (std::size_t k = 0; k < query.order.size(); ++k) {
            int c = compareKeyValues(query.order[k], values[a][k], values[b][k]);
            if (c != 0)
                return c;
        }
        return 0;
    };
    // Row numbers are sorted instead of rows, so values[i] and rows[i] keep belonging together
    // while the order changes.
    std::vector<std::size_t> places(rows.size());
    for (std::size_t i = 0; i < places.size(); ++i)
        places[i] = i;
    // -1 stands for no range, and a negative end counts as 0, which keeps no row. With 1000 rows
    // and range 3 to 5, five rows are put in order and the rest dropped; select removes the first
    // two afterwards.
    const long long wanted = query.range ? std::max(query.range->last, 0LL) : -1;
    if (wanted >= 0 && static_cast<unsigned long long>(wanted) < places.size()) {
        // Ties go by catalogue order, which is what keeps a sort stable.
        auto middle = places.begin() + static_cast<std::ptrdiff_t>(wanted);
        std::partial_sort(places.begin(), middle, places.end(), [&](std::size_t a, std::size_t b) {
            int c = keyOrder(a, b);
            return c != 0 ? c < 0 : a < b;
        });
        places.erase(middle, places.end());
    } else {
        std::stable_sort(places.begin(), places.end(),
                         [&](std::size_t a, std::size_t b) { return keyOrder(a, b) < 0; });
    }
    std::vector<Row> ordered;
    ordered.reserve(places.size());
    for (std::size_t i : places)
        ordered.push_back(rows[i]);
    rows = std::move(ordered);
}

} // namespace

std::vector<Row> select(const Catalogue& cat, const Query& query)
{
    std::vector<int> projection = query.projection.empty() ? std::vector<int>{query.driver} : query.projection;
    // Kinds used by the condition and the order keys must be bound as well, or they would be null
    // in the rows when these are evaluated.
    std::vector<int> needed = projection;
    needed.insert(needed.end(), query.alsoBind.begin(), query.alsoBind.end());
    if (query.match != nullptr)
        collectTypes(*query.match, needed);
    for (const OrderKey& key : query.order)
        collectTypes(key.ref, needed);

    std::vector<Row> rows;
    for (const auto& o : cat.objects(query.driver)) {
        // Compared by identity: the query is held to this one driver object.
        if (query.only != nullptr && o.get() != query.only)
            continue;
        Row r;
        r[query.driver] = o.get();
        rows.push_back(r);
    }
    // The steps must run in the order given, since each looks up its parent in the rows that
    // earlier steps have filled.
    for (const Step& step : plan(query.driver, needed)) {
        const StepIndex index(cat, step);
        std::vector<Row> grown;
        auto grow = [&](const Row& r, const Object* o) {
            // The limit applies to each step's rows before the condition is tested, so a query can
            // fail here even if few rows would match in the end.
            if (grown.size() >= maxRows)
                throw RequestError("request joins more than " + std::to_string(maxRows) + " combinations");
            Row g = r;
            g[step.type] = o;
            grown.push_back(g);
        };
        for (const Row& r : rows) {
            const std::vector<const Object*>& objects = index.related(r);
            // A row with three related objects grows into three, and one with none stays a single
            // row holding null.
            if (objects.empty())
                grow(r, nullptr);
            for (const Object* o : objects)
                grow(r, o);
        }
        rows = std::move(grown);
    }

    std::vector<Row> selected;
    std::set<std::vector<const Object*>> seen;
    for (const Row& r : rows) {
        if (query.match != nullptr && !matches(cat, *query.match, r))
            continue;
        std::vector<const Object*> tuple;
        for (int t : projection)
            tuple.push_back(r[t]);
        // Rows that agree in all projected kinds are one result. If only the drive is projected
        // and it was joined with four objects, the first matching row is kept, and its values of
        // the other kinds are those used for ordering.
        if (seen.insert(std::move(tuple)).second)
            selected.push_back(r);
    }
    if (!query.order.empty())
        orderRows(cat, query, selected);
    if (query.range) {
        std::vector<Row> cut;
        for (std::size_t i = 0; i < selected.size(); ++i) {
            long long number = static_cast<long long>(i) + 1;
            // Numbers start at 1 and both ends are included: 2 to 3 of five rows keeps indexes 1
            // and 2. This must follow the ordering.
            if (number >= query.range->first && number <= query.range->last)
                cut.push_back(selected[i]);
        }
        selected = std::move(cut);
    }
    return selected;
}

std::string reportClause(const Catalogue& cat, const std::vector<ReportItem>& report, const Row& row,
                         bool namesWithValues)
{
    std::vector<std::string> values;
    bool wholeObjects = false;
    for (const ReportItem& item : report) {
        const Object* o = row[item.type];
        if (item.attribute.empty()) {
            wholeObjects = true;
            // A missing whole object adds nothing, whereas a missing single attribute adds an
            // empty string below, so that the values after it keep their positions.
            if (o == nullptr)
                continue;
            for (auto& [name, value] : cat.allValues(*o)) {
                if (namesWithValues)
                    values.push_back(name);
                values.push_back(value);
            }
            continue;
        }
        if (namesWithValues)
            values.push_back(item.attribute);
        values.push_back(o != nullptr ? cat.text(*o, item.attribute) : std::string());
    }
    // One whole object in the report is enough to put all the values into attrlist, even when no
    // names are sent.
    return wholeObjects || namesWithValues ? attrlistClause(values) : textClause(values);
}

} // namespace catalogue
