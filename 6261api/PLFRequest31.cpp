/*
 * Turns a host's order frame into an order object, runs it and supplies the fields that tie the
 * answers to the request. execute() first makes sure the host table can be written, then has the
 * factory build the order from the order block. postExecute() builds it again from the same block
 * when the server task has ended, so the frame is the link between the two calls.
 */
#include "PLFRequest31.h"

#include "CompletionResponse.h"
#include "HostManager.h"
#include "InitialResponse41.h"
#include "PLFCommand.h"
#include "PLFCommandFactory.h"
#include "SubsystemDataResponse.h"

#include <memory>

namespace {

// The volume serial field of the answer to an unknown order: one blank and
// five NULs, as hosts expect it.
constexpr char UNSUPPORTED_VOLSER[InitialResponse41::VOLSER_SIZE] = {0x20, 0, 0, 0, 0, 0};

} // namespace

int PLFRequest31::execute()
{
    // The table is written again only after an earlier write failed. If that succeeds, the order
    // goes ahead as usual.
    if (HostManager::lastWriteFailed() && getHostLink() != nullptr && getHostLink()->hostTable().sync() != 0) {
        // The answer could carry no stored message id, so the order is not
        // carried out; the host tries again.
        InitialResponse41 response;
        fillResponseHeader(response);
        response.setPLFMessageId(getMessageId());
        response.setChannelAdapter(getChannelAdapter());
        // The serial lies at an offset within the order block, not within the frame, and is
        // returned as received.
        response.setVolser(reinterpret_cast<const char*>(getPLFCommand() + PLFCommand::VOLSER));
        response.setERACode(InitialResponse41::ERA_SERVER_REFUSED);
        sendAnswer(response);
        return 0;
    }
    // The order object is destroyed on return; nothing it stores in itself reaches postExecute().
    std::unique_ptr<PLFCommand> order(PLFCommandFactory().createCommand(getPLFCommand(), PLF_COMMAND_SIZE, this));
    if (order != nullptr) {
        return order->execute();
    }
    InitialResponse41 response;
    fillResponseHeader(response);
    response.setPLFMessageId(getMessageId());
    response.setChannelAdapter(getChannelAdapter());
    response.setVolser(UNSUPPORTED_VOLSER);
    response.setERACode(InitialResponse41::ERA_NOT_SUPPORTED);
    sendAnswer(response);
    return 0;
}

int PLFRequest31::postExecute(zuldDrive* drive, zuldVolume* volume, int status, int returnCode)
{
    std::unique_ptr<PLFCommand> order(PLFCommandFactory().createCommand(getPLFCommand(), PLF_COMMAND_SIZE, this));
    return order != nullptr ? order->postExecute(drive, volume, status, returnCode) : 0;
}

byte PLFRequest31::getTailFormat() const
{
    return data[TAIL_FORMAT];
}
byte PLFRequest31::getTailOpt1() const
{
    return data[TAIL_OPT1];
}
byte PLFRequest31::getTailOpt2() const
{
    return data[TAIL_OPT2];
}
byte PLFRequest31::getTailOpt3() const
{
    return data[TAIL_OPT3];
}
// Points into this request's own buffer, so it is valid no longer than the request.
const byte* PLFRequest31::getPathGroupId() const
{
    return data + PATH_GROUP_ID;
}
byte PLFRequest31::getChannelAdapter() const
{
    return data[CHANNEL_ADAPTER];
}
const byte* PLFRequest31::getPLFCommand() const
{
    return data + PLF_COMMAND;
}
const byte* PLFRequest31::getLastTailFormat() const
{
    return data + LAST_TAIL_FORMAT;
}
const byte* PLFRequest31::getChannelAddress() const
{
    return data + CHANNEL_ADDRESS;
}

void PLFRequest31::fillCompletion(CompletionResponse& response) const
{
    fillResponseHeader(response);
    response.setDrive(getDrive());
    response.setRequestMessageId(getMessageId());
    response.setChannelAdapter(getChannelAdapter());
}

// Unlike a completion, this sets no drive byte.
void PLFRequest31::fillSubsystemData(SubsystemDataResponse& response) const
{
    fillResponseHeader(response);
    response.setChannelAdapter(getChannelAdapter());
    response.setPLFMessageId(getMessageId());
}
