/*
 * Unmounts a cartridge in two phases. execute checks the connection, category and drive, looks the
 * volume up and asks the server to unmount under the request's task id. It then registers a wait
 * entry if a completion message is wanted, moves a known volume to its target category and sends
 * the initial response last. postExecute later builds the completion message from the status and
 * return code it is given; drive and volume are handed on through the wait entry, not through
 * members.
 */
#include "PLFDemount02.h"

#include "CategoryMove.h"
#include "DemountCompleteResponse21.h"
#include "InitialResponse41.h"
#include "PLFRequest31.h"
#include "ServerErrorTrace.h"
#include "ZULDInterface.h"
#include "zuldService.h"

#include <cstring>
#include <string>

int PLFDemount02::execute()
{
    Trace* trace = Trace::getInstance();
    const PLFRequest31& request = *plfRequest;
    const bool required = messageRequired();
    const std::string taskId = getTaskId();
    InitialResponse41 response;
    prepareInitialResponse(response);
    const int driveIndex = static_cast<int>(getDriveIndex());

    trace->write("Start-Demount(%d): %d - %d - %d", request.getOrigin(), request.getDestination(), request.getDrive(),
                 driveIndex);
    traceMessageNotRequired();

    ZULDInterface zuld;
    ZULDHandle handle = zuld.getHandle();
    zuldDrive drive;
    const byte refused = prepareDriveOrder(zuld, response, drive);
    if (refused != InitialResponse41::ERA_ACCEPTED) {
        return answer(response, refused);
    }
    // An empty drive is refused before any unmount is sent, even when the order names a volume.
    if (drive.loaded == 0) {
        return answer(response, InitialResponse41::ERA_DRIVE_EMPTY);
    }
    trace->write("Demount: drive %s", drive.name);

    // The volume only decides the completion message and the category move:
    // an unknown one does not stop the unmount.
    zuldVolume volume;
    int lookup;
    int result;
    // Both branches set lookup and result: lookup tells whether volume may be read, result whether
    // the server took the unmount. A named order passes only the serial to the server; a blank one
    // finds the volume through the drive's cartridge and unmounts by drive name.
    if (!isAnyVolume()) {
        const std::string volser = getVolserText();
        trace->write("Searching for volume %s", volser.c_str());
        lookup = getVolumeByName(handle, volser.c_str(), volume);
        if (lookup != ZULD_OK) {
            traceServerError(handle, lookup, "searching for volume " + volser);
        }
        trace->write("Unmounting volume %s from drive %s", volser.c_str(), drive.name);
        zuldDCA dca;
        std::memset(&dca, 0, sizeof dca);
        result = zuldUnmountVolume(handle, volser.c_str(), &dca, 0, taskId.c_str(), nullptr);
    } else {
        trace->write("Searching for volume on cartridge %s", drive.pcl);
        lookup = getVolumeOnCartridge(handle, drive.pcl, volume);
        if (lookup != ZULD_OK) {
            traceServerError(handle, lookup, "searching for volume " + std::string(drive.pcl));
        }
        trace->write("Unmounting drive %s", drive.name);
        result = zuldUnmountDrive(handle, drive.name, 0, taskId.c_str(), nullptr);
    }

    // The refusal leaves no wait entry behind and the volume's category as it was.
    if (result != ZULD_OK && required) {
        traceServerError(handle, result, "unmounting drive");
        answer(response, InitialResponse41::ERA_SERVER_REFUSED);
        zuld.disconnect();
        trace->write("Stop-Demount(%d): %d - %d - %d", request.getOrigin(), request.getDestination(),
                     request.getDrive(), driveIndex);
        return 0;
    }
    // After a failed lookup volume may never have been written, so the wait entry gets a null
    // instead and the category move is skipped.
    const bool found = lookup == ZULD_OK;
    if (required) {
        zuld.addWaitRequest(plfRequest, taskId, &drive, found ? &volume : nullptr);
    }
    zuld.disconnect();

    // A target of 0 asks for no move.
    const std::uint16_t target = getTargetCategory();
    if (target != 0 && found) {
        CategoryMove::moveVolume(zuld, volume.name, target);
    }
    trace->write("Stop-Demount(%d): %d - %d - %d", request.getOrigin(), request.getDestination(), request.getDrive(),
                 driveIndex);
    return answer(response, InitialResponse41::ERA_ACCEPTED);
}

int PLFDemount02::postExecute(zuldDrive*, zuldVolume* volume, int status, int returnCode)
{
    Trace* trace = Trace::getInstance();
    const unsigned int messageId = plfRequest->getMessageId();
    DemountCompleteResponse21 complete;
    plfRequest->fillCompletion(complete);
    // execute registers a null volume when its lookup failed, so the pointer is tested before the
    // name is read.
    trace->write("Demount::postExecute(0x%x): %d - %d - %s", messageId, status, returnCode,
                 volume != nullptr ? volume->name : "no volser found");
    complete.setVolume(volume);
    trace->write("Demount::postExecute(0x%x): %d - %d", messageId, status, returnCode);
    // A demount passes CC_FAILED in every case, where the mount chooses between two codes.
    complete.setCompletionCode(CompletionResponse::completionCode(status, returnCode, CompletionResponse::CC_FAILED));
    plfRequest->sendAnswer(complete);
    return 0;
}
