// The verb that sets and unsets attributes of every object that matches.

#include "CatalogueQuery.h"
#include "CatalogueService.h"

namespace catalogue {

namespace {

// One set or unset clause in parsed form. The request collects them in clause order and applies
// them in that order to each matched object.
struct Change {
    std::string attribute;
    std::optional<std::string> value; // nullopt: unset
};

} // namespace

// Throws when the value may not be set and may rewrite it in place, hence the non-const reference.
// self is the object that is to take the value, so that its own present key does not count as a
// duplicate.
void CatalogueService::checkValue(int type, const std::string& attribute, std::string& value, const Object* self) const
{
    const AttributeDef* def = findAttribute(type, attribute);
    const TypeDef& kind = typeSpec(type);
    if (def != nullptr && def->kind == AttrKind::Computed)
        throw RequestError(std::string(kind.name) + "." + def->name + " is computed and cannot be set");
    // A group has to exist before a cartridge or drive can name it. An empty name skips this
    // lookup.
    if (!value.empty() && ((type == Cartridge && attribute == "CartridgeGroupName") ||
                           (type == Drive && attribute == "DriveGroupName"))) {
        int group = type == Cartridge ? CartridgeGroup : DriveGroup;
        if (cat_.find(group, attribute, value) == nullptr)
            throw Refused(Message::NoSuchGroup, typeSpec(group).name + std::string(" ") + value);
    }
    if (kind.uniqueKey && attribute == kind.key) {
        const Object* other = cat_.find(type, attribute, value);
        if (other != nullptr && other != self)
            throw Refused(Message::ObjectExists, cat_.describe(*other));
    }
    // The flag is stored as yes or no: "TRUE" becomes "yes", and other text passes through as it
    // is.
    if (type == CartridgeGroup && attribute == "IsScratchPool") {
        if (equalNoCase(value, "true"))
            value = "yes";
        else if (equalNoCase(value, "false"))
            value = "no";
    }
}

// Parses the clauses, checks every change against the selected objects, and edits after that. A
// request refused by these checks therefore leaves the catalogue as it was, even when the bad
// value is in the last clause.
CatalogueService::Final CatalogueService::attribute(const Request& r)
{
    int type = -1;
    std::vector<Change> changes;
    for (const Clause& c : r.statement.clauses()) {
        if (c.name != "set" && c.name != "unset")
            continue;
        std::vector<Expr> terms = parseTerms(c.content);
        bool set = c.name == "set";
        // The size test comes first, so terms[0] and terms[1] are read only when they exist.
        if (terms.size() != (set ? 2u : 1u) || terms[0].kind != Expr::Kind::Ref ||
            (set && terms[1].kind != Expr::Kind::String))
            throw RequestError(set ? "set takes a reference and a quoted value" : "unset takes a reference");
        // type is -1 until the first clause sets it. The selection below has a single driver type,
        // so clauses for two types could not share it.
        if (type >= 0 && terms[0].type != type)
            throw RequestError("one attribute request changes objects of one kind");
        type = terms[0].type;
        changes.push_back({terms[0].text, set ? std::optional<std::string>(terms[1].text) : std::nullopt});
    }
    if (changes.empty())
        throw RequestError("attribute needs a set or an unset clause");

    Query q;
    q.driver = type;
    std::optional<Expr> match;
    r.readSelection(q, match);
    std::vector<Row> rows = select(cat_, q);
    if (rows.empty())
        throw Refused(Message::NothingFound, std::string("no ") + typeSpec(type).name + " to change");

    const TypeDef& kind = typeSpec(type);
    for (Change& change : changes) {
        if (!change.value) {
            const AttributeDef* def = findAttribute(type, change.attribute);
            if (change.attribute == kind.key || (def != nullptr && def->kind == AttrKind::Computed))
                throw RequestError(std::string(kind.name) + "." + change.attribute + " cannot be unset");
            continue;
        }
        // checkValue looks at one object at a time and would pass a new key that nobody holds yet
        // for two objects in turn. Both would then get the same key, so the number of rows is
        // tested here.
        if (rows.size() > 1 && kind.uniqueKey && change.attribute == kind.key)
            throw Refused(Message::ObjectExists,
                          "one " + change.attribute + " for " + std::to_string(rows.size()) + " objects");
        // A value rewritten by checkValue stays in the change, so the edit loop below stores the
        // rewritten form.
        for (const Row& row : rows)
            checkValue(type, change.attribute, *change.value, row[type]);
    }
    for (const Row& row : rows) {
        Object& object = cat_.edit(*row[type]);
        for (const Change& change : changes) {
            if (!change.value) {
                cat_.unset(object, change.attribute);
                continue;
            }
            // Compared before the set below overwrites the old group. Naming the group the
            // cartridge is already in leaves its time of last move alone.
            bool regrouped = type == Cartridge && change.attribute == "CartridgeGroupName" &&
                             cat_.text(object, change.attribute) != *change.value;
            cat_.set(object, change.attribute, *change.value);
            if (regrouped)
                cat_.set(object, "CartridgeTimeMovedLast", cat_.timestamp());
        }
    }
    return successResponse(r.taskId, "");
}

} // namespace catalogue
