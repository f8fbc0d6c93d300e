// The verb cpshow: a private page of the library about one of its
// cartridges. The only page the stand-in knows is the capacity page
// "PT_tced_pcl_<PCL>_slot_<slot>", the slot left empty for a cartridge in a
// drive. Its capacities are the cartridge's attributes MaximumCapacity and
// RemainingCapacity (decimal), which a fixture gives as +MaximumCapacity=N.

#include "CatalogueDeviceBlocks.h"
#include "CatalogueQuery.h"
#include "CatalogueService.h"

#include <cstdint>
#include <cstdlib>

namespace catalogue {

namespace {

constexpr std::string_view kPagePrefix = "PT_tced_pcl_";
constexpr std::string_view kSlotMark = "_slot_";

// The capacity page: 24 bytes, the remaining capacity as a big-endian word
// at byte 8 and the maximum at byte 16.
std::string capacityPage(std::uint32_t remaining, std::uint32_t maximum)
{
    std::vector<std::uint8_t> page(24, 0);
    for (int i = 0; i < 4; ++i) {
        page[8 + i] = static_cast<std::uint8_t>(remaining >> (24 - 8 * i));
        page[16 + i] = static_cast<std::uint8_t>(maximum >> (24 - 8 * i));
    }
    return base64Encode(page);
}

std::uint32_t capacity(const Catalogue& cat, const Object& cartridge, std::string_view attribute)
{
    const std::string text = cat.text(cartridge, attribute);
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value > UINT32_MAX)
        throw Refused(Message::NothingFound, "no " + std::string(attribute) + " for " + cat.describe(cartridge));
    return static_cast<std::uint32_t>(value);
}

} // namespace

CatalogueService::Final CatalogueService::cpshow(const Request& r)
{
    std::vector<Expr> type = parseTerms(r.required("cptype"));
    if (type.size() != 1 || type[0].kind != Expr::Kind::Word || type[0].text != "LM")
        throw RequestError("cptype is LM");
    const std::optional<std::string> page = r.quoted("cpreport");
    if (!page || page->compare(0, kPagePrefix.size(), kPagePrefix) != 0)
        throw RequestError("cpreport names no page the library keeps");
    const std::size_t mark = page->rfind(kSlotMark);
    if (mark == std::string::npos || mark < kPagePrefix.size())
        throw RequestError("cpreport names no slot");
    const std::string pcl = page->substr(kPagePrefix.size(), mark - kPagePrefix.size());
    const std::string slotName = page->substr(mark + kSlotMark.size());

    Expr match = parseMatch(r.required("match"));
    Query q;
    q.driver = Library;
    q.match = &match;
    std::vector<Row> libraries = select(cat_, q);
    if (libraries.size() != 1)
        throw Refused(Message::NothingFound,
                      "the match selects " + std::to_string(libraries.size()) + " libraries, not one");
    const std::string library = cat_.text(*libraries.front()[Library], "LibraryName");

    const Object* cartridge = cat_.find(Cartridge, "CartridgePCL", pcl);
    if (cartridge == nullptr || cat_.text(*cartridge, "LibraryName") != library)
        throw Refused(Message::NothingFound, "Cartridge " + pcl + " in library " + library);
    // The page is read where the cartridge is: the slot named, or a drive.
    const Object* holder =
        slotName.empty() ? cat_.find(Drive, "CartridgePCL", pcl) : cat_.find(Slot, "CartridgePCL", pcl);
    if (holder == nullptr || (!slotName.empty() && cat_.text(*holder, "SlotName") != slotName))
        throw Refused(Message::NothingFound,
                      cat_.describe(*cartridge) + (slotName.empty() ? " in no drive" : " not in slot " + slotName));
    const std::uint32_t maximum = capacity(cat_, *cartridge, "MaximumCapacity");
    const std::uint32_t remaining = capacity(cat_, *cartridge, "RemainingCapacity");
    return successResponse(r.taskId, textClause({capacityPage(remaining, maximum)}));
}

} // namespace catalogue
