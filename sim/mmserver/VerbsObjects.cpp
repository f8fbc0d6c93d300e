// The verbs that make and remove objects: create and delete.

#include "CatalogueQuery.h"
#include "CatalogueService.h"

namespace catalogue {

namespace {

// The kind a type clause names, and whether it named a view of it.
std::pair<int, bool> typeClause(const std::string& content)
{
    // The clause must hold exactly one bare word; a quoted name or a second term is a request
    // error.
    std::vector<Expr> terms = parseTerms(content);
    if (terms.size() != 1 || terms[0].kind != Expr::Kind::Word)
        throw RequestError("type takes one object name");
    auto type = findType(terms[0].text);
    if (!type)
        throw RequestError("unknown object " + terms[0].text);
    // A view shares the type of its object, so the returned flag is all that lets create() and
    // remove() tell the two apart.
    return {*type, isView(*type, terms[0].text)};
}

// create() refuses these kinds outright, while remove() lets them through when the request names a
// view.
bool madeByServer(int type)
{
    return type == Task || type == Mount || type == DriveCartridgeAccess;
}

} // namespace

// All set clauses are parsed and checked before the object is added, so an error in the last one
// leaves no half-made object behind.
CatalogueService::Final CatalogueService::create(const Request& r)
{
    auto [type, view] = typeClause(r.required("type"));
    const TypeDef& kind = typeSpec(type);
    if (view || madeByServer(type))
        throw RequestError(std::string(kind.name) + " objects are made by the server");
    Attributes attributes;
    for (const Clause& c : r.statement.clauses()) {
        if (c.name != "set")
            continue;
        std::vector<Expr> terms = parseTerms(c.content);
        // The attribute may be given as a plain string or as a reference, but a reference must
        // name the type being created.
        bool named =
            terms.size() == 2 && terms[1].kind == Expr::Kind::String &&
            (terms[0].kind == Expr::Kind::String || (terms[0].kind == Expr::Kind::Ref && terms[0].type == type));
        if (!named)
            throw RequestError("set takes an attribute name and a quoted value");
        // The canonical name is the key under which the value is kept, so two spellings of one
        // attribute meet in the same entry and the later clause wins.
        std::string name = canonicalAttribute(type, terms[0].text);
        std::string value = terms[1].text;
        checkValue(type, name, value, nullptr);
        attributes[name] = value;
    }
    // The key may be left out only if the kind has an id prefix and its id attribute is the key
    // itself. Otherwise a missing or empty key is refused.
    bool keyMadeHere =
        kind.idPrefix != nullptr && kind.idAttribute != nullptr && equalNoCase(kind.idAttribute, kind.key);
    auto key = attributes.find(kind.key);
    if (!keyMadeHere && (key == attributes.end() || key->second.empty()))
        throw RequestError(std::string(kind.name) + " needs " + kind.key);
    cat_.add(type, std::move(attributes));
    return successResponse(r.taskId, "");
}

// Cartridges are checked in a first pass over all rows and objects are changed in a second, so one
// cartridge in use keeps the whole request from deleting anything.
CatalogueService::Final CatalogueService::remove(const Request& r)
{
    auto [type, view] = typeClause(r.required("type"));
    const TypeDef& kind = typeSpec(type);
    if (madeByServer(type) && !view)
        throw RequestError(std::string(kind.name) + " objects end with their task");
    Query q;
    q.driver = type;
    std::optional<Expr> match;
    r.readMatch(q, match);
    std::vector<Row> rows = select(cat_, q);
    if (rows.empty())
        throw Refused(Message::NothingFound, std::string("no ") + kind.name + " to delete");
    // A view (a cartridge's partition) goes with its object.
    if (view)
        return successResponse(r.taskId, "");

    // Use is tested before content: a cartridge that sits in a drive and also holds a volume is
    // reported as unavailable, not as having a volume.
    if (type == Cartridge)
        for (const Row& row : rows) {
            const Object& cart = *row[Cartridge];
            std::string pcl = cat_.text(cart, "CartridgePCL");
            if (cat_.find(Drive, "CartridgePCL", pcl) != nullptr || cartridgeBusy(pcl))
                throw Refused(Message::VolumeUnavailable, cat_.describe(cart) + " is in use");
            if (cat_.find(Volume, "CartridgePCL", pcl) != nullptr)
                throw Refused(Message::CartridgeHasVolume, cat_.describe(cart));
        }
    for (const Row& row : rows) {
        Object& object = cat_.edit(*row[type]);
        // Slots are places in a library: deleting one takes its cartridge
        // out of the inventory, the place stays.
        if (type == Slot) {
            cat_.unset(object, "CartridgePCL");
            continue;
        }
        // The slot is emptied while the cartridge can still be asked for its PCL. Without this
        // step the slot would go on naming a cartridge that no longer exists.
        if (type == Cartridge)
            if (Object* slot = cat_.find(Slot, "CartridgePCL", cat_.text(object, "CartridgePCL")))
                cat_.unset(*slot, "CartridgePCL");
        cat_.remove(object);
    }
    return successResponse(r.taskId, "");
}

} // namespace catalogue
