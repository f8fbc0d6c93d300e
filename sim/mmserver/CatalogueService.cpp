/*
 * Answers catalogue statements and plays out the tasks they start over time. handle picks a
 * handler by verb, first brings pending tasks up to date, and collects messages with their due
 * times in a Reply, which answers() turns into sends and delays. No timer runs here: task states
 * move on only when advance is called.
 */
#include "CatalogueService.h"

#include "CatalogueQuery.h"

#include <algorithm>

namespace catalogue {

// Turns due times into a sequence of waits and sends. Items due at 0 and 1500 ms, with now at 0,
// give a send, a delay of 1500 ms and a send.
std::vector<Answer> CatalogueService::Reply::answers(SteadyTime now) const
{
    std::vector<Item> items = items_;
    // Stable, so messages due at the same moment keep the order they were added in; the accepted
    // response must stay ahead of the final one.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.when < b.when; });
    std::vector<Answer> out;
    SteadyTime at = now;
    for (const Item& item : items) {
        if (item.when > at) {
            // Rounded up, since rounding down would send before the due time: 2.5 ms becomes 3 ms.
            out.push_back(Answer::delay(std::chrono::ceil<std::chrono::milliseconds>(item.when - at)));
            at = item.when;
        }
        out.push_back(Answer::send(item.text, item.connection));
    }
    return out;
}

// The exception ends the handler, and handle turns it into a BadRequest error response.
const std::string& CatalogueService::Request::required(std::string_view name) const
{
    const Clause* c = clause(name);
    if (c == nullptr)
        throw RequestError("no " + std::string(name) + " clause");
    return c->content;
}

std::optional<std::string> CatalogueService::Request::quoted(std::string_view name) const
{
    const Clause* c = clause(name);
    if (c == nullptr)
        return std::nullopt;
    return firstString(c->content);
}

// q.match points into the caller's optional, so match has to outlive q and must not be reassigned
// while q is in use. Without a match clause the pointer stays as it was.
void CatalogueService::Request::readMatch(Query& q, std::optional<Expr>& match) const
{
    if (const Clause* c = clause("match"))
        q.match = &match.emplace(parseMatch(c->content));
}

void CatalogueService::Request::readSelection(Query& q, std::optional<Expr>& match) const
{
    readMatch(q, match);
    if (const Clause* c = clause("order"))
        q.order = parseOrder(c->content);
    if (const Clause* c = clause("number"))
        q.range = parseRange(c->content);
}

// Returns nullopt for a verb not in the table, leaving the statement to the caller.
std::optional<std::vector<Answer>> CatalogueService::handle(const Statement& statement)
{
    using Handler = Final (CatalogueService::*)(const Request&);
    static const std::pair<const char*, Handler> table[] = {
        {"show", &CatalogueService::show},         {"showex", &CatalogueService::showex},
        {"cpscan", &CatalogueService::audit},      {"attribute", &CatalogueService::attribute},
        {"create", &CatalogueService::create},     {"delete", &CatalogueService::remove},
        {"allocate", &CatalogueService::allocate}, {"deallocate", &CatalogueService::deallocate},
        {"erase", &CatalogueService::erase},       {"move", &CatalogueService::move},
        {"mount", &CatalogueService::mount},       {"unmount", &CatalogueService::unmount},
        {"cancel", &CatalogueService::cancel},     {"cpshow", &CatalogueService::cpshow},
        {"system", &CatalogueService::system},
    };
    Handler handler = nullptr;
    for (const auto& [name, h] : table)
        if (statement.verb() == name)
            handler = h;
    if (handler == nullptr)
        return std::nullopt;

    // Read once, so that the whole statement sees a single moment, and tasks are advanced before
    // the handler looks at them.
    SteadyTime now = clock_();
    advance(now);
    // An audit ends with a bare word that names what to audit; the stand-in
    // audits the whole library whatever it names.
    bool audit = handler == &CatalogueService::audit && statement.clause("match") != nullptr;
    auto taskId = statement.taskId();
    if ((!statement.wellFormed() && !audit) || !taskId)
        return std::vector<Answer>{Answer::send(unacceptableNoTaskResponse())};
    Reply reply;
    // Queued before the handler runs, so even a refused request is first accepted and then
    // answered with an error.
    reply.at(now, acceptedResponse(*taskId));
    Request r{statement, now, *taskId, reply};
    try {
        Final answer = (this->*handler)(r);
        // An empty Final means that the handler has no closing answer to send now.
        if (answer)
            reply.at(now, std::move(*answer));
    } catch (const Refused& e) {
        reply.at(now, errorResponse(*taskId, errorText(e.message, e.what())));
    } catch (const RequestError& e) {
        reply.at(now, errorResponse(*taskId, errorText(Message::BadRequest, e.what())));
    }
    // Runs after a failed request too, and can add to the same reply.
    dispatchBlocked(reply, now);
    return reply.answers(now);
}

// Blocked entries wait for dispatchBlocked. Of the others, those past dueAt are removed together
// with their task, and those past dispatchAt are marked dispatched. If both times have passed
// since the last call, the task goes straight away.
void CatalogueService::advance(SteadyTime now)
{
    for (auto p = pending_.begin(); p != pending_.end();) {
        if (p->blocked) {
            ++p;
            continue;
        }
        if (p->dueAt <= now) {
            // Must come before the erase, which destroys the entry p refers to.
            removeTask(p->serverTaskId);
            p = pending_.erase(p);
            continue;
        }
        Object* task = cat_.find(Task, "TaskId", p->serverTaskId);
        if (task != nullptr && p->dispatchAt <= now && cat_.text(*task, "TaskState") == "blocked") {
            cat_.set(*task, "TaskState", "dispatched");
            cat_.set(*task, "UserHelpState", p->kind == Pending::Kind::Mount ? "mountinprocess" : "unmountinprocess");
            // Stamped with the planned dispatch time, not with the later moment at which this call
            // noticed it.
            cat_.set(*task, "TaskDispatchTime", timestampAt(p->dispatchAt, now));
        }
        ++p;
    }
}

void CatalogueService::removeTask(const std::string& serverTaskId)
{
    if (const Object* task = cat_.find(Task, "TaskId", serverTaskId))
        cat_.remove(*task);
}

// Carries a steady clock time over to the catalogue's clock by its distance from now: 3 s before
// now at 12:00:10 gives 12:00:07.
std::string CatalogueService::timestampAt(SteadyTime when, SteadyTime now) const
{
    auto ahead = std::chrono::duration_cast<std::chrono::system_clock::duration>(when - now);
    return formatTimestamp(cat_.now() + ahead);
}

std::string CatalogueService::reportClause(const std::vector<ReportItem>& report, const Object& object) const
{
    Query q;
    q.driver = object.type;
    q.only = &object;
    for (const ReportItem& item : report)
        q.alsoBind.push_back(item.type);
    std::vector<Row> rows = select(cat_, q);
    // The qualifier is needed because this member hides the free function of the same name.
    return catalogue::reportClause(cat_, report, rows.front(), false);
}

} // namespace catalogue
