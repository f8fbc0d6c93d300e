/*
 * Mounts a volume in two phases. execute checks the connection, category and drive, then picks the
 * volume with findNamedVolume or, for a blank serial, findCategoryVolume. It asks the server for
 * the mount, registers a wait entry if a completion message is wanted, moves the volume to its
 * target category and sends the initial response last. postExecute later turns the task's status
 * and return code into the mount-complete message.
 */
#include "PLFMount01.h"

#include "CategoryMove.h"
#include "EmulatorConfig.h"
#include "InitialResponse41.h"
#include "MountCompleteResponse20.h"
#include "PLFRequest31.h"
#include "ServerErrorTrace.h"
#include "Utils.h"
#include "ZULDInterface.h"
#include "zuldCatalogue.h"
#include "zuldService.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A failed mount that the server would not keep waiting for a drive.
constexpr byte CC_NOT_SERVED = 0x21;

// The match selects volumes by the group name of their cartridge, which CategoryMove::groupName
// derives from the category number.
std::string groupMatch(std::uint16_t category)
{
    return "streq(Cartridge.\"CartridgeGroupName\" \"" + CategoryMove::groupName(category) + "\")";
}

// The first six characters of a volume name, the rest NULs.
void copyVolser(char (&volser)[InitialResponse41::VOLSER_SIZE], const char* name)
{
    std::memset(volser, 0, sizeof volser);
    // ABC123L6 becomes ABC123, and AB12 is followed by two NULs. strnlen stops at the end of a
    // short name, and a full serial has no terminator.
    std::memcpy(volser, name, strnlen(name, sizeof volser));
}

} // namespace

int PLFMount01::execute()
{
    Trace* trace = Trace::getInstance();
    const PLFRequest31& request = *plfRequest;
    const bool required = messageRequired();
    InitialResponse41 response;
    prepareInitialResponse(response);
    const std::string taskId = getTaskId();
    const unsigned int driveIndex = getDriveIndex();

    trace->write("Start-Mount(%d): %d - %d - %d", request.getOrigin(), request.getDestination(), request.getDrive(),
                 static_cast<int>(driveIndex));
    traceMessageNotRequired();

    ZULDInterface zuld;
    ZULDHandle handle = zuld.getHandle();
    zuldDrive drive;
    const byte refused = prepareDriveOrder(zuld, response, drive);
    if (refused != InitialResponse41::ERA_ACCEPTED) {
        return answer(response, refused);
    }
    trace->write("Mount using drive %s", drive.name);

    zuldVolume volume;
    // No mount has been requested yet, so a refusal here needs no wait entry and nothing undone.
    const byte era =
        isAnyVolume() ? findCategoryVolume(handle, volume, response) : findNamedVolume(handle, volume, response);
    if (era != InitialResponse41::ERA_ACCEPTED) {
        return answer(response, era);
    }

    // A host from getMountHost takes the place of the request's own host in the server call; the
    // trace shows both.
    const char* mountHost = getMountHost() != nullptr ? getMountHost() : request.getIPHost();
    const bool blocking = blockMounts();
    const bool wait = syncMount();
    const bool readonly = readonlyCartridge();
    trace->write("Mounting for host %s volume %s into drive %s using task id %s, host %s, use %s mode, wait for "
                 "completion: %s, readonly cartridge mount: %s",
                 request.getIPHost(), volume.name, drive.name, taskId.c_str(), mountHost,
                 blocking ? "blocking" : "immediate", wait ? "yes" : "no", readonly ? "true" : "false");
    // The task id ties the server's task to the wait entry added below. With wait set the mount
    // has ended when the call returns, so the initial response is held back that long.
    const int result = zuldMountVolumeAcc(handle, volume.name, drive.name, nullptr, nullptr, mountHost, blocking, wait,
                                          taskId.c_str(), nullptr, readonly);

    // The refusal leaves before a wait entry is added or a category is moved.
    if (result != ZULD_OK && required) {
        traceServerError(handle, result, "mounting volume");
        answer(response, InitialResponse41::ERA_SERVER_REFUSED);
        zuld.disconnect();
        trace->write("Stop-Mount(%d): %d - %d - %d", request.getOrigin(), request.getDestination(), request.getDrive(),
                     static_cast<int>(driveIndex));
        return 0;
    }
    // Recorded before the wait entry is added, so that the entry meets a task already marked as
    // ended.
    if (result == ZULD_OK && wait) {
        // A mount waited for has ended already; the wait list finds it so.
        TaskIdKeeper().addTaskId(taskId, TaskIdKeeper::kMount, volume.name, drive.name,
                                 CompletionResponse::TASK_SUCCESS);
    }
    // When a completion message is wanted the mount call has succeeded by now, as a failure
    // returned above. Index 0 registers the entry without a drive, although prepareDriveOrder
    // filled one in.
    if (required) {
        zuld.addWaitRequest(plfRequest, taskId, driveIndex != 0 ? &drive : nullptr, &volume);
    }
    zuld.disconnect();

    // A target of 0 leaves the volume in its category; any other value has passed
    // checkTargetCategory before the mount.
    const std::uint16_t target = getTargetCategory();
    if (target != 0) {
        CategoryMove::moveVolume(zuld, volume.name, target);
    }
    trace->write("Stop-Mount(%d): %d - %d - %d", request.getOrigin(), request.getDestination(), request.getDrive(),
                 static_cast<int>(driveIndex));
    return answer(response, InitialResponse41::ERA_ACCEPTED);
}

byte PLFMount01::findNamedVolume(ZULDHandle handle, zuldVolume& volume, InitialResponse41& response) const
{
    const std::string volser = getVolserText();
    Trace::getInstance()->write("Mount using volume %s", volser.c_str());
    // The serial is echoed before the lookup, so a volume-not-found answer carries it as well.
    echoVolser(response);
    const int result = getVolumeByName(handle, volser.c_str(), volume);
    if (result != ZULD_OK) {
        traceServerError(handle, result, "getting volume " + volser);
        return InitialResponse41::ERA_VOLUME_NOT_FOUND;
    }
    return InitialResponse41::ERA_ACCEPTED;
}

byte PLFMount01::findCategoryVolume(ZULDHandle handle, zuldVolume& volume, InitialResponse41& response) const
{
    Trace* trace = Trace::getInstance();
    std::vector<zuldVolume> candidates(SEARCH_LIST_SIZE);
    std::uint16_t category = getSourceCategory();
    trace->write("Mount: Searching CartridgeGroup (Category) 0x%hx", category);
    // n goes in as the room in the list and comes back as the count, so it is set again before the
    // second search.
    long n = SEARCH_LIST_SIZE;
    int result = zuldGetVolumes(handle, 0, &n, candidates.data(), groupMatch(category).c_str(), nullptr);
    // The alternate is tried only when the server reports nothing for the source category, not
    // when the volumes found there are all busy. An alternate of 0 means none was given.
    if (result == ZULD_NOT_FOUND && getAltSourceCategory() != 0) {
        category = getAltSourceCategory();
        trace->write("Searching alternate CartridgeGroup (Category) 0x%hx", category);
        n = SEARCH_LIST_SIZE;
        result = zuldGetVolumes(handle, 0, &n, candidates.data(), groupMatch(category).c_str(), nullptr);
    }
    if (result != ZULD_OK) {
        // category is the one searched last. Nothing found and any other server error lead to
        // different ERA codes.
        traceServerError(handle, result, "searching for cat. volume " + CategoryMove::groupName(category));
        return result == ZULD_NOT_FOUND ? InitialResponse41::ERA_NO_CATEGORY_VOLUME
                                        : InitialResponse41::ERA_VOLUME_NOT_FOUND;
    }

    // A volume whose cartridge some task holds would keep the mount
    // waiting behind that task.
    const char* pcl = "";
    // Takes the first candidate, in the server's order, that no task holds. The bound keeps the
    // index within the 128 entries even if n comes back larger.
    for (long i = 0; i < std::min(n, SEARCH_LIST_SIZE); ++i) {
        pcl = candidates[i].pcl;
        // Such a PCL cannot be put between the quotes of the match below, so the candidate is
        // passed over.
        if (!Utils::isQuotable(pcl)) {
            continue;
        }
        // The second condition joins the cartridge to the tasks' cartridges by id, so a record
        // comes back only if a task refers to this cartridge.
        const std::string match = std::string("and(streq(Cartridge.\"CartridgePCL\" \"") + pcl +
                                  "\")streq(TaskCartridge.\"CartridgeId\" Cartridge.\"CartridgeId\"))";
        zuldCartridge busy;
        long one = 1;
        result = zuldGetCartridges(handle, 0, &one, &busy, match.c_str(), nullptr);
        // Not found means that the cartridge is free. Success means busy, and an error also moves
        // on to the next candidate, so a volume is chosen only when the server has reported no
        // task for it.
        if (result == ZULD_NOT_FOUND) {
            volume = candidates[i];
            char volser[InitialResponse41::VOLSER_SIZE];
            // The host named no volume, so the response tells it which one was chosen.
            copyVolser(volser, volume.name);
            response.setVolser(volser);
            return InitialResponse41::ERA_ACCEPTED;
        }
    }
    // No candidate was free. The trace shows the result of the last query and the PCL of the last
    // candidate looked at, which may have been a skipped one.
    traceServerError(handle, result, "searching for cat. volume " + std::string(pcl));
    return InitialResponse41::ERA_NO_CATEGORY_VOLUME;
}

int PLFMount01::postExecute(zuldDrive*, zuldVolume* volume, int status, int returnCode)
{
    MountCompleteResponse20 complete;
    plfRequest->fillCompletion(complete);
    complete.setVolume(volume);
    Trace::getInstance()->write("Mount::postExecute(0x%x): %d - %d",
                                static_cast<unsigned int>(plfRequest->getMessageId()), status, returnCode);
    // Only a mount the server would not queue for a drive reports 0x21;
    // codes 3 and 4 count as plain failures.
    const byte otherwise = blockMounts() || returnCode == ZULD_COMMUNICATION_FAILURE || returnCode == 4
                               ? CompletionResponse::CC_FAILED
                               : CC_NOT_SERVED;
    // With blockMounts false, a return code of 5 offers 0x21 to completionCode, while 4 offers
    // CC_FAILED; with blockMounts true both offer CC_FAILED.
    complete.setCompletionCode(CompletionResponse::completionCode(status, returnCode, otherwise));
    plfRequest->sendAnswer(complete);
    return 0;
}
