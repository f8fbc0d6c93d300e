/*
 * Keeps the objects in one list per type and answers attribute reads from stored values, from
 * other objects, or from both. A read goes through value(), which may call computed(), which may
 * in turn search another type with find() and so read values again. Objects refer to each other by
 * the text of attributes such as CartridgePCL, not by pointers, so a derived value follows the
 * current contents at each read. add() needs its steps in order, since later ones read what
 * earlier ones stored.
 */
#include "Catalogue.h"

#include "CatalogueDeviceBlocks.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace catalogue {

namespace {

// Looks at stored values only and compares them exactly; an object without the attribute is not
// counted.
std::size_t countWithValue(const std::vector<std::unique_ptr<Object>>& objects, std::string_view attribute,
                           std::string_view value)
{
    return static_cast<std::size_t>(std::count_if(objects.begin(), objects.end(), [&](const auto& o) {
        auto it = o->attributes.find(attribute);
        return it != o->attributes.end() && it->second == value;
    }));
}

// Null means not stored, unlike a stored empty text. The pointer leads into the object's map and
// dies with that entry.
const std::string* stored(const Object& object, std::string_view attribute)
{
    auto it = object.attributes.find(attribute);
    return it == object.attributes.end() ? nullptr : &it->second;
}

bool storedNonEmpty(const Object& object, std::string_view attribute)
{
    const std::string* v = stored(object, attribute);
    return v != nullptr && !v->empty();
}

} // namespace

// Gives local time, with the milliseconds padded to three digits: 7 ms ends in ".007".
std::string formatTimestamp(std::chrono::system_clock::time_point t)
{
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    if (ms < 0)
        ms += 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

// clock_ is declared before startTime_ and so is ready when the start time is taken from it.
// objects_ gets one empty list per type, indexed by the type number.
Catalogue::Catalogue(Clock clock) : clock_(std::move(clock)), startTime_(formatTimestamp(clock_())), objects_(TypeCount)
{
}

Object& Catalogue::add(int type, Attributes attributes)
{
    const TypeDef& def = typeSpec(type);
    auto object = std::make_unique<Object>();
    object->type = type;
    object->serial = nextSerial_++;
    object->attributes = std::move(attributes);
    // A given value wins over the initial one even if it is empty; the identifier and creation
    // times below treat an empty value as missing.
    for (const auto& attr : def.attributes)
        if (attr.initial != nullptr && object->attributes.count(attr.name) == 0)
            object->attributes[attr.name] = attr.initial;
    // A type without a prefix takes its key's value as identifier, so the key must be stored by
    // now.
    if (def.idAttribute != nullptr && !storedNonEmpty(*object, def.idAttribute))
        object->attributes[def.idAttribute] = def.idPrefix == nullptr ? text(*object, def.key) : makeId(type);
    for (const char* created : {"CartridgeTimeCreated", "VolumeTimeCreated"})
        if (findAttribute(type, created) != nullptr && !storedNonEmpty(*object, created))
            object->attributes[created] = timestamp();
    // The lists hold pointers, so the returned reference stays valid while the list grows, until
    // the object is removed.
    objects_[static_cast<std::size_t>(type)].push_back(std::move(object));
    return *objects_[static_cast<std::size_t>(type)].back();
}

// Matches by address, so a copy of an object removes nothing. The object is destroyed here, and
// references to it must not be used afterwards.
void Catalogue::remove(const Object& object)
{
    auto& list = objects_[static_cast<std::size_t>(object.type)];
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& o) { return o.get() == &object; }), list.end());
}

const std::vector<std::unique_ptr<Object>>& Catalogue::objects(int type) const
{
    // at() throws std::out_of_range for a type number without a list.
    return objects_.at(static_cast<std::size_t>(type));
}

// Reads through value(), so computed attributes can be searched too. The comparison is exact, and
// the earliest added match wins.
Object* Catalogue::find(int type, std::string_view attribute, std::string_view value)
{
    // The attribute is looked up in the schema once, not for every object.
    const AttributeDef* def = findAttribute(type, attribute);
    for (auto& o : objects_.at(static_cast<std::size_t>(type))) {
        auto v = this->value(*o, def, attribute);
        // An object that lacks the attribute does not match, even when the value looked for is
        // empty.
        if (v && *v == value)
            return o.get();
    }
    return nullptr;
}

const Object* Catalogue::find(int type, std::string_view attribute, std::string_view value) const
{
    // The cast lets both forms share one search, which changes nothing in the catalogue.
    return const_cast<Catalogue*>(this)->find(type, attribute, value);
}

std::optional<std::string> Catalogue::value(const Object& object, std::string_view attribute) const
{
    return value(object, findAttribute(object.type, attribute), attribute);
}

std::optional<std::string> Catalogue::value(const Object& object, const AttributeDef* def,
                                            std::string_view attribute) const
{
    // An attribute outside the schema exists only if it was stored on this object.
    if (def == nullptr) {
        const std::string* v = stored(object, attribute);
        return v != nullptr ? std::optional<std::string>(*v) : std::nullopt;
    }
    // A computed attribute ignores any stored value, so calling set() on one does not change what
    // is read.
    if (def->kind == AttrKind::Computed)
        return computed(object, *def);
    if (const std::string* v = stored(object, def->name))
        return *v;
    // A generated attribute is worked out only when nothing is stored for it.
    if (def->kind == AttrKind::Generated)
        return computed(object, *def);
    return std::nullopt;
}

// A missing attribute and an empty one look the same here; use value() to tell them apart.
std::string Catalogue::text(const Object& object, std::string_view attribute) const
{
    return value(object, attribute).value_or(std::string());
}

void Catalogue::set(Object& object, std::string_view attribute, std::string value)
{
    object.attributes[canonicalAttribute(object.type, attribute)] = std::move(value);
}

void Catalogue::unset(Object& object, std::string_view attribute)
{
    object.attributes.erase(canonicalAttribute(object.type, attribute));
}

std::vector<std::pair<std::string, std::string>> Catalogue::allValues(const Object& object) const
{
    std::vector<std::pair<std::string, std::string>> all;
    // Schema attributes are listed even when they have no value, with an empty text.
    for (const auto& attr : typeSpec(object.type).attributes)
        all.emplace_back(attr.name, text(object, attr.name));
    for (const auto& [name, v] : object.attributes)
        if (findAttribute(object.type, name) == nullptr)
            all.emplace_back(name, v);
    return all;
}

std::string Catalogue::describe(const Object& object) const
{
    const TypeDef& def = typeSpec(object.type);
    // Slots are known by their names; their identifiers are made up.
    return std::string(def.name) + " " + text(object, object.type == Slot ? "SlotName" : def.key);
}

std::string Catalogue::timestamp() const
{
    return formatTimestamp(clock_());
}

// Throws std::logic_error for a type without made identifiers. The counter is shared by all types
// and only goes up, so one type's numbers can have gaps. If number 1 is already taken when the
// counter stands at 1, the result carries 2.
std::string Catalogue::makeId(int type)
{
    const TypeDef& def = typeSpec(type);
    if (def.idAttribute == nullptr || def.idPrefix == nullptr)
        throw std::logic_error(std::string(def.name) + " has no made identifiers");
    for (;;) {
        std::string id = def.idPrefix + std::to_string(nextId_++);
        if (find(type, def.idAttribute, id) == nullptr)
            return id;
    }
}

// Gives nullopt for a name that the object's type has no rule for.
std::optional<std::string> Catalogue::computed(const Object& object, const AttributeDef& def) const
{
    std::string_view name = def.name;
    // Follows a cartridge reference to its CartridgeId; an empty reference and one that matches no
    // cartridge both give nullopt.
    auto cartridgeIdOf = [&](std::string_view pclAttribute) -> std::optional<std::string> {
        if (!storedNonEmpty(object, pclAttribute))
            return std::nullopt;
        const Object* cart = find(Cartridge, "CartridgePCL", text(object, pclAttribute));
        return cart != nullptr ? std::optional<std::string>(text(*cart, "CartridgeId")) : std::nullopt;
    };
    switch (object.type) {
    case Drive:
        if (name == "DriveStateHard")
            return storedNonEmpty(object, "CartridgePCL") ? "loaded" : "unloaded";
        return generatedDeviceValue(*this, object, name);
    case Library:
        return generatedDeviceValue(*this, object, name);
    case Cartridge: {
        // The cartridge's state follows from the volumes that name it: none gives "0", "true" and
        // "allocatable", two give "2", "false" and "allocated".
        std::size_t volumes = countWithValue(objects(Volume), "CartridgePCL", text(object, "CartridgePCL"));
        if (name == "CartridgeNumberVolumes")
            return std::to_string(volumes);
        if (name == "PartitionAllocatable")
            return volumes == 0 ? "true" : "false";
        if (name == "CartridgeState")
            return volumes == 0 ? "allocatable" : "allocated";
        break;
    }
    case Slot: {
        bool occupied = storedNonEmpty(object, "CartridgePCL");
        if (name == "CartridgeId")
            return cartridgeIdOf("CartridgePCL");
        if (name == "SlotOccupied")
            return occupied ? "true" : "false";
        if (name == "SlotElementFlags") {
            // Bits are added up: an occupied (0x01), accessible (0x08) slot in a group whose
            // direction is not "none" (0x02) gives "0x0b".
            unsigned flags = occupied ? 0x01u : 0u;
            if (equalNoCase(text(object, "SlotAccessible"), "true"))
                flags |= 0x08u;
            const Object* group = find(SlotGroup, "SlotGroupName", text(object, "SlotGroupName"));
            // A group that is not found leaves the bit off, but a group with no Direction sets it,
            // as an empty text differs from "none".
            if (group != nullptr && !equalNoCase(text(*group, "Direction"), "none"))
                flags |= 0x02u;
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02x", flags);
            return std::string(buf);
        }
        break;
    }
    case Volume:
        if (name == "CartridgeId")
            return cartridgeIdOf("CartridgePCL");
        break;
    case Task:
        if (name == "CartridgeId")
            return cartridgeIdOf("theTaskCartridgePCL");
        break;
    case Mount:
        // Both names repeat MountLogicalId, as an empty text if that has no value.
        if (name == "MountPhysicalId" || name == "MountLogicalHandle")
            return text(object, "MountLogicalId");
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace catalogue
