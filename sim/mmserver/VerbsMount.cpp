// The verbs that put cartridges into drives and take them out: mount,
// unmount and cancel. A mount or unmount becomes a task that ends after
// the fixture's mount time; a blocking mount with no free drive waits as a
// blocked task until a drive comes free.

#include "CatalogueQuery.h"
#include "CatalogueService.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace catalogue {

namespace {

// Counters are kept as decimal text: "12" becomes "13". Text that does not start with a number
// reads as 0, so an empty counter becomes "1".
void increment(Catalogue& cat, Object& object, const char* attribute)
{
    long long n = std::strtoll(cat.text(object, attribute).c_str(), nullptr, 10);
    cat.set(object, attribute, std::to_string(n + 1));
}

// A drive is ruled out by the text "true" in either flag, in upper or lower case; other text,
// empty included, leaves it usable.
bool usable(const Catalogue& cat, const Object& drive)
{
    return !equalNoCase(cat.text(drive, "DriveDisabled"), "true") &&
           !equalNoCase(cat.text(drive, "DriveBroken"), "true");
}

// The slot a cartridge goes back to: its home when that is free, else the
// first free storage slot of the library.
Object* homeFor(Catalogue& cat, const std::string& library, const std::string& home)
{
    Object* best = nullptr;
    for (const auto& slot : cat.objects(Slot)) {
        if (cat.text(*slot, "LibraryName") != library || !cat.text(*slot, "CartridgePCL").empty())
            continue;
        // Tested before the slot group, so a free home is accepted whatever the direction of its
        // group.
        if (!home.empty() && cat.text(*slot, "SlotName") == home)
            return slot.get();
        const Object* group = cat.find(SlotGroup, "SlotGroupName", cat.text(*slot, "SlotGroupName"));
        // As a substitute for the home, a slot is passed over when its group has a direction other
        // than none. A slot whose group is not found counts as storage.
        if (group != nullptr && !equalNoCase(cat.text(*group, "Direction"), "none"))
            continue;
        // Names compare as text, so "10" comes before "2". The choice does not depend on the order
        // in which the catalogue lists the slots.
        if (best == nullptr || cat.text(*slot, "SlotName") < cat.text(*best, "SlotName"))
            best = slot.get();
    }
    return best;
}

} // namespace

// The time from which the drive can take a cartridge, or nullopt while the catalogue shows one in
// it. The catalogue changes when a task is dispatched, not when it is due, so a drive under
// unmount already looks empty. The pending tasks supply the missing wait: with an unmount due in 5
// seconds, the drive is free in 5 seconds.
std::optional<CatalogueService::SteadyTime> CatalogueService::driveFreeAt(const Object& drive, SteadyTime now) const
{
    if (!cat_.text(drive, "CartridgePCL").empty())
        return std::nullopt;
    SteadyTime free = now;
    std::string name = cat_.text(drive, "DriveName");
    // Blocked tasks are left out because they have no drive and no due time yet.
    for (const Pending& p : pending_)
        if (!p.blocked && p.drive == name && p.dueAt > free)
            free = p.dueAt;
    return free;
}

// Blocked mounts count as well, so a cartridge that waits for a drive cannot be asked for by a
// second mount.
bool CatalogueService::cartridgeBusy(const std::string& pcl) const
{
    return std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.pcl == pcl; });
}

// Picks the candidate that comes free first. The drive is nullptr when none can be given a time;
// anyDrive then tells whether there were candidates that all hold cartridges, where waiting can
// help, or no candidates at all.
std::pair<Object*, CatalogueService::SteadyTime>
CatalogueService::chooseDrive(const Pending& p, const Object& cartridge, SteadyTime now, bool& anyDrive) const
{
    std::vector<Object*> candidates;
    Catalogue& cat = cat_;
    // A requested drive is the sole candidate. Its library and its disabled and broken flags are
    // not looked at here; mount() tests them before it calls.
    if (!p.requestedDrive.empty()) {
        if (Object* d = cat.find(Drive, "DriveName", p.requestedDrive))
            candidates.push_back(d);
    } else {
        std::string library = cat.text(cartridge, "LibraryName");
        // Each name read once, not at every comparison.
        std::vector<std::pair<std::string, Object*>> named;
        for (const auto& d : cat.objects(Drive))
            if (cat.text(*d, "LibraryName") == library && usable(cat, *d))
                named.emplace_back(cat.text(*d, "DriveName"), d.get());
        // The order settles ties, since the search below keeps the earlier of two drives that are
        // free at the same time.
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // A mount for a host goes to a drive that host's drive manager
        // serves, when there is one.
        std::unordered_map<std::string, int> managersOnHost;
        if (!p.where.empty())
            for (const auto& dm : cat.objects(DriveManager))
                if (equalNoCase(cat.text(*dm, "DMHost"), p.where))
                    ++managersOnHost[cat.text(*dm, "DriveName")];
        std::vector<Object*> onHost;
        for (const auto& [name, d] : named) {
            candidates.push_back(d);
            auto served = managersOnHost.find(name);
            // A drive with two managers on the host goes in twice, which does not change the
            // choice.
            if (served != managersOnHost.end())
                onHost.insert(onHost.end(), static_cast<std::size_t>(served->second), d);
        }
        // The drives of the host replace the whole list. When they all hold cartridges the mount
        // gets no drive, even if another drive in the library is empty.
        if (!onHost.empty())
            candidates = onHost;
    }
    anyDrive = !candidates.empty();
    std::pair<Object*, SteadyTime> best{nullptr, now};
    for (Object* d : candidates) {
        auto free = driveFreeAt(*d, now);
        // For drives free in 8, 3 and 3 seconds this takes the second; the third is not earlier
        // and does not replace it.
        if (free && (best.first == nullptr || *free < best.second))
            best = {d, *free};
    }
    return best;
}

// Finds the cartridge, refuses what cannot be done, and records a task. With a drive at hand the
// catalogue is changed at once and the final answer queued for the due time; otherwise the request
// is parked for dispatchBlocked. Both ways return nullopt, as the final comes later.
CatalogueService::Final CatalogueService::mount(const Request& r)
{
    Pending p;
    p.kind = Pending::Kind::Mount;
    p.clientTaskId = r.taskId;
    // A blocked mount is answered from dispatchBlocked or cancel, which need to know whose
    // connection the answer goes to.
    p.connection = r.statement.connection();
    if (const Clause* c = r.clause("report"))
        p.report = parseReport(c->content);
    p.requestedDrive = r.quoted("drive").value_or("");
    p.where = r.quoted("where").value_or("");
    p.accessMode = r.quoted("accessmode").value_or("readwrite");
    std::string when = r.quoted("when").value_or("blocking");
    if (when != "blocking" && when != "immediate")
        throw RequestError("when is blocking or immediate");

    // A volume name takes precedence: the match clause is then not read.
    if (auto name = r.quoted("volname")) {
        const Object* volume = cat_.find(Volume, "VolumeName", *name);
        if (volume == nullptr)
            throw Refused(Message::NothingFound, "Volume " + *name);
        p.volume = *name;
        p.pcl = cat_.text(*volume, "CartridgePCL");
    } else {
        Query q;
        q.driver = Cartridge;
        Expr match = parseMatch(r.required("match"));
        // The query holds just a pointer, so match has to live until select has run.
        q.match = &match;
        q.order = parseOrder("strlohi(Cartridge.\"CartridgePCL\")");
        std::vector<Row> rows = select(cat_, q);
        if (rows.empty())
            throw Refused(Message::NothingFound, "no cartridge to mount");
        // One cartridge is mounted however many match, so the order set above decides which.
        p.pcl = cat_.text(*rows.front()[Cartridge], "CartridgePCL");
        if (const Object* volume = cat_.find(Volume, "CartridgePCL", p.pcl))
            p.volume = cat_.text(*volume, "VolumeName");
    }
    const Object* cart = cat_.find(Cartridge, "CartridgePCL", p.pcl);
    if (cart == nullptr)
        throw Refused(Message::VolumeUnavailable, "cartridge " + p.pcl + " is not in the catalogue");
    // Both tests are needed. A cartridge under unmount is already back in its slot in the
    // catalogue, and a blocked mount has not left it, so the pending list is what shows these as
    // in use.
    if (cat_.find(Drive, "CartridgePCL", p.pcl) != nullptr || cartridgeBusy(p.pcl))
        throw Refused(Message::VolumeUnavailable, cat_.describe(*cart) + " is in use");
    if (cat_.find(Slot, "CartridgePCL", p.pcl) == nullptr)
        throw Refused(Message::VolumeUnavailable, cat_.describe(*cart) + " is in no slot");
    if (!p.requestedDrive.empty()) {
        const Object* d = cat_.find(Drive, "DriveName", p.requestedDrive);
        if (d == nullptr)
            throw Refused(Message::NothingFound, "Drive " + p.requestedDrive);
        if (!usable(cat_, *d))
            throw Refused(Message::DriveUnusable, cat_.describe(*d));
        if (cat_.text(*d, "LibraryName") != cat_.text(*cart, "LibraryName"))
            throw Refused(Message::NoFreeDrive,
                          cat_.describe(*d) + " is not in the library of " + cat_.describe(*cart));
    }
    bool anyDrive = false;
    auto [drive, freeAt] = chooseDrive(p, *cart, r.now, anyDrive);
    // Without candidates both modes are refused. When the candidates all hold cartridges, or the
    // best comes free in 4 seconds, immediate is refused while blocking goes on.
    if ((drive == nullptr && !anyDrive) || (when == "immediate" && (drive == nullptr || freeAt > r.now)))
        throw Refused(Message::NoFreeDrive, "for " + cat_.describe(*cart));

    // Added after the refusals above, so a request they turn down leaves no task behind.
    Object& task = cat_.add(Task, {{"ClientTaskId", r.taskId},
                                   {"TaskType", "mount"},
                                   {"TaskArrivalTime", cat_.timestamp()},
                                   {"LibraryName", cat_.text(*cart, "LibraryName")},
                                   {"theTaskCartridgePCL", p.pcl},
                                   {"theTaskDriveName", p.requestedDrive},
                                   {"VolumeName", p.volume},
                                   {"TaskState", "blocked"},
                                   {"UserHelpState", "mountpending"}});
    p.serverTaskId = cat_.text(task, "TaskId");
    if (drive == nullptr) {
        // The entry has no drive and no due time until dispatchBlocked fills them in.
        p.blocked = true;
        pending_.push_back(p);
        return std::nullopt;
    }
    p.drive = cat_.text(*drive, "DriveName");
    p.dispatchAt = freeAt;
    // The mount time starts when the drive is free: free in 4 seconds with a mount time of 2 gives
    // an answer in 6.
    p.dueAt = freeAt + cat_.settings().mountTime;
    cat_.set(task, "theTaskDriveName", p.drive);
    // Needs p.drive and p.dueAt set. The drive counts as occupied from here on, although the
    // client hears of the mount at the due time.
    std::string final = mountNow(p, r.now);
    pending_.push_back(p);
    advance(r.now);
    r.reply.at(p.dueAt, std::move(final));
    return std::nullopt;
}

// Goes through the pending tasks in the order they were added, so the mount that has waited
// longest chooses first. mountNow fills the drive in the catalogue at once, which keeps the next
// mount in the loop from taking it too.
void CatalogueService::dispatchBlocked(Reply& reply, SteadyTime now)
{
    for (Pending& p : pending_) {
        if (p.kind != Pending::Kind::Mount || !p.blocked)
            continue;
        const Object* cart = cat_.find(Cartridge, "CartridgePCL", p.pcl);
        bool anyDrive = false;
        // If the cartridge is gone from the catalogue no drive is looked for, and the mount stays
        // blocked.
        auto [drive, freeAt] =
            cart != nullptr ? chooseDrive(p, *cart, now, anyDrive) : std::pair<Object*, SteadyTime>{nullptr, now};
        if (drive == nullptr)
            continue;
        // From here driveFreeAt counts the task against its drive, and cancel leaves it alone.
        p.blocked = false;
        p.drive = cat_.text(*drive, "DriveName");
        p.dispatchAt = freeAt;
        p.dueAt = freeAt + cat_.settings().mountTime;
        if (Object* task = cat_.find(Task, "TaskId", p.serverTaskId))
            cat_.set(*task, "theTaskDriveName", p.drive);
        std::string final;
        // A refusal is turned into the final answer here, so that one failed mount does not keep
        // the others in the list from being dispatched.
        try {
            final = mountNow(p, now);
        } catch (const Refused& e) {
            final = errorResponse(p.clientTaskId, errorText(e.message, e.what()));
        }
        // The connection is given because the waiting client need not be the one being served now.
        reply.at(p.dueAt, std::move(final), p.connection);
    }
    advance(now);
}

// Moves the cartridge from its slot to p.drive in the catalogue, adds the Mount object and returns
// the text of the final answer. p.drive and p.dueAt must be set. The refusals come before the
// first change, so a throw leaves slot and drive as they were.
std::string CatalogueService::mountNow(Pending& p, SteadyTime now)
{
    Object* cart = cat_.find(Cartridge, "CartridgePCL", p.pcl);
    Object* drive = cat_.find(Drive, "DriveName", p.drive);
    Object* slot = cat_.find(Slot, "CartridgePCL", p.pcl);
    if (cart == nullptr || slot == nullptr)
        throw Refused(Message::VolumeUnavailable, "cartridge " + p.pcl + " left its slot");
    if (drive == nullptr || !cat_.text(*drive, "CartridgePCL").empty())
        throw Refused(Message::NoFreeDrive, "drive " + p.drive + " was taken");
    // The times written below are those of the due moment, when the mount ends, though the
    // catalogue is changed now.
    std::string done = timestampAt(p.dueAt, now);
    // Kept in the Mount object as SlotName, from which unmountNow learns where to return the
    // cartridge.
    std::string home = cat_.text(*slot, "SlotName");
    cat_.unset(*slot, "CartridgePCL");
    cat_.set(*drive, "CartridgePCL", p.pcl);
    increment(cat_, *drive, "DriveNumberMounts");
    increment(cat_, *cart, "CartridgeNumberMounts");
    cat_.set(*cart, "CartridgeTimeMountedLast", done);
    cat_.set(*cart, "CartridgeTimeMovedLast", done);
    if (Object* volume = cat_.find(Volume, "VolumeName", p.volume)) {
        increment(cat_, *volume, "VolumeNumberMounts");
        cat_.set(*volume, "VolumeTimeMountedLast", done);
    }
    // The handle of a logical mount is the device through which the host
    // reaches the drive: its drive manager's handle, on the mount's host
    // when the drive has managers on several.
    std::string device;
    // The first manager's handle is a fallback that one on the right host replaces. With managers
    // on hosts A, B and C and a mount for B, A's handle is taken, then B's, and C is passed over.
    // If several are on that host, the last one counts.
    for (const auto& dm : cat_.objects(DriveManager))
        if (cat_.text(*dm, "DriveName") == p.drive &&
            (device.empty() || equalNoCase(cat_.text(*dm, "DMHost"), p.where)))
            device = cat_.text(*dm, "Handle");
    Attributes attributes{{"DriveName", p.drive},
                          {"CartridgePCL", p.pcl},
                          {"VolumeName", p.volume},
                          {"SlotName", home},
                          {"LibraryName", cat_.text(*drive, "LibraryName")},
                          {"Host", p.where},
                          {"AccessMode", p.accessMode},
                          {"MountTime", done}};
    if (!device.empty())
        attributes["MountLogicalHandle"] = device;
    Object& mount = cat_.add(Mount, std::move(attributes));
    // The report is read from the new Mount object, so it has to be added first.
    return successResponse(p.clientTaskId, p.report.empty() ? "" : reportClause(p.report, mount));
}

// Finds the drive by volume or by match, works out when the unmount can start, changes the
// catalogue and queues the final answer for the due time. Unlike a mount it is not parked as
// blocked: a missing slot is refused by unmountNow.
CatalogueService::Final CatalogueService::unmount(const Request& r)
{
    Pending p;
    p.kind = Pending::Kind::Unmount;
    p.clientTaskId = r.taskId;
    if (const Clause* c = r.clause("report"))
        p.report = parseReport(c->content);
    const Object* drive = nullptr;
    if (auto name = r.quoted("volname")) {
        if (cat_.find(Volume, "VolumeName", *name) == nullptr)
            throw Refused(Message::NothingFound, "Volume " + *name);
        // mountNow adds the Mount object at dispatch, so a volume whose mount is still under way
        // is found here too.
        const Object* mounted = cat_.find(Mount, "VolumeName", *name);
        if (mounted == nullptr)
            throw Refused(Message::NotMounted, "Volume " + *name + " is not mounted");
        drive = cat_.find(Drive, "DriveName", cat_.text(*mounted, "DriveName"));
    } else {
        Query q;
        q.driver = Drive;
        Expr match = parseMatch(r.required("match"));
        q.match = &match;
        std::vector<Row> rows = select(cat_, q);
        if (rows.empty())
            throw Refused(Message::NothingFound, "no drive to unmount");
        // When several drives match, the first row is the one unmounted.
        drive = rows.front()[Drive];
    }
    if (drive == nullptr || cat_.text(*drive, "CartridgePCL").empty())
        throw Refused(Message::NotMounted, "the drive holds no cartridge");
    p.drive = cat_.text(*drive, "DriveName");
    p.pcl = cat_.text(*drive, "CartridgePCL");
    // An unmount that comes while the mount is still under way waits for it.
    p.dispatchAt = r.now;
    for (const Pending& other : pending_)
        if (other.pcl == p.pcl) {
            if (other.kind == Pending::Kind::Unmount)
                throw Refused(Message::NotMounted, "cartridge " + p.pcl + " is being unmounted");
            // For a mount due in 3 seconds and an unmount time of 2, the unmount starts in 3
            // seconds and is due in 5.
            p.dispatchAt = std::max(p.dispatchAt, other.dueAt);
        }
    p.dueAt = p.dispatchAt + cat_.settings().unmountTime;
    // Read now because unmountNow removes the Mount object. Without one the volume stays empty.
    if (const Object* mounted = cat_.find(Mount, "DriveName", p.drive))
        p.volume = cat_.text(*mounted, "VolumeName");
    Object& task = cat_.add(Task, {{"ClientTaskId", r.taskId},
                                   {"TaskType", "unmount"},
                                   {"TaskArrivalTime", cat_.timestamp()},
                                   {"LibraryName", cat_.text(*drive, "LibraryName")},
                                   {"theTaskCartridgePCL", p.pcl},
                                   {"theTaskDriveName", p.drive},
                                   {"VolumeName", p.volume},
                                   {"TaskState", "blocked"},
                                   {"UserHelpState", "unmountpending"}});
    p.serverTaskId = cat_.text(task, "TaskId");
    std::string final = unmountNow(p, r.now);
    // The drive already looks empty in the catalogue, so this entry is what makes driveFreeAt hold
    // it back until the due time.
    pending_.push_back(p);
    advance(r.now);
    r.reply.at(p.dueAt, std::move(final));
    return std::nullopt;
}

// Puts the cartridge into a slot, empties the drive, and replaces the Mount object with an access
// record that reports are made from. p.drive must name a drive in the catalogue, since the result
// of its lookup is used unchecked. The slot is found before the first change, so a full library
// leaves the cartridge in the drive.
std::string CatalogueService::unmountNow(Pending& p, SteadyTime now)
{
    Object* drive = cat_.find(Drive, "DriveName", p.drive);
    const Object* mounted = cat_.find(Mount, "DriveName", p.drive);
    std::string library = cat_.text(*drive, "LibraryName");
    // A cartridge without a Mount object has no known home and goes to the first free storage
    // slot.
    Object* slot = homeFor(cat_, library, mounted != nullptr ? cat_.text(*mounted, "SlotName") : "");
    if (slot == nullptr)
        throw Refused(Message::NoFreeSlot, "library " + library + " has no free slot");
    std::string done = timestampAt(p.dueAt, now);
    cat_.set(*slot, "CartridgePCL", p.pcl);
    cat_.unset(*drive, "CartridgePCL");
    if (Object* cart = cat_.find(Cartridge, "CartridgePCL", p.pcl))
        cat_.set(*cart, "CartridgeTimeMovedLast", done);

    Attributes access{{"DriveName", p.drive}, {"CartridgePCL", p.pcl}, {"DriveCartridgeAccessTimeUnmount", done}};
    // The start of the access is the MountTime that mountNow stored; a drive filled without a
    // Mount object leaves it out.
    if (mounted != nullptr)
        access["DriveCartridgeAccessTimeMount"] = cat_.text(*mounted, "MountTime");
    if (const Object* volume = cat_.find(Volume, "VolumeName", p.volume))
        access["ApplicationName"] = cat_.text(*volume, "ApplicationName");
    // A fixture can give a drive the counters its accesses report.
    for (const AttributeDef& def : typeSpec(DriveCartridgeAccess).attributes)
        if (auto v = cat_.value(*drive, def.name);
            v && access.count(def.name) == 0 && findAttribute(Drive, def.name) == nullptr)
            access[def.name] = *v;
    Object& dca = cat_.add(DriveCartridgeAccess, std::move(access));
    // Removed last, as its slot name and mount time were needed above.
    if (mounted != nullptr)
        cat_.remove(*mounted);
    return successResponse(p.clientTaskId, p.report.empty() ? "" : reportClause(p.report, dca));
}

// Withdraws the matched tasks that have no drive yet. With three matches of which one is blocked,
// that one is cancelled and the request succeeds; it is refused when none could be cancelled.
CatalogueService::Final CatalogueService::cancel(const Request& r)
{
    Expr match = parseMatch(r.required("match"));
    Query q;
    q.driver = Task;
    q.match = &match;
    std::vector<Row> rows = select(cat_, q);
    if (rows.empty())
        throw Refused(Message::NothingFound, "no task to cancel");
    std::size_t cancelled = 0;
    for (const Row& row : rows) {
        std::string id = cat_.text(*row[Task], "TaskId");
        auto p = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& x) { return x.serverTaskId == id; });
        // Once a task has its drive, its final is on its way.
        if (p != pending_.end() && !p->blocked)
            continue;
        // A task known just to the catalogue has no pending entry and no waiting client, so it is
        // simply removed below.
        if (p != pending_.end()) {
            // The waiting client gets its own answer on its own connection, apart from the success
            // returned to the one who cancels. This comes before the erase, which invalidates p.
            r.reply.at(r.now, cancelledResponse(p->clientTaskId), p->connection);
            pending_.erase(p);
        }
        removeTask(id);
        ++cancelled;
    }
    if (cancelled == 0)
        throw Refused(Message::NotCancellable, "the task has its drive");
    return successResponse(r.taskId, "");
}

} // namespace catalogue
