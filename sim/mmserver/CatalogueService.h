// The verbs that read and change the catalogue, answered as the server's
// request handler: "accepted", then the final answer.
//
// Mounts and unmounts take the fixture's mount and unmount times. Their
// outcome is settled when they get their drive, so the catalogue changes at
// once and the final goes out when the time is up; the task shows in the
// catalogue until then. A blocking mount that finds no drive and no unmount
// under way waits as a blocked task; its final comes with the answers of the
// statement that frees a drive for it or cancels it, addressed to the
// connection the mount came on, since that statement may come from another
// client.
#pragma once

#include "Catalogue.h"
#include "CatalogueAnswers.h"
#include "MatchExpression.h"
#include "RequestHandler.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace catalogue {

struct Query;

class CatalogueService : public RequestHandler {
public:
    using SteadyClock = std::chrono::steady_clock;
    using SteadyTime = SteadyClock::time_point;

    explicit CatalogueService(Catalogue& cat, std::function<SteadyTime()> clock = &SteadyClock::now)
        : cat_(cat), clock_(std::move(clock))
    {
    }

    // nullopt for the statements the catalogue does not serve: hellos and
    // verbs that are not its own.
    std::optional<std::vector<Answer>> handle(const Statement& statement) override;

private:
    // A request's answers, each at the time it is due, on the request's
    // connection unless another is named.
    class Reply {
    public:
        void at(SteadyTime when, std::string text, int connection = 0)
        {
            items_.push_back({when, std::move(text), connection});
        }
        std::vector<Answer> answers(SteadyTime now) const;

    private:
        struct Item {
            SteadyTime when;
            std::string text;
            int connection;
        };
        std::vector<Item> items_;
    };

    struct Request {
        const Statement& statement;
        SteadyTime now;
        std::string taskId;
        Reply& reply;

        const Clause* clause(std::string_view name) const { return statement.clause(name); }
        // The clause's content; RequestError when the clause is missing.
        const std::string& required(std::string_view name) const;
        // The first quoted value of the clause, when the clause is there.
        std::optional<std::string> quoted(std::string_view name) const;
        // The match clause, when there is one, parsed into `match` (which
        // must outlive the query's use) and set as the query's match.
        void readMatch(Query& q, std::optional<Expr>& match) const;
        // The match, order and number clauses into the query.
        void readSelection(Query& q, std::optional<Expr>& match) const;
    };

    // A mount or unmount task until its final is due.
    struct Pending {
        enum class Kind { Mount, Unmount };
        Kind kind = Kind::Mount;
        std::string serverTaskId;
        std::string clientTaskId;
        int connection = 0;      // the client's: another statement may bring the final
        bool blocked = false;    // waits for a drive; the times below are not set
        SteadyTime dispatchAt{}; // when it gets its drive
        SteadyTime dueAt{};      // when its final goes out
        std::vector<ReportItem> report;
        std::string volume;
        std::string pcl;
        std::string drive;          // the drive taken
        std::string requestedDrive; // empty: any drive of the library
        std::string where;
        std::string accessMode;
    };

    // The final answer to send at once, or nullopt when the verb has put
    // its answers into the reply itself.
    using Final = std::optional<std::string>;

    Final show(const Request& r) { return report(r, false); }
    Final showex(const Request& r) { return report(r, true); }
    // Reads the objects a request selects; `refresh` has the drives report
    // their element and sense data anew.
    Final report(const Request& r, bool refresh);
    Final audit(const Request& r);
    Final attribute(const Request& r);
    Final create(const Request& r);
    Final remove(const Request& r); // the verb delete
    Final allocate(const Request& r);
    Final deallocate(const Request& r);
    Final erase(const Request& r);
    Final move(const Request& r);
    Final mount(const Request& r);
    Final unmount(const Request& r);
    Final cancel(const Request& r);
    Final cpshow(const Request& r);
    Final system(const Request& r);

    // Refuses a value that an attribute cannot take (computed attributes,
    // groups that do not exist, a second object with the same key) and
    // brings it into the form the server keeps.
    void checkValue(int type, const std::string& attribute, std::string& value, const Object* self) const;
    // The report's data clause for one object and the objects related to it.
    std::string reportClause(const std::vector<ReportItem>& report, const Object& object) const;

    // Brings the tasks up to `now`: dispatched ones show as such, ended
    // ones leave the catalogue.
    void advance(SteadyTime now);
    // The drive a mount can take and when it is free; nullptr when none;
    // `anyDrive` tells whether some drive could serve it at all.
    std::pair<Object*, SteadyTime> chooseDrive(const Pending& p, const Object& cartridge, SteadyTime now,
                                               bool& anyDrive) const;
    // The time from which the drive is free, nullopt while it holds a
    // cartridge.
    std::optional<SteadyTime> driveFreeAt(const Object& drive, SteadyTime now) const;
    bool cartridgeBusy(const std::string& pcl) const;
    // Puts the cartridge into the drive and gives the mount's final.
    std::string mountNow(Pending& p, SteadyTime now);
    std::string unmountNow(Pending& p, SteadyTime now);
    // Blocked mounts that a drive freed by now can serve.
    void dispatchBlocked(Reply& reply, SteadyTime now);
    void removeTask(const std::string& serverTaskId);
    // The wall time of a steady time, as the server writes times.
    std::string timestampAt(SteadyTime when, SteadyTime now) const;

    Catalogue& cat_;
    std::function<SteadyTime()> clock_;
    std::vector<Pending> pending_; // in order of arrival
};

} // namespace catalogue
