// The base of every library order: a copy of the 18-byte order block and
// the 0x31 request that carries it. An order object lives for one call of
// execute or postExecute; whatever must last from one to the other travels
// in the wait list, never in the order.
#pragma once

#include "LmFrame.h"
#include "zuldcapi.h"

#include <cstddef>
#include <cstdint>
#include <string>

class InitialResponse41;
class PLFRequest31;
class ZULDInterface;

class PLFCommand {
public:
    static constexpr std::size_t BUFFER_SIZE = 2048;

    // Byte numbers within the order block.
    static constexpr std::size_t ORDER = LmFrame::OrderBlock::ORDER;
    static constexpr std::size_t FLAGS = LmFrame::OrderBlock::FLAGS;
    static constexpr std::size_t FORMAT = LmFrame::OrderBlock::FORMAT;
    static constexpr std::size_t VOLSER = LmFrame::OrderBlock::VOLSER;
    static constexpr std::size_t VOLSER_SIZE = LmFrame::OrderBlock::VOLSER_SIZE;
    static constexpr std::size_t TARGET_CATEGORY = LmFrame::OrderBlock::TARGET_CATEGORY;
    static constexpr std::size_t SOURCE_CATEGORY = LmFrame::OrderBlock::SOURCE_CATEGORY;
    static constexpr std::size_t ALT_SOURCE_CATEGORY = LmFrame::OrderBlock::ALT_SOURCE_CATEGORY;
    static constexpr std::size_t BLOCK_SIZE = LmFrame::OrderBlock::SIZE;

    // Flags bit: the host wants a completion message for this order.
    static constexpr byte MESSAGE_REQUIRED = LmFrame::OrderBlock::MESSAGE_REQUIRED;

    // Keeps the first min(length, BUFFER_SIZE) bytes of buffer (the rest 0);
    // request is not owned and outlives the order.
    PLFCommand(const byte* buffer, unsigned int length, PLFRequest31* request);
    virtual ~PLFCommand();
    PLFCommand(const PLFCommand&) = delete;
    PLFCommand& operator=(const PLFCommand&) = delete;

    virtual int execute();
    virtual int postExecute(zuldDrive* drive, zuldVolume* volume, int status, int returnCode);

    byte getOrder() const;
    byte getFlags() const;
    byte getFormat() const;
    PLFRequest31* getRequest() const;

    bool messageRequired() const;
    // The six EBCDIC bytes of the volume serial field.
    const byte* getVolser() const;
    // Six EBCDIC blanks: no named volume (any volume of a category, or
    // whatever is in the drive).
    bool isAnyVolume() const;
    // The serial in ASCII, up to its first NUL.
    std::string getVolserText() const;
    std::uint16_t getTargetCategory() const;
    std::uint16_t getSourceCategory() const;
    std::uint16_t getAltSourceCategory() const;

    // "0x%x" of the request's message id: names the order's task at the
    // server, in the task-id keeper and in the wait list.
    std::string getTaskId() const;
    // Destination plus drive byte: every server drive is a subsystem of its
    // own with the single device 0, numbered from 1 in the server's order.
    unsigned int getDriveIndex() const;

    // The drive at the given position of the server's drive order (0 and 1
    // both the first). The API status; 10 when there is none.
    static int getDriveAt(ZULDHandle handle, unsigned int index, zuldDrive& drive);
    // The volume of that name. The API status; 10 when there is none, and
    // also, with nothing sent, for a name that cannot be put between quotes.
    static int getVolumeByName(ZULDHandle handle, const char* name, zuldVolume& volume);
    // A volume of the cartridge with that PCL; as getVolumeByName.
    static int getVolumeOnCartridge(ZULDHandle handle, const char* pcl, zuldVolume& volume);

protected:
    // The initial response as every order starts it: header byte, the
    // request's origin, destination and drive byte, a new message id, the
    // request's message id and channel adapter.
    void prepareInitialResponse(InitialResponse41& response) const;
    // The requested serial goes back to the host exactly as it came.
    void echoVolser(InitialResponse41& response) const;
    // Puts the ERA code in, finishes and sends the response; 0, the result
    // of an order that has answered.
    int answer(InitialResponse41& response, byte era) const;

    // The trace line of an order whose host wants no completion message.
    void traceMessageNotRequired() const;
    // Whether the server handle answers; a failure is traced.
    bool connectServer(ZULDInterface& zuld) const;
    // ERA_ACCEPTED, or ERA_CATEGORY_REFUSED with the modifier that blames
    // the target category.
    byte checkTargetCategory(InitialResponse41& response) const;
    // What a drive order checks before it asks the server for anything:
    // the connection, the target category and the order's drive
    // (getDriveIndex), tracing a failure. ERA_ACCEPTED or
    // the code to answer with.
    byte prepareDriveOrder(ZULDInterface& zuld, InitialResponse41& response, zuldDrive& drive) const;

    std::uint16_t getBlockUnsigned16(std::size_t at) const;

    byte command[BUFFER_SIZE];
    PLFRequest31* plfRequest;
};
