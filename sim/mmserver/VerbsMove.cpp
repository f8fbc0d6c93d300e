// The verb that moves a cartridge between slots: into a slot group (eject
// and its cancel), or from one slot of a library to another.

#include "CatalogueService.h"

#include <algorithm>

namespace catalogue {

namespace {

// Only the quoted strings of the clause are kept, in their order; words and references are dropped
// without an error. The callers therefore check how many strings came back before they index into
// the result.
std::vector<std::string> strings(const std::string& content)
{
    std::vector<std::string> out;
    for (const Expr& t : parseTerms(content))
        if (t.kind == Expr::Kind::String)
            out.push_back(t.text);
    return out;
}

// Both the library and the slot name must match, since a slot name is only looked up within its
// library. The result is null when no slot fits, and move() turns that into a refusal.
Object* slotNamed(Catalogue& cat, const std::string& library, const std::string& name)
{
    for (const auto& slot : cat.objects(Slot))
        if (cat.text(*slot, "LibraryName") == library && cat.text(*slot, "SlotName") == name)
            return slot.get();
    return nullptr;
}

} // namespace

// The two branches only choose the source slot, the destination slot and the destination's group.
// Every explicit refusal is thrown there, before the shared tail makes the first change, so a
// refused move leaves the catalogue as it was. A cart clause is taken first if a request has both
// clauses.
CatalogueService::Final CatalogueService::move(const Request& r)
{
    Object* from = nullptr;
    Object* to = nullptr;
    const Object* group = nullptr;
    if (const Clause* c = r.clause("cart")) {
        std::vector<std::string> cart = strings(c->content);
        auto groupName = r.quoted("toslotgroup");
        if (cart.empty() || !groupName)
            throw RequestError("move cart needs the cartridge and toslotgroup");
        Object* cartridge = cat_.find(Cartridge, "CartridgePCL", cart[0]);
        if (cartridge == nullptr)
            throw Refused(Message::NothingFound, "Cartridge " + cart[0]);
        // The cartridge's own library limits the search for the group and for the free slot, so
        // this form cannot carry a cartridge into another library.
        std::string library = cat_.text(*cartridge, "LibraryName");
        for (const auto& g : cat_.objects(SlotGroup))
            if (cat_.text(*g, "SlotGroupName") == *groupName && cat_.text(*g, "LibraryName") == library)
                group = g.get();
        if (group == nullptr)
            throw Refused(Message::NothingFound, "SlotGroup " + *groupName + " in library " + library);
        from = cat_.find(Slot, "CartridgePCL", cart[0]);
        if (from == nullptr || cartridgeBusy(cart[0]))
            throw Refused(Message::VolumeUnavailable, cat_.describe(*cartridge) + " is in no slot");
        // A cartridge already in the wanted group is a success without a move: its time of last
        // move and its EjectPending flag stay as they are.
        if (cat_.text(*from, "SlotGroupName") == *groupName)
            return successResponse(r.taskId, "");
        std::vector<Object*> free;
        for (const auto& slot : cat_.objects(Slot))
            if (cat_.text(*slot, "LibraryName") == library && cat_.text(*slot, "SlotGroupName") == *groupName &&
                cat_.text(*slot, "CartridgePCL").empty())
                free.push_back(slot.get());
        if (free.empty())
            throw Refused(Message::NoFreeSlot, "slot group " + *groupName + " is full");
        // The lowest slot name wins, compared as text, so "10" comes before "9". The list is not
        // empty here, which makes it valid to dereference the result.
        to = *std::min_element(free.begin(), free.end(), [&](const Object* a, const Object* b) {
            return cat_.text(*a, "SlotName") < cat_.text(*b, "SlotName");
        });
    } else if (const Clause* c = r.clause("library")) {
        std::vector<std::string> places = strings(c->content);
        if (places.size() != 3)
            throw RequestError("move library takes the library, the source and the destination");
        if (cat_.find(Library, "LibraryName", places[0]) == nullptr)
            throw Refused(Message::NothingFound, "Library " + places[0]);
        from = slotNamed(cat_, places[0], places[1]);
        to = slotNamed(cat_, places[0], places[2]);
        // If both slots are unknown, the message names the source, places[1].
        if (from == nullptr || to == nullptr)
            throw Refused(Message::NothingFound,
                          "slot " + places[from == nullptr ? 1 : 2] + " in library " + places[0]);
        if (cat_.text(*from, "CartridgePCL").empty() || cartridgeBusy(cat_.text(*from, "CartridgePCL")))
            throw Refused(Message::SourceEmpty, cat_.describe(*from));
        // Moving a cartridge onto its own slot also ends here, because the source was just found
        // to be occupied.
        if (!cat_.text(*to, "CartridgePCL").empty())
            throw Refused(Message::DestinationFull, cat_.describe(*to));
        group = cat_.find(SlotGroup, "SlotGroupName", cat_.text(*to, "SlotGroupName"));
    } else {
        throw RequestError("move needs a cart or a library clause");
    }

    // The PCL is copied before the unset, as it is still needed to fill the destination and to
    // find the cartridge.
    std::string pcl = cat_.text(*from, "CartridgePCL");
    cat_.unset(*from, "CartridgePCL");
    cat_.set(*to, "CartridgePCL", pcl);
    Object& cartridge = *cat_.find(Cartridge, "CartridgePCL", pcl);
    cat_.set(cartridge, "CartridgeTimeMovedLast", cat_.timestamp());
    // A cartridge in an export place waits for the operator to take it.
    std::string direction = group != nullptr ? cat_.text(*group, "Direction") : "none";
    // A destination without a group counts as direction "none". The flag is written on each
    // completed move, so going from an export slot to an ordinary one sets EjectPending back to
    // "false", which cancels the eject.
    bool leaving = equalNoCase(direction, "out") || equalNoCase(direction, "both");
    cat_.set(cartridge, "EjectPending", leaving ? "true" : "false");
    return successResponse(r.taskId, "");
}

} // namespace catalogue
