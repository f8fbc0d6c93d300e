/*
 * Reads fixture text into a catalogue and checks that the result is consistent. Loader joins
 * physical lines into logical ones, adds one object per object line, and runs its checks only
 * after the last line, so a line may name objects that come further down. checkPlaces must follow
 * checkReferences, because it uses the drives and cartridges it looks up without testing for null.
 * It also fills in values that the fixture left out. The first error throws FixtureError; what was
 * added before it stays in the catalogue.
 */
#include "CatalogueFixture.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace catalogue {

namespace {

// The limit holds for files; text handed straight to loadFixture is not measured.
constexpr std::size_t maxFixtureSize = 16u * 1024u * 1024u;

// Attributes a fixture must give for each kind, beyond what is made up.
const std::vector<std::vector<const char*>>& requiredAttributes()
{
    static const std::vector<std::vector<const char*>> required = [] {
        // The outer index is the object type. A kind that is not set below keeps an empty list and
        // so needs no attribute.
        std::vector<std::vector<const char*>> r(TypeCount);
        r[Library] = {"LibraryName"};
        r[Drive] = {"DriveName"};
        r[DriveGroup] = {"DriveGroupName"};
        r[DriveManager] = {"DMName", "DriveName"};
        r[Cartridge] = {"CartridgePCL"};
        r[CartridgeGroup] = {"CartridgeGroupName"};
        r[CartridgeGroupApplication] = {"CartridgeGroupName", "ApplicationName"};
        r[DriveGroupApplication] = {"DriveGroupName", "ApplicationName"};
        r[Slot] = {"SlotName", "LibraryName"};
        r[SlotGroup] = {"SlotGroupName", "LibraryName"};
        r[Volume] = {"VolumeName", "CartridgePCL"};
        r[Application] = {"ApplicationName"};
        r[Ai] = {"AiName", "ApplicationName"};
        r[Task] = {"ClientTaskId"};
        r[Mount] = {"DriveName"};
        r[DriveCartridgeAccess] = {"DriveName", "CartridgePCL"};
        return r;
    }();
    return required;
}

struct Line {
    // The first physical line of the object. An error in a continuation line is therefore reported
    // at the line where the object starts.
    std::size_t number;
    std::string text;
};

// Serves one load. It keeps a reference to the catalogue and remembers objects by address, so the
// catalogue must outlive it and must not move objects while it works.
class Loader {
public:
    Loader(Catalogue& cat, const std::string& origin) : cat_(cat), origin_(origin) {}

    void load(std::string_view text)
    {
        for (const Line& line : logicalLines(text))
            parseLine(line);
        // Both checks walk the whole catalogue, including objects from an earlier fixture.
        checkReferences();
        checkPlaces();
    }

private:
    [[noreturn]] void fail(std::size_t line, const std::string& what) const
    {
        throw FixtureError(origin_ + ":" + std::to_string(line) + ": " + what);
    }

    std::vector<Line> logicalLines(std::string_view text) const
    {
        std::vector<Line> lines;
        std::size_t number = 0;
        while (!text.empty()) {
            std::size_t nl = text.find('\n');
            // On a last line without a newline `nl` is npos, and substr then takes all that is
            // left.
            std::string_view raw = text.substr(0, nl);
            text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
            ++number;
            // Files with CR LF line ends would otherwise carry the CR into the last value of the
            // line.
            if (!raw.empty() && raw.back() == '\r')
                raw.remove_suffix(1);
            std::size_t first = raw.find_first_not_of(" \t");
            // This test comes before the one for continuation, so blank lines and comments may
            // stand between a line and its continuation, and an indented "#" is not joined to the
            // object above.
            if (first == std::string_view::npos || raw[first] == '#')
                continue;
            if (first > 0) {
                if (lines.empty())
                    fail(number, "continuation line without a line to continue");
                // "Drive DriveName=D1" followed by "   LibraryName=L1" becomes "Drive DriveName=D1
                // LibraryName=L1". Joining happens before quotes are looked at, so a quoted value
                // may run over several lines, with the indentation shrunk to one blank.
                lines.back().text += ' ';
                lines.back().text += raw.substr(first);
                continue;
            }
            lines.push_back({number, std::string(raw)});
        }
        return lines;
    }

    // Splits "Kind Name=Value ..." into the kind and the pairs in order.
    std::vector<std::pair<std::string, std::string>> pairs(const Line& line, std::string& kind) const
    {
        const std::string& s = line.text;
        std::size_t pos = 0;
        auto skip = [&] {
            while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
                ++pos;
        };
        while (pos < s.size() && s[pos] != ' ' && s[pos] != '\t')
            kind += s[pos++];
        std::vector<std::pair<std::string, std::string>> out;
        for (skip(); pos < s.size(); skip()) {
            std::size_t eq = s.find('=', pos);
            // The "=" must come before the next blank. "Name =Value" fails here instead of giving
            // a name with a blank in it.
            std::size_t blank = s.find_first_of(" \t", pos);
            if (eq == std::string::npos || (blank != std::string::npos && blank < eq))
                fail(line.number, "Name=Value expected at \"" + s.substr(pos, 30) + "\"");
            std::string name = s.substr(pos, eq - pos);
            pos = eq + 1;
            std::string value;
            if (pos < s.size() && s[pos] == '"') {
                ++pos;
                while (pos < s.size() && s[pos] != '"') {
                    // A backslash makes the next character literal, whatever it is: \" gives a
                    // quote that does not end the value, and \n gives a plain n.
                    if (s[pos] == '\\' && pos + 1 < s.size())
                        ++pos;
                    value += s[pos++];
                }
                if (pos >= s.size())
                    fail(line.number, "unterminated quoted value of " + name);
                ++pos;
                // Without this, "a"b would be read as a value and the start of another pair.
                if (pos < s.size() && s[pos] != ' ' && s[pos] != '\t')
                    fail(line.number, "blank expected after the quoted value of " + name);
            } else {
                // An unquoted value may be empty or hold further "=" signs: A=b=c gives name A and
                // value b=c.
                while (pos < s.size() && s[pos] != ' ' && s[pos] != '\t') {
                    if (s[pos] == '"')
                        fail(line.number, "quote inside the unquoted value of " + name);
                    value += s[pos++];
                }
            }
            out.emplace_back(name, value);
        }
        return out;
    }

    void parseLine(const Line& line)
    {
        std::string kind;
        auto values = pairs(line, kind);
        // Tested before findType, since "server" sets timings and adds no object.
        if (kind == "server") {
            serverSettings(line, values);
            return;
        }
        auto type = findType(kind);
        if (!type)
            fail(line.number, "unknown object kind \"" + kind + "\"");
        Attributes attributes;
        for (const auto& [rawName, value] : values) {
            std::string name;
            // A leading "+" skips the schema, and the rest of the name is stored as written.
            if (!rawName.empty() && rawName[0] == '+') {
                name = rawName.substr(1);
                if (name.empty())
                    fail(line.number, "attribute name expected after \"+\"");
            } else {
                const AttributeDef* def = findAttribute(*type, rawName);
                if (def == nullptr)
                    fail(line.number, typeSpec(*type).name + std::string(" has no attribute ") + rawName + " (write +" +
                                          rawName + " for one of your own)");
                if (def->kind == AttrKind::Computed)
                    fail(line.number, typeSpec(*type).name + std::string(".") + def->name +
                                          " is computed from the rest of the catalogue");
                // The schema's spelling replaces the fixture's, so the checks for duplicates,
                // required attributes and the key below all see one form of the name.
                name = def->name;
            }
            // emplace leaves an existing entry alone and reports false, which exposes the
            // repetition.
            if (!attributes.emplace(name, value).second)
                fail(line.number, "attribute " + name + " given twice");
        }
        for (const char* required : requiredAttributes()[static_cast<std::size_t>(*type)]) {
            auto it = attributes.find(required);
            // An attribute given with an empty value counts as missing.
            if (it == attributes.end() || it->second.empty())
                fail(line.number, typeSpec(*type).name + std::string(" without ") + required);
        }
        const TypeDef& def = typeSpec(*type);
        auto key = attributes.find(def.key);
        if (def.uniqueKey && key != attributes.end()) {
            if (const Object* other = cat_.find(*type, def.key, key->second))
                fail(line.number,
                     "duplicate " + cat_.describe(*other) + " (first at line " + std::to_string(lineOf(*other)) + ")");
        }
        lines_[&cat_.add(*type, std::move(attributes))] = line.number;
    }

    // Values take effect at once, so a later server line overrides an earlier one.
    void serverSettings(const Line& line, const std::vector<std::pair<std::string, std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            // strtoll sets errno on overflow but does not clear it on success, so an old error
            // would look like a new one.
            errno = 0;
            char* end = nullptr;
            long long ms = std::strtoll(value.c_str(), &end, 10);
            // Rejects overflow, a value without digits, trailing text such as "5s", and negative
            // numbers. Zero is accepted.
            if (errno != 0 || end == value.c_str() || *end != '\0' || ms < 0)
                fail(line.number, "milliseconds expected for " + name + ", not \"" + value + "\"");
            if (equalNoCase(name, "MountTime"))
                cat_.settings().mountTime = std::chrono::milliseconds(ms);
            else if (equalNoCase(name, "UnmountTime"))
                cat_.settings().unmountTime = std::chrono::milliseconds(ms);
            else
                fail(line.number, "unknown server setting " + name);
        }
    }

    // Objects that an earlier fixture added have no line of this one.
    std::size_t lineOf(const Object& o) const
    {
        auto it = lines_.find(&o);
        return it == lines_.end() ? 0 : it->second;
    }

    void checkReferences() const
    {
        for (const LinkSpec& link : links())
            for (const auto& o : cat_.objects(link.from)) {
                std::string v = cat_.text(*o, link.fromAttr);
                // An empty attribute means that the object has no such relation, which is allowed.
                if (!v.empty() && cat_.find(link.to, link.toAttr, v) == nullptr)
                    fail(lineOf(*o), cat_.describe(*o) + " names " + typeSpec(link.to).name + std::string(" ") + v +
                                         ", which is not in the catalogue");
            }
        // The name of a slot group is not enough: a slot of library L1 that names group G1 fails
        // when G1 exists only in L2. All groups are looked at because the same name may occur in
        // several libraries.
        for (const auto& slot : cat_.objects(Slot)) {
            std::string groupName = cat_.text(*slot, "SlotGroupName");
            if (groupName.empty())
                continue;
            bool sameLibrary = false;
            for (const auto& g : cat_.objects(SlotGroup))
                sameLibrary |= cat_.text(*g, "SlotGroupName") == groupName &&
                               cat_.text(*g, "LibraryName") == cat_.text(*slot, "LibraryName");
            if (!sameLibrary)
                fail(lineOf(*slot), "slot group " + groupName + " of " + cat_.describe(*slot) + " is not in library " +
                                        cat_.text(*slot, "LibraryName"));
        }
    }

    // Every cartridge is in at most one place, and that place is in the
    // cartridge's library; a mount and its drive agree on the cartridge.
    void checkPlaces()
    {
        // Mounts go first because they put cartridges into drives, and the pass over the holders
        // below must see those.
        for (const auto& mount : cat_.objects(Mount)) {
            std::string pcl = cat_.text(*mount, "CartridgePCL");
            // With a known volume, the volume decides the cartridge. A CartridgePCL on the mount
            // itself may be left out, but must agree when given.
            if (const Object* volume = cat_.find(Volume, "VolumeName", cat_.text(*mount, "VolumeName"))) {
                std::string onVolume = cat_.text(*volume, "CartridgePCL");
                if (!pcl.empty() && pcl != onVolume)
                    fail(lineOf(*mount), cat_.describe(*volume) + " is on cartridge " + onVolume + ", not on " + pcl);
                pcl = onVolume;
                cat_.set(*mount, "CartridgePCL", pcl);
            } else if (pcl.empty()) {
                fail(lineOf(*mount), "Mount without VolumeName or CartridgePCL");
            }
            Object* drive = cat_.find(Drive, "DriveName", cat_.text(*mount, "DriveName"));
            std::string loaded = cat_.text(*drive, "CartridgePCL");
            // The fixture need not repeat the cartridge on the drive. Two mounts of one drive pass
            // only if they name the same cartridge, since the first fills the drive and the second
            // is compared with it.
            if (loaded.empty())
                cat_.set(*drive, "CartridgePCL", pcl);
            else if (loaded != pcl)
                fail(lineOf(*mount), cat_.describe(*drive) + " holds cartridge " + loaded + ", not " + pcl);
            if (cat_.text(*mount, "LibraryName").empty())
                cat_.set(*mount, "LibraryName", cat_.text(*drive, "LibraryName"));
        }
        // Maps each cartridge to the first holder found for it.
        std::map<std::string, const Object*> place;
        for (int kind : {Slot, Drive})
            for (const auto& holder : cat_.objects(kind)) {
                std::string pcl = cat_.text(*holder, "CartridgePCL");
                if (pcl.empty())
                    continue;
                // Slots are entered before drives and emplace keeps the first. If C1 is in slot S1
                // and also in drive D1, the error is raised for D1 and names S1. A mounted
                // cartridge must therefore not be listed in its home slot as well.
                auto [it, fresh] = place.emplace(pcl, holder.get());
                if (!fresh)
                    fail(lineOf(*holder), "cartridge " + pcl + " is in " + cat_.describe(*it->second) + " already");
                Object* cart = cat_.find(Cartridge, "CartridgePCL", pcl);
                std::string library = cat_.text(*holder, "LibraryName");
                // A cartridge without a library takes that of its holder, whether slot or drive.
                if (cat_.text(*cart, "LibraryName").empty())
                    cat_.set(*cart, "LibraryName", library);
                else if (cat_.text(*cart, "LibraryName") != library)
                    fail(lineOf(*holder), "cartridge " + pcl + " of library " + cat_.text(*cart, "LibraryName") +
                                              " is in " + cat_.describe(*holder) + " of library " + library);
            }
    }

    Catalogue& cat_;
    std::string origin_;
    // Used for error messages only; it holds the objects that this loader added.
    std::map<const Object*, std::size_t> lines_;
};

} // namespace

// Each call has its own Loader, so several fixtures can be loaded into one catalogue, one after
// the other, and may refer to objects of those before.
void loadFixture(Catalogue& cat, std::string_view text, const std::string& origin)
{
    Loader(cat, origin).load(text);
}

void loadFixtureFile(Catalogue& cat, const std::string& path)
{
    // Binary mode keeps the bytes as they are in the file; logicalLines deals with CR LF itself.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FixtureError(path + ": cannot read: " + std::strerror(errno));
    std::ostringstream text;
    char buf[65536];
    std::size_t total = 0;
    // The last, partly filled read fails but still delivers bytes, so gcount is asked as well. A
    // file of 70000 bytes gives 65536, then 4464, then 0, which ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        total += static_cast<std::size_t>(in.gcount());
        // Checked before the block is stored, so the text in memory does not grow past the limit.
        if (total > maxFixtureSize)
            throw FixtureError(path + ": larger than " + std::to_string(maxFixtureSize) + " bytes");
        text.write(buf, in.gcount());
    }
    loadFixture(cat, text.str(), path);
}

} // namespace catalogue
