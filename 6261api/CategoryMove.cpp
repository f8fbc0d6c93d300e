/*
 * Turns a category into the name of its cartridge group and back, and moves volumes between groups
 * on the server. A move connects, looks the group up by name, creates and links it if need be,
 * moves the volume and disconnects. The status of the move alone is returned; a failed lookup or
 * link does not stop it.
 */
#include "CategoryMove.h"

#include "EmulatorConfig.h"
#include "ServerErrorTrace.h"
#include "Utils.h"
#include "ZULDInterface.h"
#include "zuldCatalogue.h"
#include "zuldService.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The task id of the request that links a new group to the emulator's
// application.
constexpr const char* LINK_TASK = "6261lmcga";

// Links the group to the application, so that the application may mount
// the volumes moved into it.
void linkGroup(ZULDHandle handle, const std::string& group, const char* client)
{
    // The name is placed between quotes in the command text below, so one that cannot be quoted is
    // not sent. The group then stays unlinked, but the caller still moves the volume.
    if (!Utils::isQuotable(client)) {
        Trace::getInstance()->write("Error: client name %s cannot be sent, cartridge group %s not linked", client,
                                    group.c_str());
        return;
    }
    const std::string command = std::string("create task[\"") + LINK_TASK +
                                "\"] type[CartridgeGroupApplication] set[\"CartridgeGroupName\" \"" + group +
                                "\" ] set[\"ApplicationName\" \"" + client + "\"];";
    zuldIEEECommand(handle, command.c_str(), command.size());
}

} // namespace

std::string CategoryMove::groupName(std::uint16_t category)
{
    // The longest name, "0xffff", needs seven bytes with its NUL.
    char name[8];
    std::snprintf(name, sizeof name, "0x%hx", category);
    return name;
}

bool CategoryMove::isAllowedTarget(std::uint16_t category)
{
    // 0xFF00 itself passes; 0xFF01 does not.
    return category <= LAST_ORDINARY_CATEGORY || category == EJECT_CATEGORY || category == ERROR_CATEGORY;
}

unsigned long CategoryMove::groupNumber(const char* group)
{
    return group != nullptr ? std::strtoul(group, nullptr, 0) : 0;
}

std::uint16_t CategoryMove::categoryOf(const char* group)
{
    // "0x100" gives 0x0100; a group named "0x12345" keeps its low 16 bits and gives 0x2345.
    return static_cast<std::uint16_t>(groupNumber(group) & 0xFFFF);
}

int CategoryMove::moveVolume(ZULDInterface& zuld, const char* volume, std::uint16_t category)
{
    Trace* trace = Trace::getInstance();
    const std::string group = groupName(category);
    zuld.admConnect();
    ZULDHandle handle = zuld.getAdmHandle();
    const std::string match = "streq(CartridgeGroup.\"CartridgeGroupName\" \"" + group + "\")";
    zuldCartridgeGroup found;
    std::memset(&found, 0, sizeof found);
    long n = 1;
    int result = zuldGetCartridgeGroups(handle, 0, &n, &found, match.c_str(), nullptr);
    // A failed lookup and an empty one are treated alike. If the group exists after all, the move
    // below still decides the result, which overwrites the lookup's status.
    if (result != ZULD_OK || n < 1) {
        traceServerError(handle, result, "getting cartridge group " + group);
        zuldCreateCartridgeGroup(handle, group.c_str(), 0, 0);
        linkGroup(handle, group, getZULDClient());
    }
    trace->write("Moving volume %s into CartridgeGroup %s", volume, group.c_str());
    result = zuldMoveToCartridgeGroup(handle, volume, group.c_str());
    if (result != ZULD_OK) {
        traceServerError(handle, result, "moving volume");
    }
    zuld.admDisconnect();
    return result;
}
