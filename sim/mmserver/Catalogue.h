// The stand-in's catalogue: objects of the kinds of CatalogueSchema with
// named attributes, and the settings that a fixture gives the server.
#pragma once

#include "CatalogueSchema.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

using Attributes = std::map<std::string, std::string, NoCaseLess>;

struct Object {
    int type = 0;
    std::uint64_t serial = 0; // order of creation
    Attributes attributes;    // stored values only
};

struct Settings {
    // Time from the acceptance of a mount or an unmount until its end.
    std::chrono::milliseconds mountTime{0};
    std::chrono::milliseconds unmountTime{0};
};

class Catalogue {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit Catalogue(Clock clock = &std::chrono::system_clock::now);

    // Adds an object with the given stored attributes (canonical names),
    // the schema's initial values, its identifier and its creation time.
    Object& add(int type, Attributes attributes);
    void remove(const Object& object);

    const std::vector<std::unique_ptr<Object>>& objects(int type) const;
    // The catalogue's own object behind a pointer that a query handed out.
    Object& edit(const Object& object) { return const_cast<Object&>(object); }
    // The first object of a kind whose attribute has that value.
    Object* find(int type, std::string_view attribute, std::string_view value);
    const Object* find(int type, std::string_view attribute, std::string_view value) const;

    // An attribute as clients read it: stored, computed or generated;
    // nullopt when the object has no such attribute.
    std::optional<std::string> value(const Object& object, std::string_view attribute) const;
    // The value, or an empty text when there is none.
    std::string text(const Object& object, std::string_view attribute) const;
    void set(Object& object, std::string_view attribute, std::string value);
    void unset(Object& object, std::string_view attribute);
    // Every attribute of the object in reporting order: the schema's, then
    // the others in name order.
    std::vector<std::pair<std::string, std::string>> allValues(const Object& object) const;

    // "Cartridge ABC001": how messages name an object.
    std::string describe(const Object& object) const;

    std::chrono::system_clock::time_point now() const { return clock_(); }
    // The current time as the server writes times.
    std::string timestamp() const;
    // When the catalogue was made; the time of data that never changed.
    const std::string& startTime() const { return startTime_; }

    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }

    // A fresh identifier for an object of that kind (its prefix and a
    // number that no object of the kind carries yet).
    std::string makeId(int type);

private:
    // value() with the attribute's schema entry (nullptr: not in the schema)
    // already looked up.
    std::optional<std::string> value(const Object& object, const AttributeDef* def, std::string_view attribute) const;
    std::optional<std::string> computed(const Object& object, const AttributeDef& def) const;

    Clock clock_;
    std::string startTime_;
    Settings settings_;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t nextId_ = 1;
    std::vector<std::vector<std::unique_ptr<Object>>> objects_;
};

std::string formatTimestamp(std::chrono::system_clock::time_point t);

} // namespace catalogue
