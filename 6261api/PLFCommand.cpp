/*
 * Decodes the order block and holds the steps that several orders share. The constructor copies
 * the block, the getters read their fields from that copy, and the static lookups fetch one server
 * record each. An order's execute starts with prepareInitialResponse, then connects through
 * connectServer or prepareDriveOrder, and hands its ERA code to answer, which sends the response.
 */
#include "PLFCommand.h"

#include "CategoryMove.h"
#include "InitialResponse41.h"
#include "PLFRequest31.h"
#include "ServerErrorTrace.h"
#include "Utils.h"
#include "ZULDInterface.h"
#include "zuldCatalogue.h"
#include "zuldService.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr byte EBCDIC_BLANK = 0x40;

// One record whose match compares an attribute with a text from a frame or
// a server record; the text is checked first, as a match goes to the
// server unchanged.
template <class Record, class Getter>
int getOneMatching(ZULDHandle handle, const char* reference, const char* value, Record& record, Getter getter)
{
    if (!Utils::isQuotable(value)) {
        return ZULD_NOT_FOUND;
    }
    // The reference Volume."VolumeName" with the value ABC123 gives streq(Volume."VolumeName"
    // "ABC123").
    const std::string match = std::string("streq(") + reference + " \"" + value + "\")";
    std::memset(&record, 0, sizeof record);
    // n goes in as room for one record and comes back as the number found. A successful call that
    // leaves n at 0 is turned into ZULD_NOT_FOUND, so callers have a single result to test.
    long n = 1;
    int result = getter(handle, 0, &n, &record, match.c_str(), nullptr);
    return result == ZULD_OK && n < 1 ? ZULD_NOT_FOUND : result;
}

} // namespace

PLFCommand::PLFCommand(const byte* buffer, unsigned int length, PLFRequest31* request) : plfRequest(request)
{
    // Fields beyond the end of a short block, or of a null buffer, read as 0. The mount and
    // demount orders take a target category of 0 as no move.
    std::memset(command, 0, sizeof command);
    if (buffer != nullptr) {
        std::memcpy(command, buffer, length < BUFFER_SIZE ? length : BUFFER_SIZE);
    }
}

PLFCommand::~PLFCommand() = default;

int PLFCommand::execute()
{
    return 0;
}

// Does nothing by default, which suits an order such as the audit that finishes within execute.
int PLFCommand::postExecute(zuldDrive*, zuldVolume*, int, int)
{
    return 0;
}

byte PLFCommand::getOrder() const
{
    return command[ORDER];
}
byte PLFCommand::getFlags() const
{
    return command[FLAGS];
}
byte PLFCommand::getFormat() const
{
    return command[FORMAT];
}
PLFRequest31* PLFCommand::getRequest() const
{
    return plfRequest;
}

bool PLFCommand::messageRequired() const
{
    return (getFlags() & MESSAGE_REQUIRED) != 0;
}

const byte* PLFCommand::getVolser() const
{
    return command + VOLSER;
}

// All six bytes must be blanks; a field of zero bytes counts as a named volume.
bool PLFCommand::isAnyVolume() const
{
    for (std::size_t i = 0; i < VOLSER_SIZE; ++i) {
        if (command[VOLSER + i] != EBCDIC_BLANK) {
            return false;
        }
    }
    return true;
}

std::string PLFCommand::getVolserText() const
{
    // The seventh byte stays zero and ends the string even when all six positions are filled.
    byte ascii[VOLSER_SIZE + 1] = {};
    std::memcpy(ascii, getVolser(), VOLSER_SIZE);
    LM6261Message::convertToAscii(ascii, VOLSER_SIZE);
    return std::string(reinterpret_cast<const char*>(ascii));
}

// The bytes 0x01 0x2C at the offset give 0x012C, which is 300.
std::uint16_t PLFCommand::getBlockUnsigned16(std::size_t at) const
{
    return static_cast<std::uint16_t>(LmFrame::readBigEndian(command + at, 2));
}

std::uint16_t PLFCommand::getTargetCategory() const
{
    return getBlockUnsigned16(TARGET_CATEGORY);
}
std::uint16_t PLFCommand::getSourceCategory() const
{
    return getBlockUnsigned16(SOURCE_CATEGORY);
}
std::uint16_t PLFCommand::getAltSourceCategory() const
{
    return getBlockUnsigned16(ALT_SOURCE_CATEGORY);
}

std::string PLFCommand::getTaskId() const
{
    // Sixteen characters hold "0x", eight hex digits and the terminator; message id 26 gives 0x1a.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned int>(plfRequest->getMessageId()));
    return text;
}

// Destination 2 with drive byte 1 gives 3, the position that prepareDriveOrder passes to
// getDriveAt.
unsigned int PLFCommand::getDriveIndex() const
{
    return static_cast<unsigned int>(plfRequest->getDestination()) + plfRequest->getDrive();
}

// Asks for one drive from the given position on, without a match; success with n at 0 becomes
// ZULD_NOT_FOUND.
int PLFCommand::getDriveAt(ZULDHandle handle, unsigned int index, zuldDrive& drive)
{
    std::memset(&drive, 0, sizeof drive);
    long n = 1;
    int result = zuldGetDrives(handle, static_cast<long>(index), &n, &drive, nullptr, nullptr);
    return result == ZULD_OK && n < 1 ? ZULD_NOT_FOUND : result;
}

int PLFCommand::getVolumeByName(ZULDHandle handle, const char* name, zuldVolume& volume)
{
    return getOneMatching(handle, "Volume.\"VolumeName\"", name, volume, zuldGetVolumes);
}

int PLFCommand::getVolumeOnCartridge(ZULDHandle handle, const char* pcl, zuldVolume& volume)
{
    return getOneMatching(handle, "Cartridge.\"CartridgePCL\"", pcl, volume, zuldGetVolumes);
}

// The PLF message id set here is the same request id that getTaskId formats, so a response can be
// matched to its server task.
void PLFCommand::prepareInitialResponse(InitialResponse41& response) const
{
    plfRequest->fillResponseHeader(response);
    response.setDrive(plfRequest->getDrive());
    response.setPLFMessageId(plfRequest->getMessageId());
    response.setChannelAdapter(plfRequest->getChannelAdapter());
}

void PLFCommand::echoVolser(InitialResponse41& response) const
{
    // Six bytes without a terminator: setVolser must take them by fixed length, not as a C string.
    byte ascii[VOLSER_SIZE];
    std::memcpy(ascii, getVolser(), VOLSER_SIZE);
    LM6261Message::convertToAscii(ascii, VOLSER_SIZE);
    response.setVolser(reinterpret_cast<const char*>(ascii));
}

// The ERA code must be in place before sendAnswer. The result is 0 for a refusal too, so the
// outcome reaches the host only through the code.
int PLFCommand::answer(InitialResponse41& response, byte era) const
{
    response.setERACode(era);
    plfRequest->sendAnswer(response);
    return 0;
}

void PLFCommand::traceMessageNotRequired() const
{
    if (!messageRequired()) {
        Trace::getInstance()->write("Msg not required: 0x%x", getFlags());
    }
}

bool PLFCommand::connectServer(ZULDInterface& zuld) const
{
    ZULDHandle handle = zuld.getHandle();
    const int result = zuld.connect();
    if (result != ZULD_OK) {
        traceServerError(handle, result, "connecting to Zuld");
        return false;
    }
    return true;
}

// The modifier is written only on a refusal; an accepted response keeps the one it had.
byte PLFCommand::checkTargetCategory(InitialResponse41& response) const
{
    if (!CategoryMove::isAllowedTarget(getTargetCategory())) {
        response.setModifier(InitialResponse41::MODIFIER_TARGET_CATEGORY);
        return InitialResponse41::ERA_CATEGORY_REFUSED;
    }
    return InitialResponse41::ERA_ACCEPTED;
}

// The category is checked before the drive is looked up, so a refused one costs no drive query.
// Callers may use drive only after ERA_ACCEPTED. A position without a drive gets the same code as
// a failed connection.
byte PLFCommand::prepareDriveOrder(ZULDInterface& zuld, InitialResponse41& response, zuldDrive& drive) const
{
    if (!connectServer(zuld)) {
        return InitialResponse41::ERA_NOT_CONNECTED;
    }
    const byte era = checkTargetCategory(response);
    if (era != InitialResponse41::ERA_ACCEPTED) {
        return era;
    }
    ZULDHandle handle = zuld.getHandle();
    const int result = getDriveAt(handle, getDriveIndex(), drive);
    if (result != ZULD_OK) {
        traceServerError(handle, result, "reading number of drives");
        return InitialResponse41::ERA_NOT_CONNECTED;
    }
    return InitialResponse41::ERA_ACCEPTED;
}
