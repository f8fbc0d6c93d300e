/*
 * Manages the buffers of one SCSI command and reads the sense bytes that come back. Both resizable
 * buffers go through one helper, which drops the old contents and keeps pointer and length in
 * step. The sense getters use fixed-format offsets and give 0 when the buffer is too short for the
 * byte they want.
 */
#include "SCSICommand.h"

#include "commonUtil.h"

#include <cstring>
#include <new>

namespace {

// A zeroed buffer of `length` bytes, none for 0; a failed allocation leaves
// `buffer` empty and reports false.
bool allocateZeroed(std::unique_ptr<unsigned char[]>& buffer, std::size_t length)
{
    buffer.reset();
    if (length == 0) {
        return true;
    }
    // The trailing parentheses zero the bytes, and nothrow turns a failed allocation into a null
    // pointer that the setters report as ALLOCATION_FAILED.
    buffer.reset(new (std::nothrow) unsigned char[length]());
    return buffer != nullptr;
}

} // namespace

ScsiCommand::ScsiCommand(CDBLength length) : senseData(new unsigned char[SENSE_LENGTH]()), cdbLength(length)
{
    if (length != 0) {
        cdb.reset(new unsigned char[length]());
    }
}

int ScsiCommand::setIoDataLength(std::size_t length)
{
    const bool ok = allocateZeroed(ioData, length);
    // A failed allocation also sets the length to 0, so no caller sees a size without a buffer
    // behind it.
    ioLength = ok ? length : 0;
    return ok ? 0 : ALLOCATION_FAILED;
}

int ScsiCommand::setCdbLength(std::size_t length)
{
    const bool ok = allocateZeroed(cdb, length);
    cdbLength = ok ? length : 0;
    return ok ? 0 : ALLOCATION_FAILED;
}

int ScsiCommand::setCallBackFunction(void* callBack)
{
    pfnCallBack = callBack;
    return 0;
}

int ScsiCommand::setTimeOut(unsigned long seconds)
{
    timeOut = seconds;
    return 0;
}

int ScsiCommand::setDataDirection(ScsiDataDirection direction)
{
    dataDirection = direction;
    return 0;
}

// Bit 7 of byte 0 only says the information field is valid; a response
// code must be present as well.
bool ScsiCommand::isSenseDataValid() const
{
    // 0xF0 passes, since 0x70 remains after the mask; 0x80 alone does not.
    return senseLength != 0 && (senseData[0] & 0x7F) != 0;
}

unsigned char ScsiCommand::getSenseKey() const
{
    return senseLength > 2 ? senseData[2] & 0x0F : 0;
}

unsigned char ScsiCommand::getASC() const
{
    return senseLength > 12 ? senseData[12] : 0;
}

unsigned char ScsiCommand::getASCQ() const
{
    return senseLength > 13 ? senseData[13] : 0;
}

bool ScsiCommand::clearSenseData()
{
    std::memset(senseData.get(), 0, senseLength);
    return true;
}

void checkAndPrintCmdSenseError(ScsiCommand& cmd)
{
    if (cmd.isSenseDataValid()) {
        printSenseError(cmd.getSenseData(), cmd.getSenseDataLength());
    }
}
