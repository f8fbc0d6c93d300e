/*
 * Moves a volume to another category for a host and reports the outcome. execute() prepares the
 * response, lets setCategory() do the checks and the move and return an ERA code, and sends the
 * answer. A successful move to the eject category is followed by a second message, sent from the
 * volume record that setCategory() filled in.
 */
#include "PLFSetVolumeCategory03.h"

#include "CategoryMove.h"
#include "EjectCompleteResponse23.h"
#include "InitialResponse41.h"
#include "PLFRequest31.h"
#include "ServerErrorTrace.h"
#include "ZULDInterface.h"
#include "zuldService.h"

#include <cstring>
#include <string>

namespace {

// API status of a failed move and the ERA code the host understands for it.
struct MoveFailure {
    // Different results may share a code: 10 and 20 both give 0x43. A result without a row gives
    // ERA_SERVER_REFUSED.
    int result;
    byte era;
};

constexpr MoveFailure moveFailures[] = {
    {7, 0x23}, {10, 0x43}, {19, 0x40}, {20, 0x43}, {24, 0x64}, {25, 0x66},
};

} // namespace

byte PLFSetVolumeCategory03::moveFailureEra(int result)
{
    for (const MoveFailure& f : moveFailures) {
        if (f.result == result) {
            return f.era;
        }
    }
    return InitialResponse41::ERA_SERVER_REFUSED;
}

int PLFSetVolumeCategory03::execute()
{
    const PLFRequest31& request = *plfRequest;
    InitialResponse41 response;
    prepareInitialResponse(response);
    ZULDInterface zuld;
    zuldVolume volume;
    // setCategory() can return before the record is read, so it starts out as zeros.
    std::memset(&volume, 0, sizeof volume);
    bool ejected = false;
    const byte era = setCategory(zuld, response, volume, ejected);
    Trace::getInstance()->write("End-Set Volume Category(%d): %d - %d - 0x%x", request.getOrigin(),
                                request.getDestination(), request.getDrive(),
                                static_cast<unsigned int>(getSourceCategory()));
    answer(response, era);
    // The host learns of the eject only after it has the order's outcome.
    if (ejected) {
        sendEjectComplete(volume);
    }
    return 0;
}

// The checks run in a fixed order and the first failure decides the ERA code. No move is tried
// until the volume is found and both categories have passed.
byte PLFSetVolumeCategory03::setCategory(ZULDInterface& zuld, InitialResponse41& response, zuldVolume& volume,
                                         bool& ejected) const
{
    Trace* trace = Trace::getInstance();
    const PLFRequest31& request = *plfRequest;
    ZULDHandle handle = zuld.getHandle();
    if (!connectServer(zuld)) {
        return InitialResponse41::ERA_NOT_CONNECTED;
    }

    const std::string volser = getVolserText();
    const std::uint16_t source = getSourceCategory();
    const std::uint16_t target = getTargetCategory();
    trace->write("Start-Set Volume Category(%d): %d - %d - %s - 0x%hx - 0x%hx", request.getOrigin(),
                 request.getDestination(), request.getDrive(), volser.c_str(), source, target);
    echoVolser(response);

    int result = getVolumeByName(handle, volser.c_str(), volume);
    if (result != ZULD_OK) {
        traceServerError(handle, result, "getting volume " + volser);
        return InitialResponse41::ERA_VOLUME_NOT_FOUND;
    }
    // The whole number, not its low 16 bits: a group 0x1ff10 is not the
    // category 0xff10.
    if (source != 0 && source != CategoryMove::groupNumber(volume.group)) {
        trace->write("Error: source category 0x%hx does not match volume category %s", source, volume.group);
        response.setModifier(InitialResponse41::MODIFIER_SOURCE_CATEGORY);
        return InitialResponse41::ERA_CATEGORY_REFUSED;
    }
    const byte refused = checkTargetCategory(response);
    if (refused != InitialResponse41::ERA_ACCEPTED) {
        return refused;
    }
    // The handle obtained above is not used after this point; the move gets the ZULDInterface
    // itself.
    zuld.disconnect();
    // Target 0 asks for no move. The order is accepted, but only after the volume and its source
    // category were checked.
    if (target == 0) {
        return InitialResponse41::ERA_ACCEPTED;
    }

    result = CategoryMove::moveVolume(zuld, volume.name, target);
    if (result != ZULD_OK) {
        return moveFailureEra(result);
    }
    // Set only behind a successful move, so a failed eject never produces an eject message.
    ejected = target == CategoryMove::EJECT_CATEGORY;
    return InitialResponse41::ERA_ACCEPTED;
}

// Needs the record of a volume that was found, because its name fills both serial fields.
void PLFSetVolumeCategory03::sendEjectComplete(const zuldVolume& volume) const
{
    EjectCompleteResponse23 complete;
    plfRequest->fillCompletion(complete);
    complete.setOperationVolser(volume.name);
    complete.setVisibleVolser(volume.name);
    complete.setCompletionCode(CompletionResponse::CC_COMPLETED);
    plfRequest->sendAnswer(complete);
}
