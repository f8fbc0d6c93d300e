#include "CatalogueQuery.h"

#include "CatalogueAnswers.h"

#include <algorithm>
#include <limits>
#include <set>

namespace catalogue {

namespace {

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
        for (int t = 0; t < TypeCount; ++t)
            if (!done[static_cast<std::size_t>(t)] && dist[static_cast<std::size_t>(t)] != unreached &&
                (u < 0 || dist[static_cast<std::size_t>(t)] < dist[static_cast<std::size_t>(u)]))
                u = t;
        if (u < 0)
            break;
        done[static_cast<std::size_t>(u)] = true;
        for (const LinkSpec& link : links()) {
            int v = link.from == u ? link.to : (link.to == u ? link.from : -1);
            if (v < 0)
                continue;
            int d = dist[static_cast<std::size_t>(u)] + linkCost(link);
            if (d < dist[static_cast<std::size_t>(v)]) {
                dist[static_cast<std::size_t>(v)] = d;
                via[static_cast<std::size_t>(v)] = &link;
            }
        }
    }

    std::vector<bool> wanted(TypeCount, false);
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
    std::stable_sort(byDistance.begin(), byDistance.end(), [&](int a, int b) {
        return dist[static_cast<std::size_t>(a)] < dist[static_cast<std::size_t>(b)];
    });
    std::vector<Step> steps;
    for (int t : byDistance) {
        Step s{t};
        if (const LinkSpec* link = via[static_cast<std::size_t>(t)]) {
            bool fromSide = link->from == t;
            s.parent = fromSide ? link->to : link->from;
            s.parentAttr = fromSide ? link->toAttr : link->fromAttr;
            s.ownAttr = fromSide ? link->fromAttr : link->toAttr;
        }
        steps.push_back(s);
    }
    return steps;
}

std::vector<const Object*> related(const Catalogue& cat, const Step& step, const Row& row)
{
    std::vector<const Object*> out;
    if (step.parent < 0) {
        for (const auto& o : cat.objects(step.type))
            out.push_back(o.get());
        return out;
    }
    const Object* parent = row[step.parent];
    if (parent == nullptr)
        return out;
    std::string key = cat.text(*parent, step.parentAttr);
    if (key.empty())
        return out;
    for (const auto& o : cat.objects(step.type))
        if (cat.text(*o, step.ownAttr) == key)
            out.push_back(o.get());
    return out;
}

} // namespace

std::vector<Row> select(const Catalogue& cat, const Query& query)
{
    std::vector<int> projection = query.projection.empty() ? std::vector<int>{query.driver} : query.projection;
    std::vector<int> needed = projection;
    needed.insert(needed.end(), query.alsoBind.begin(), query.alsoBind.end());
    if (query.match != nullptr)
        collectTypes(*query.match, needed);
    for (const OrderKey& key : query.order)
        collectTypes(key.ref, needed);

    std::vector<Row> rows;
    for (const auto& o : cat.objects(query.driver)) {
        if (query.only != nullptr && o.get() != query.only)
            continue;
        Row r;
        r[query.driver] = o.get();
        rows.push_back(r);
    }
    for (const Step& step : plan(query.driver, needed)) {
        std::vector<Row> grown;
        for (const Row& r : rows) {
            std::vector<const Object*> objects = related(cat, step, r);
            if (objects.empty())
                objects.push_back(nullptr);
            for (const Object* o : objects) {
                if (grown.size() >= maxRows)
                    throw RequestError("request joins more than " + std::to_string(maxRows) + " combinations");
                Row g = r;
                g[step.type] = o;
                grown.push_back(g);
            }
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
        if (seen.insert(std::move(tuple)).second)
            selected.push_back(r);
    }
    if (!query.order.empty())
        std::stable_sort(selected.begin(), selected.end(),
                         [&](const Row& a, const Row& b) { return compareRows(cat, query.order, a, b) < 0; });
    if (query.range) {
        std::vector<Row> cut;
        for (std::size_t i = 0; i < selected.size(); ++i) {
            long long number = static_cast<long long>(i) + 1;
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
    return wholeObjects || namesWithValues ? attrlistClause(values) : textClause(values);
}

} // namespace catalogue
