// The verbs of a volume's life on a cartridge: allocate, deallocate and
// erase (scratch).

#include "CatalogueQuery.h"
#include "CatalogueService.h"

#include <algorithm>
#include <cctype>

namespace catalogue {

// The candidates are narrowed in steps: first the request's match, then the named cartridge if
// there is one, then the first that is free. The volume is added only after all of these have
// succeeded.
CatalogueService::Final CatalogueService::allocate(const Request& r)
{
    auto name = r.quoted("volname");
    if (!name || name->empty())
        throw RequestError("allocate needs a volume name");
    if (cat_.find(Volume, "VolumeName", *name) != nullptr)
        throw Refused(Message::VolumeExists, "Volume " + *name);
    Query q;
    q.driver = Cartridge;
    // The order decides which cartridge is used, because the search below stops at the first free
    // row.
    q.order = parseOrder("strlohi(Cartridge.\"CartridgePCL\")");
    std::optional<Expr> match;
    r.readMatch(q, match);
    std::vector<Row> rows = select(cat_, q);
    // The agent names the cartridge itself.
    if (auto pcl = r.quoted("cartridge"))
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Row& row) { return cat_.text(*row[Cartridge], "CartridgePCL") != *pcl; }),
                   rows.end());
    // No candidate at all is reported as nothing found; candidates that exist but cannot take a
    // volume get CartridgeTaken further down.
    if (rows.empty())
        throw Refused(Message::NothingFound, "no cartridge for Volume " + *name);
    // Free means that the volume count is the text "0" and the state does not begin with "defined"
    // in any capitals. Seven characters are the length of that word; a shorter or empty state is
    // compared whole and passes.
    auto free = std::find_if(rows.begin(), rows.end(), [&](const Row& row) {
        const Object& cart = *row[Cartridge];
        return cat_.text(cart, "CartridgeNumberVolumes") == "0" &&
               !equalNoCase(cat_.text(cart, "CartridgeState").substr(0, 7), "defined");
    });
    if (free == rows.end())
        throw Refused(Message::CartridgeTaken, "every cartridge that matches holds a volume");
    const Object& cart = *(*free)[Cartridge];
    std::string pcl = cat_.text(cart, "CartridgePCL");
    // The volume takes over the application of its cartridge. The reply gives the volume name
    // first and the PCL second.
    cat_.add(Volume,
             {{"VolumeName", *name}, {"CartridgePCL", pcl}, {"ApplicationName", cat_.text(cart, "ApplicationName")}});
    return successResponse(r.taskId, textClause({*name, pcl}));
}

// Several volumes may carry the same name, and all of them go. They are gathered first so that
// nothing is removed from the list while it is being walked.
CatalogueService::Final CatalogueService::deallocate(const Request& r)
{
    auto name = r.quoted("volname");
    if (!name)
        throw RequestError("deallocate needs a volume name");
    std::vector<const Object*> volumes;
    for (const auto& v : cat_.objects(Volume))
        if (cat_.text(*v, "VolumeName") == *name)
            volumes.push_back(v.get());
    if (volumes.empty())
        throw Refused(Message::NothingFound, "Volume " + *name);
    // A mount is looked up by volume name and use by cartridge. Either one on a single volume
    // refuses the request before any volume is removed.
    for (const Object* v : volumes)
        if (cat_.find(Mount, "VolumeName", *name) != nullptr || cartridgeBusy(cat_.text(*v, "CartridgePCL")))
            throw Refused(Message::VolumeMounted, "Volume " + *name);
    for (const Object* v : volumes)
        cat_.remove(*v);
    return successResponse(r.taskId, "");
}

CatalogueService::Final CatalogueService::erase(const Request& r)
{
    std::vector<Expr> terms = parseTerms(r.required("type"));
    // Anything but a single word becomes the empty string, which the check of the kind then
    // refuses.
    std::string what = terms.size() == 1 && terms[0].kind == Expr::Kind::Word ? terms[0].text : "";
    std::transform(what.begin(), what.end(), what.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    // "EjectVolume" is lowered to "ejectvolume", so eject is true and dropping five letters leaves
    // the kind "volume". A bare "eject" leaves nothing and is refused.
    bool eject = what.rfind("eject", 0) == 0;
    std::string kind = eject ? what.substr(5) : what;
    if (kind != "volume" && kind != "cartridge")
        throw RequestError("erase type is volume, ejectvolume, cartridge or ejectcartridge");
    Query q;
    q.driver = kind == "volume" ? Volume : Cartridge;
    Expr match = parseMatch(r.required("match"));
    q.match = &match;
    std::vector<Row> rows = select(cat_, q);
    if (rows.empty())
        throw Refused(Message::NothingFound, "no " + kind + " to erase");

    std::vector<Object*> cartridges;
    std::vector<Object*> volumes;
    for (const Row& row : rows) {
        // A volume leads to its cartridge through the PCL, and that lookup may find none; a
        // cartridge row leads the other way, to every volume with its PCL. A cartridge is listed
        // twice if two of its volumes match, which merely sets its flag again.
        const Object* cart = q.driver == Volume
                                 ? cat_.find(Cartridge, "CartridgePCL", cat_.text(*row[Volume], "CartridgePCL"))
                                 : row[Cartridge];
        if (q.driver == Volume)
            volumes.push_back(&cat_.edit(*row[Volume]));
        else
            for (const auto& v : cat_.objects(Volume))
                if (cat_.text(*v, "CartridgePCL") == cat_.text(*cart, "CartridgePCL"))
                    volumes.push_back(v.get());
        if (cart != nullptr)
            cartridges.push_back(&cat_.edit(*cart));
    }
    // All volumes are checked before the first is changed, so a mounted one leaves the others
    // intact.
    for (const Object* v : volumes)
        if (cat_.find(Mount, "VolumeName", cat_.text(*v, "VolumeName")) != nullptr ||
            cartridgeBusy(cat_.text(*v, "CartridgePCL")))
            throw Refused(Message::VolumeMounted, cat_.describe(*v));
    // Erasing drops what the volume's owner knew of it.
    for (Object* v : volumes) {
        // The volume itself stays in the catalogue with its name and cartridge; only its mount
        // count and user attributes are reset.
        cat_.set(*v, "VolumeNumberMounts", "0");
        for (const char* user :
             {"UserAttribute1", "UserAttribute2", "UserAttribute3", "UserAttribute4", "UserAttribute5"})
            cat_.unset(*v, user);
    }
    // Ejecting only marks the cartridge here. It keeps its slot until a move changes that.
    if (eject)
        for (Object* cart : cartridges)
            cat_.set(*cart, "EjectPending", "true");
    return successResponse(r.taskId, "");
}

} // namespace catalogue
