/*
 * Holds the fixed tables that describe the catalogue's object kinds and answers lookups by name in
 * them, ignoring ASCII case. makeTypes builds one description per kind, indexed by the Type enum,
 * and types() keeps the result for the life of the program. From it makeAttributeIndex derives a
 * sorted list of names per kind, which findAttribute searches and canonicalAttribute uses in turn.
 * Both tables are built on first use and never change afterwards, so the pointers and references
 * handed out stay valid. The comparison helpers share one folding rule, which the sorted lists
 * depend on.
 */
#include "CatalogueSchema.h"

#include <algorithm>

namespace catalogue {

namespace {

// Names and keys are ASCII and the server runs in the C locale, where
// tolower folds A-Z only; folding here spares every attribute lookup a call
// into the locale. Compared as unsigned, as tolower's results are.
unsigned char fold(char c)
{
    // Goes through unsigned char so that bytes above 127 compare as large values instead of
    // negative ones. 'Q' is 81, and 81 - 65 + 97 gives 113, which is 'q'; a byte outside A-Z comes
    // back unchanged.
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Orders two names as if both were in lower case. It is a strict ordering: names that differ only
// in case are not less than each other either way round, which sorted containers and binary search
// rely on.
bool lessNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = fold(a[i]);
        const unsigned char y = fold(b[i]);
        if (x != y)
            return x < y;
    }
    // The common part is equal here, so the shorter name comes first: "Drive" sorts before
    // "DRIVEGROUP", and two names of equal length yield false.
    return a.size() < b.size();
}

// Makes the stored form of an index entry, by the same fold that lessNoCase and equalNoCase apply,
// so an index entry and a name being looked up agree on order and equality.
std::string folded(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(fold(c));
    return out;
}

// One-letter forms that keep the attribute tables below narrow enough to read as columns.
constexpr AttrKind S = AttrKind::Stored;
constexpr AttrKind C = AttrKind::Computed;
constexpr AttrKind G = AttrKind::Generated;

// Builds an attribute list with the five user attributes between head and tail. The position
// matters because a whole object is reported in list order. For Library, 6 attributes in head,
// these 5 and 8 in tail make 19.
std::vector<AttributeDef> withUserAttributes(std::vector<AttributeDef> head, const std::vector<AttributeDef>& tail)
{
    // The names are string literals, so the pointers kept in the definitions never dangle. A name
    // built at run time could not be stored here this way.
    for (const char* name : {"UserAttribute1", "UserAttribute2", "UserAttribute3", "UserAttribute4", "UserAttribute5"})
        head.push_back({name, nullptr, S});
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Fills in the description of each kind. The initialisers are positional: name, other names,
// views, key, whether the key is unique, identifier attribute, identifier prefix, attributes,
// aliases. Swapping two neighbours of the same type, such as other names and views, still compiles
// but changes what the lookups return.
std::vector<TypeDef> makeTypes()
{
    // Sized by TypeCount, so a kind added to the enum gets a slot here at once. Until it is
    // assigned below, its name is a null pointer, which findType would pass to a string_view; add
    // the entry together with the enumerator.
    std::vector<TypeDef> t(TypeCount);
    // "LM" is listed as a view, so findType("LM") gives Library and isView tells the caller that
    // the view was meant. There is no identifier attribute; the name alone identifies a library.
    t[Library] = {"Library",
                  {},
                  {"LM"},
                  "LibraryName",
                  true,
                  nullptr,
                  nullptr,
                  withUserAttributes({{"LibraryName", nullptr, S},
                                      {"LMName", nullptr, S},
                                      {"LibraryOnline", "true", S},
                                      {"LibraryDisabled", "false", S},
                                      {"LibraryBroken", "false", S},
                                      {"NeedsAttention", "false", S}},
                                     {{"ElementDataTime", nullptr, G},
                                      {"InquiryData", nullptr, S},
                                      {"ElementData", nullptr, G},
                                      {"SenseData", nullptr, G},
                                      {"CapacityStatisticsData", nullptr, G},
                                      {"LibraryFailure", nullptr, S},
                                      {"LMStateSoft", "present", S},
                                      {"LMStateHard", "ready", S}}),
                  {{"Online", "LibraryOnline"}}};
    // CartridgePCL, DriveGroupName and LibraryName are the referring ends of links to other kinds,
    // so renaming one here means changing links() as well. DriveStateHard is computed and
    // therefore has no initial value.
    t[Drive] = {"Drive",
                {},
                {},
                "DriveName",
                true,
                nullptr,
                nullptr,
                withUserAttributes({{"DriveName", nullptr, S},
                                    {"Manufacturer", nullptr, S},
                                    {"Model", nullptr, S},
                                    {"SerialNumber", nullptr, S},
                                    {"LibraryName", nullptr, S},
                                    {"DriveGroupName", nullptr, S},
                                    {"CartridgePCL", nullptr, S},
                                    {"DriveStateHard", nullptr, C},
                                    {"DriveDisabled", "false", S},
                                    {"DriveBroken", "false", S},
                                    {"DriveNumberMounts", "0", S}},
                                   {{"ElementInfoTime", nullptr, G},
                                    {"ElementInfo", nullptr, G},
                                    {"SenseDataTime", nullptr, G},
                                    {"SenseData", nullptr, G},
                                    {"DriveLibraryOccupied", "true", S},
                                    {"ElementAddress", nullptr, S}}),
                {}};
    // Has both a name and a generated identifier, but links() refers to the name. The identifier
    // plays no part in joins.
    t[DriveGroup] = {"DriveGroup",
                     {},
                     {},
                     "DriveGroupName",
                     true,
                     "DriveGroupId",
                     "DG",
                     {{"DriveGroupName", nullptr, S}, {"DriveGroupId", nullptr, S}, {"DriveGroupPriority", "1000", S}},
                     {}};
    // "DM" is another name of the kind itself and not a view, so isView is false for it. The alias
    // lets "Host" stand for DMHost.
    t[DriveManager] = {"DriveManager",
                       {"DM"},
                       {},
                       "DMName",
                       true,
                       nullptr,
                       nullptr,
                       {{"DMName", nullptr, S},
                        {"DriveName", nullptr, S},
                        {"DMHost", nullptr, S},
                        {"Handle", nullptr, S},
                        {"DmStateSoft", "ready", S},
                        {"DmStateHard", "ready", S}},
                       {{"Host", "DMHost"}}};
    // The identifier attribute is set but the prefix is nullptr, so a new cartridge without a
    // CartridgeId takes its CartridgePCL: one with PCL "A00001" gets the identifier "A00001".
    // CartridgeState is generated, so a stored value takes precedence over the derived one, while
    // the two computed attributes cannot be overridden.
    t[Cartridge] = {"Cartridge",
                    {},
                    {"Partition"},
                    "CartridgePCL",
                    true,
                    "CartridgeId",
                    nullptr,
                    withUserAttributes({{"CartridgePCL", nullptr, S},
                                        {"CartridgeId", nullptr, S},
                                        {"CartridgeTypeName", nullptr, S},
                                        {"LibraryName", nullptr, S},
                                        {"CartridgeGroupName", nullptr, S},
                                        {"ApplicationName", nullptr, S},
                                        {"CartridgeTimeMountedLast", nullptr, S},
                                        {"CartridgeTimeMovedLast", nullptr, S},
                                        {"CartridgeState", nullptr, G},
                                        {"CartridgeNumberMounts", "0", S},
                                        {"CartridgeNumberVolumes", nullptr, C},
                                        {"EjectPending", "false", S},
                                        {"CartridgeTimeCreated", nullptr, S}},
                                       {{"PartitionAllocatable", nullptr, C}}),
                    {{"CartridgeType", "CartridgeTypeName"}}};
    // Cartridges and CartridgeGroupApplication objects refer to a group by CartridgeGroupName,
    // which is why the name is the key and the identifier is only an extra attribute.
    t[CartridgeGroup] = {"CartridgeGroup",
                         {},
                         {},
                         "CartridgeGroupName",
                         true,
                         "CartridgeGroupId",
                         "CG",
                         {{"CartridgeGroupName", nullptr, S},
                          {"CartridgeGroupId", nullptr, S},
                          {"CartridgeGroupPriority", "1000", S},
                          {"IsScratchPool", "no", S}},
                         {}};
    // Relates a cartridge group to an application, with a link to each. Key and identifier are the
    // same attribute, so an object created without one is given its key: the prefix "CGA" and a
    // serial number.
    t[CartridgeGroupApplication] = {"CartridgeGroupApplication",
                                    {},
                                    {},
                                    "CartridgeGroupApplicationId",
                                    true,
                                    "CartridgeGroupApplicationId",
                                    "CGA",
                                    {{"CartridgeGroupApplicationId", nullptr, S},
                                     {"CartridgeGroupName", nullptr, S},
                                     {"ApplicationName", nullptr, S},
                                     {"CartridgeGroupApplicationPriority", "1000", S}},
                                    {}};
    // The counterpart for drive groups, built the same way: the generated identifier is the key,
    // and the two names are the referring ends of its links.
    t[DriveGroupApplication] = {"DriveGroupApplication",
                                {},
                                {},
                                "DriveGroupApplicationId",
                                true,
                                "DriveGroupApplicationId",
                                "DGA",
                                {{"DriveGroupApplicationId", nullptr, S},
                                 {"DriveGroupName", nullptr, S},
                                 {"ApplicationName", nullptr, S},
                                 {"DriveGroupApplicationPriority", "1000", S}},
                                {}};
    // The stored CartridgePCL ties a slot to its cartridge. CartridgeId, SlotOccupied and
    // SlotElementFlags are computed on each read, so they cannot drift from the rest of the
    // catalogue, and a request cannot set them.
    t[Slot] = {"Slot",
               {},
               {},
               "SlotId",
               true,
               "SlotId",
               "S",
               {{"SlotId", nullptr, S},
                {"SlotName", nullptr, S},
                {"LibraryName", nullptr, S},
                {"LMName", nullptr, S},
                {"Bay", nullptr, S},
                {"SlotGroupName", nullptr, S},
                {"SlotType", "storage", S},
                {"CartridgeId", nullptr, C},
                {"CartridgePCL", nullptr, S},
                {"SlotAccessible", "true", S},
                {"SlotOccupied", nullptr, C},
                {"SlotElementFlags", nullptr, C},
                {"ElementAddress", nullptr, S}},
               {}};
    // Slots refer to this kind by SlotGroupName. The group has a LibraryName of its own, and so
    // has a slot, so the two link to a library independently.
    t[SlotGroup] = {"SlotGroup",
                    {},
                    {},
                    "SlotGroupName",
                    true,
                    "SlotGroupId",
                    "SG",
                    {{"SlotGroupName", nullptr, S},
                     {"SlotGroupId", nullptr, S},
                     {"LibraryName", nullptr, S},
                     {"Direction", "none", S},
                     {"Type", "ordinary", S}},
                    {}};
    // The key is not unique, so a volume name alone may stand for more than one object. The tail
    // is empty, which puts the user attributes at the end of the report.
    t[Volume] = {"Volume",
                 {},
                 {},
                 "VolumeName",
                 false,
                 nullptr,
                 nullptr,
                 withUserAttributes({{"VolumeName", nullptr, S},
                                     {"CartridgePCL", nullptr, S},
                                     {"CartridgeId", nullptr, C},
                                     {"ApplicationName", nullptr, S},
                                     {"VolumeTimeMountedLast", nullptr, S},
                                     {"VolumeTimeCreated", nullptr, S},
                                     {"VolumeNumberMounts", "0", S}},
                                    {}),
                 {}};
    // Its name is the target of links from the two group application kinds and from Ai. The
    // ApplicationName attributes of other kinds, such as Cartridge and Volume, are plain values
    // without a link.
    t[Application] = {"Application",
                      {},
                      {},
                      "ApplicationName",
                      true,
                      nullptr,
                      nullptr,
                      {{"ApplicationName", nullptr, S}, {"ApplicationDisabled", "false", S}},
                      {}};
    // As with volumes, the key is not unique: the same AiName can occur more than once, for
    // instance under different applications.
    t[Ai] = {"Ai",
             {},
             {},
             "AiName",
             false,
             nullptr,
             nullptr,
             {{"AiName", nullptr, S},
              {"ApplicationName", nullptr, S},
              {"AiDisabled", "false", S},
              {"Privilege", "STANDARD", S},
              {"DefaultPriority", "50", S}},
             {}};
    // The drive and cartridge attributes have names of their own, so their links pair unlike
    // names: theTaskDriveName with DriveName, and theTaskCartridgePCL with CartridgePCL. TaskState
    // has no initial value, so whatever creates a task has to set it; CatalogueService::advance
    // acts on the value "blocked".
    t[Task] = {"Task",
               {},
               {"TaskCartridge"},
               "TaskId",
               true,
               "TaskId",
               "T",
               {{"TaskId", nullptr, S},
                {"ClientTaskId", nullptr, S},
                {"TaskType", nullptr, S},
                {"TaskPriority", "50", S},
                {"TaskState", nullptr, S},
                {"UserHelpState", nullptr, S},
                {"TaskDispatchTime", nullptr, S},
                {"ApplicationName", nullptr, S},
                {"LibraryName", nullptr, S},
                {"theTaskDriveName", nullptr, S},
                {"theTaskCartridgePCL", nullptr, S},
                {"TaskArrivalTime", nullptr, S},
                {"TaskHandle", nullptr, S},
                {"VolumeName", nullptr, S},
                {"CartridgeId", nullptr, C}},
               {}};
    // Both mount views resolve to this one kind, whose key is the logical identifier. The physical
    // identifier and the handle are generated, so they are derived until a value is stored.
    // LibraryName has no link here; a mount reaches its library through its cartridge or its
    // drive.
    t[Mount] = {"Mount",
                {},
                {"MountLogical", "MountPhysical"},
                "MountLogicalId",
                true,
                "MountLogicalId",
                "M",
                {{"MountLogicalId", nullptr, S},
                 {"MountPhysicalId", nullptr, G},
                 {"MountLogicalHandle", nullptr, G},
                 {"DriveName", nullptr, S},
                 {"CartridgePCL", nullptr, S},
                 {"VolumeName", nullptr, S},
                 {"SlotName", nullptr, S},
                 {"LibraryName", nullptr, S},
                 {"Host", nullptr, S},
                 {"AccessMode", "readwrite", S},
                 {"MountTime", nullptr, S}},
                {}};
    // "DCA" serves twice, as another name of the kind and as the prefix of its identifiers. The
    // counters start at "0" so that a new object already reports a number for each of them.
    t[DriveCartridgeAccess] = {"DriveCartridgeAccess",
                               {"DCA"},
                               {},
                               "DriveCartridgeAccessId",
                               true,
                               "DriveCartridgeAccessId",
                               "DCA",
                               {{"DriveCartridgeAccessId", nullptr, S},
                                {"DriveName", nullptr, S},
                                {"CartridgePCL", nullptr, S},
                                {"ApplicationName", nullptr, S},
                                {"AIName", nullptr, S},
                                {"DriveCartridgeAccessTimeMount", nullptr, S},
                                {"DriveCartridgeAccessTimeUnmount", nullptr, S},
                                {"BytesTransferedFromHost", "0", S},
                                {"BytesWrittenToTape", "0", S},
                                {"BytesTransferedToHost", "0", S},
                                {"BytesReadFromTape", "0", S},
                                {"ReadCompression", "0", S},
                                {"WriteCompression", "0", S},
                                {"DriveCartridgeAccessHardReadErrorCount", "0", S},
                                {"DriveCartridgeAccessSoftReadErrorCount", "0", S},
                                {"DriveCartridgeAccessHardWriteErrorCount", "0", S},
                                {"DriveCartridgeAccessSoftWriteErrorCount", "0", S},
                                {"NonMediumErrors", "0", S},
                                {"LifeTimeLoadCycles", "0", S},
                                {"LifeTimeCleaningCycles", "0", S},
                                {"CleaningRequired", "0", S},
                                {"NominalCapacity", "0", S},
                                {"RemainingCapacity", "0", S},
                                {"TapeAlertFlags", "", S}},
                               {}};
    return t;
}

// The one instance of the table. Initialising a local static is thread-safe and happens at the
// first call, so other static data may use it regardless of the order in which source files are
// initialised. The attribute index keeps pointers into it, so it must stay const.
const std::vector<TypeDef>& types()
{
    static const std::vector<TypeDef> all = makeTypes();
    return all;
}

// The attribute an alias or a name means, by walking the kind's lists.
const AttributeDef* resolveAttribute(const TypeDef& def, std::string_view name)
{
    // The loop goes on after a hit, with name now holding the target, so an alias listed later
    // could redirect it again. For Library, "online" becomes "LibraryOnline", which the next loop
    // then finds.
    for (const auto& [alias, target] : def.aliases)
        if (equalNoCase(alias, name))
            name = target;
    for (const auto& attr : def.attributes)
        if (equalNoCase(attr.name, name))
            return &attr;
    // Neither an alias nor a schema name. Callers treat this as an attribute outside the schema,
    // not as an error.
    return nullptr;
}

// Every name and alias of a kind, folded to lower case and sorted, with
// the attribute it means: one binary search per lookup instead of a walk
// over both lists.
struct NamedAttribute {
    // Owned by the entry, because the folded spelling exists nowhere else; def in contrast points
    // into the table behind types().
    std::string folded;
    const AttributeDef* def;
};

// Builds one sorted list per kind, in enum order, so the kind's number is the index. Library's 19
// attributes and 1 alias make a list of 20 entries.
std::vector<std::vector<NamedAttribute>> makeAttributeIndex()
{
    std::vector<std::vector<NamedAttribute>> index(TypeCount);
    for (int type = 0; type < TypeCount; ++type) {
        const TypeDef& def = typeSpec(type);
        std::vector<NamedAttribute>& names = index[static_cast<std::size_t>(type)];
        // Even an attribute's own name goes through resolveAttribute, so that an alias spelled
        // like an attribute would win here just as in the walk over the lists.
        for (const auto& attr : def.attributes)
            names.push_back({folded(attr.name), resolveAttribute(def, attr.name)});
        // An alias whose target is missing from the schema would get a null def, and findAttribute
        // would then return nullptr as for an unknown name.
        for (const auto& alias : def.aliases)
            names.push_back({folded(alias.first), resolveAttribute(def, alias.first)});
        // The order must match the one findAttribute searches by. std::string compares chars as
        // unsigned, as lessNoCase does, and the names are already folded, so the two agree.
        std::stable_sort(names.begin(), names.end(),
                         [](const NamedAttribute& a, const NamedAttribute& b) { return a.folded < b.folded; });
        // std::unique only drops neighbours, hence the sort first. Entries with the same folded
        // name were resolved from the same spelling apart from case and so carry the same def; it
        // does not matter which one stays.
        names.erase(std::unique(names.begin(), names.end(),
                                [](const NamedAttribute& a, const NamedAttribute& b) { return a.folded == b.folded; }),
                    names.end());
    }
    return index;
}

} // namespace

// Throws std::out_of_range for a number that is no kind. A negative one, such as the -1 a Query
// starts with, turns into a huge index and is caught by the same check.
const TypeDef& typeSpec(int type)
{
    return types().at(static_cast<std::size_t>(type));
}

// Tries the kinds in enum order and returns the first whose name, other names or views match, so a
// name used by two kinds would go to the earlier one. "dm" gives DriveManager, and "MountPhysical"
// gives Mount. The caller learns only the kind; isView tells whether the name was a view.
std::optional<int> findType(std::string_view name)
{
    const auto& all = types();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (equalNoCase(all[i].name, name))
            return static_cast<int>(i);
        for (const char* other : all[i].otherNames)
            if (equalNoCase(other, name))
                return static_cast<int>(i);
        if (isView(static_cast<int>(i), name))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// False for the kind's own name and its other names, so a true result means the client asked for
// the part of the object that the view stands for.
bool isView(int type, std::string_view name)
{
    for (const char* view : typeSpec(type).views)
        if (equalNoCase(view, name))
            return true;
    return false;
}

// Searches the index of the kind, which is built on the first call. A number that is no kind
// throws, as in typeSpec. The result points into the schema table and need not be copied or freed.
const AttributeDef* findAttribute(int type, std::string_view name)
{
    static const std::vector<std::vector<NamedAttribute>> index = makeAttributeIndex();
    const std::vector<NamedAttribute>& names = index.at(static_cast<std::size_t>(type));
    // Finds the first entry that is not less than the name. The name is folded during the
    // comparison, so a lookup allocates nothing.
    auto it = std::lower_bound(names.begin(), names.end(), name, [](const NamedAttribute& entry, std::string_view n) {
        return lessNoCase(entry.folded, n);
    });
    // The search stops at the place where the name would belong, so the entry there still has to
    // be compared. "LibraryO" stops at "libraryonline", which differs, and the result is nullptr.
    return it != names.end() && equalNoCase(it->folded, name) ? it->def : nullptr;
}

// Maps spellings to one storage name, so that "HOST" and "dmhost" on a drive manager both become
// "DMHost". A name outside the schema keeps its case as given.
std::string canonicalAttribute(int type, std::string_view name)
{
    const AttributeDef* attr = findAttribute(type, name);
    return attr != nullptr ? std::string(attr->name) : std::string(name);
}

// The edges along which kinds are joined. Each target attribute is the key of its kind, and each
// referring attribute is a stored one. Kinds without a direct link meet through others: a volume
// reaches its library by way of its cartridge, in two steps. A mount has two such paths of equal
// length, through cartridge or drive, so reordering the entries can change results.
const std::vector<LinkSpec>& links()
{
    // Listed from the referring side; their order breaks ties between
    // equally short paths from one kind to another.
    static const std::vector<LinkSpec> all = {
        {Drive, "CartridgePCL", Cartridge, "CartridgePCL"},
        {Slot, "CartridgePCL", Cartridge, "CartridgePCL"},
        {Volume, "CartridgePCL", Cartridge, "CartridgePCL"},
        {Mount, "CartridgePCL", Cartridge, "CartridgePCL"},
        {Mount, "DriveName", Drive, "DriveName"},
        {Mount, "VolumeName", Volume, "VolumeName"},
        {Task, "theTaskCartridgePCL", Cartridge, "CartridgePCL"},
        {Task, "theTaskDriveName", Drive, "DriveName"},
        {DriveManager, "DriveName", Drive, "DriveName"},
        {Cartridge, "CartridgeGroupName", CartridgeGroup, "CartridgeGroupName"},
        {Drive, "DriveGroupName", DriveGroup, "DriveGroupName"},
        {Slot, "SlotGroupName", SlotGroup, "SlotGroupName"},
        {CartridgeGroupApplication, "CartridgeGroupName", CartridgeGroup, "CartridgeGroupName"},
        {CartridgeGroupApplication, "ApplicationName", Application, "ApplicationName"},
        {DriveGroupApplication, "DriveGroupName", DriveGroup, "DriveGroupName"},
        {DriveGroupApplication, "ApplicationName", Application, "ApplicationName"},
        {Ai, "ApplicationName", Application, "ApplicationName"},
        {DriveCartridgeAccess, "DriveName", Drive, "DriveName"},
        {DriveCartridgeAccess, "CartridgePCL", Cartridge, "CartridgePCL"},
        {Drive, "LibraryName", Library, "LibraryName"},
        {Cartridge, "LibraryName", Library, "LibraryName"},
        {Slot, "LibraryName", Library, "LibraryName"},
        {SlotGroup, "LibraryName", Library, "LibraryName"},
        {Task, "LibraryName", Library, "LibraryName"},
    };
    return all;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    // Folding never changes a length, so names of different sizes cannot be equal, and the loop
    // below may index both by the same i.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// Lets ordered containers keyed by name ignore case. It treats two names as equivalent exactly
// when equalNoCase does, and as it takes string_view, a transparent lookup needs no temporary
// string.
bool NoCaseLess::operator()(std::string_view a, std::string_view b) const
{
    return lessNoCase(a, b);
}

} // namespace catalogue
