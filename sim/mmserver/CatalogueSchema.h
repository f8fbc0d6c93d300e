// The object kinds of the stand-in's catalogue, their attributes and the
// attribute pairs that relate objects of two kinds to each other.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace catalogue {

// Stored attributes hold what was loaded or set. Computed ones are derived
// from the rest of the catalogue on every read and cannot be set. Generated
// ones are derived only while nothing has been stored for them.
enum class AttrKind { Stored, Computed, Generated };

struct AttributeDef {
    const char* name;
    const char* initial; // given to every new object; nullptr: none
    AttrKind kind;
};

struct TypeDef {
    const char* name;
    // Other names of the kind, and names of views: other kinds of object
    // as clients see them that the stand-in keeps as part of this one (a
    // cartridge's partition, a library's library manager).
    std::vector<const char*> otherNames;
    std::vector<const char*> views;
    // The attribute that names an object in messages and in fixtures.
    const char* key;
    bool uniqueKey;
    // An identifier made for new objects that lack one: idPrefix and a
    // serial number, or the key's value when idPrefix is nullptr.
    const char* idAttribute;
    const char* idPrefix;
    // In the order in which a whole object is reported.
    std::vector<AttributeDef> attributes;
    // Other spellings of attributes, alias first.
    std::vector<std::pair<const char*, const char*>> aliases;
};

// Objects of two kinds are related when `fromAttr` of the one equals
// `toAttr` of the other. A non-empty `fromAttr` in a fixture must name an
// existing object on the other side.
struct LinkSpec {
    int from;
    const char* fromAttr;
    int to;
    const char* toAttr;
};

enum Type : int {
    Library,
    Drive,
    DriveGroup,
    DriveManager,
    Cartridge,
    CartridgeGroup,
    CartridgeGroupApplication,
    DriveGroupApplication,
    Slot,
    SlotGroup,
    Volume,
    Application,
    Ai,
    Task,
    Mount,
    DriveCartridgeAccess,
    TypeCount
};

const TypeDef& typeSpec(int type);

// The kind of object that a name means, any of its names, case ignored.
std::optional<int> findType(std::string_view name);
bool isView(int type, std::string_view name);

// The schema attribute a name or alias means, case ignored; nullptr for
// attributes that are not in the schema.
const AttributeDef* findAttribute(int type, std::string_view name);

// The name under which an attribute is stored: the schema spelling when the
// schema knows it, otherwise the name as given.
std::string canonicalAttribute(int type, std::string_view name);

const std::vector<LinkSpec>& links();

bool equalNoCase(std::string_view a, std::string_view b);

struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

} // namespace catalogue
