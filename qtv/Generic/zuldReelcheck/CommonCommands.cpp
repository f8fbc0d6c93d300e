/*
 * Builds SCSI commands: the constructors choose the CDB length, put the operation code into byte 0
 * and the fields at their fixed offsets, and, where data moves, size the data buffer and set the
 * direction. Fields wider than a byte go in big-endian through putBigEndian. A buffer that cannot
 * be sized makes a constructor throw, while setters that resize it return the result to the
 * caller. The getters decode what the device left in the buffer, so they belong after the command
 * has run.
 */
#include "CommonCommands.h"

#include "ByteOrder.h"

#include <new>

// Turns the error code of setIoDataLength into an exception, because a constructor has no return
// value to report it with.
void requireDataBuffer(ScsiCommand& cmd, std::size_t length)
{
    if (cmd.setIoDataLength(length) != 0) {
        throw std::bad_alloc();
    }
}

namespace {

// Byte 2 of LOG SENSE and MODE SENSE: page control in bits 6-7, page code below.
int setPageControlBits(unsigned char* cdb, unsigned char pageControl)
{
    // Keeps the page code and replaces the top two bits: byte 0x0D with page control 1 becomes
    // 0x4D. The cast drops bits of `pageControl` above the lowest two.
    cdb[2] = static_cast<unsigned char>((cdb[2] & 0x3F) | (pageControl << 6));
    return 0;
}

int setPageCodeBits(unsigned char* cdb, unsigned char pageCode)
{
    // Keeps the page control. `pageCode` is not masked, so it must be at most 0x3F or it would
    // spill into those bits.
    cdb[2] = static_cast<unsigned char>((cdb[2] & 0xC0) | pageCode);
    return 0;
}

} // namespace

// No buffer and no direction are set: the command moves no data, and its status is the answer.
ScsiCmdTestUnitReady::ScsiCmdTestUnitReady() : ScsiCommand(CDBLEN_6)
{
    getCdb()[0] = 0x00;
}

ScsiCmdRequestSense::ScsiCmdRequestSense(unsigned char transferLength) : ScsiCommand(CDBLEN_6)
{
    getCdb()[0] = 0x03;
    getCdb()[4] = transferLength;
    requireDataBuffer(*this, transferLength);
    setDataDirection(SCSI_DATA_IN);
}

int ScsiCmdRequestSense::setTransferLength(unsigned char length)
{
    // The length in the CDB and the buffer size have to change together, or the device could be
    // told to send more than there is room for.
    getCdb()[4] = length;
    return setIoDataLength(length);
}

ScsiCmdLogSense::ScsiCmdLogSense(unsigned char pageControl, unsigned char pageCode, unsigned short parameterPointer,
                                 unsigned short allocationLength)
    : ScsiCommand(CDBLEN_10)
{
    unsigned char* c = getCdb();
    c[0] = 0x4D;
    // Same layout as the two helpers above produce, written in one go because the byte is still
    // unset.
    c[2] = static_cast<unsigned char>((pageControl << 6) | pageCode);
    putBigEndian(c + 5, 2, parameterPointer);
    // Bytes 7 and 8, high byte first: a length of 0x0400 is stored as 04 00.
    putBigEndian(c + 7, 2, allocationLength);
    requireDataBuffer(*this, allocationLength);
    setDataDirection(SCSI_DATA_IN);
}

int ScsiCmdLogSense::setPageControl(unsigned char pageControl)
{
    return setPageControlBits(getCdb(), pageControl);
}

int ScsiCmdLogSense::setPageCode(unsigned char pageCode)
{
    return setPageCodeBits(getCdb(), pageCode);
}

int ScsiCmdLogSense::setParameterPointer(unsigned short pointer)
{
    putBigEndian(getCdb() + 5, 2, pointer);
    return 0;
}

int ScsiCmdLogSense::setTransferLength(unsigned short length)
{
    putBigEndian(getCdb() + 7, 2, length);
    return setIoDataLength(length);
}

// Bytes 2 and 3 of the page hold the length of what follows the 4-byte header, so 01 2C (300)
// gives 304. The result is 0 after a failed command or with a buffer shorter than the header. It
// is the length the device states and can be larger than the buffer.
int ScsiCmdLogSense::getPageLength() const
{
    if (getExecutionStatus() != 0 || getIoDataLength() < 4) {
        return 0;
    }
    return static_cast<int>(getBigEndian(getIoData() + 2, 2)) + 4;
}

ScsiCmdLoadUnload::ScsiCmdLoadUnload(bool load) : ScsiCommand(CDBLEN_6), loadDrive(load)
{
    getCdb()[0] = 0x1B;
    // Bit 0 of byte 4 selects the direction: 1 loads the medium, 0 unloads it.
    getCdb()[4] = loadDrive ? 1 : 0;
    setTimeOut(720);
}

int ScsiCmdLoadUnload::setLoadDrive(bool load)
{
    loadDrive = load;
    return 0;
}

ScsiCmdRewind::ScsiCmdRewind() : ScsiCommand(CDBLEN_6)
{
    getCdb()[0] = 0x01;
    setTimeOut(720);
}

ScsiCmdErase::ScsiCmdErase() : ScsiCommand(CDBLEN_6)
{
    getCdb()[0] = 0x19;
    // Bit 0 asks for the long erase, which goes on to the end of the tape; hence a timeout 20
    // times that of a rewind.
    getCdb()[1] = 0x01;
    setTimeOut(14400);
}

ScsiCmdRead::ScsiCmdRead(unsigned int length) : ScsiCommand(CDBLEN_6)
{
    getCdb()[0] = 0x08;
    // With the fixed-block bit clear, the length in bytes 2 to 4 counts bytes and not blocks. It
    // has to fit those 24 bits.
    getCdb()[1] = 0x00;
    putBigEndian(getCdb() + 2, 3, length);
    requireDataBuffer(*this, length);
    setDataDirection(SCSI_DATA_IN);
}

ScsiCmdWrite::ScsiCmdWrite(const unsigned char* data, unsigned int length) : ScsiCommand(CDBLEN_6)
{
    getCdb()[0] = 0x0A;
    getCdb()[1] = 0x00;
    putBigEndian(getCdb() + 2, 3, length);
    requireDataBuffer(*this, length);
    // The data is copied into the command's own buffer, so the caller's array need not outlive the
    // constructor. The buffer must have been sized first.
    for (unsigned int i = 0; i < length; ++i) {
        getIoData()[i] = data[i];
    }
    setDataDirection(SCSI_DATA_OUT);
}

ScsiCmdReserve::ScsiCmdReserve() : ScsiCommand(CDBLEN_6)
{
    getCdb()[0] = 0x16;
}

ScsiCmdRelease::ScsiCmdRelease() : ScsiCommand(CDBLEN_6)
{
    getCdb()[0] = 0x17;
}

// Shared by the read and write forms, which differ in operation code and direction. Offset and
// length take three bytes each: an offset of 0x012345 is stored as 01 23 45 in bytes 3 to 5.
ScsiCmdBufferTransfer::ScsiCmdBufferTransfer(unsigned char operation, ScsiDataDirection direction, unsigned char mode,
                                             unsigned char bufferId, unsigned long offset,
                                             unsigned long parameterListLength)
    : ScsiCommand(CDBLEN_10)
{
    unsigned char* c = getCdb();
    c[0] = operation;
    // The mode has three bits here; higher ones are cut off.
    c[1] = mode & 7;
    c[2] = bufferId;
    putBigEndian(c + 3, 3, offset);
    putBigEndian(c + 6, 3, parameterListLength);
    requireDataBuffer(*this, parameterListLength);
    setDataDirection(direction);
}

int ScsiCmdBufferTransfer::setMode(unsigned char mode)
{
    getCdb()[1] = mode & 7;
    return 0;
}

int ScsiCmdBufferTransfer::setBufferId(unsigned char bufferId)
{
    getCdb()[2] = bufferId;
    return 0;
}

int ScsiCmdBufferTransfer::setOffset(unsigned long offset)
{
    putBigEndian(getCdb() + 3, 3, offset & 0xFFFFFFul);
    return 0;
}

int ScsiCmdBufferTransfer::setParameterListLength(unsigned long length)
{
    putBigEndian(getCdb() + 6, 3, length & 0xFFFFFFul);
    return setIoDataLength(length);
}

ScsiCmdReadBuffer::ScsiCmdReadBuffer(unsigned char mode, unsigned char bufferId, unsigned long offset,
                                     unsigned long parameterListLength)
    : ScsiCmdBufferTransfer(0x3C, SCSI_DATA_IN, mode, bufferId, offset, parameterListLength)
{
}

// Reserves the buffer but does not fill it: the caller has to place the bytes to send there before
// the command runs.
ScsiCmdWriteBuffer::ScsiCmdWriteBuffer(unsigned char mode, unsigned char bufferId, unsigned long offset,
                                       unsigned long parameterListLength)
    : ScsiCmdBufferTransfer(0x3B, SCSI_DATA_OUT, mode, bufferId, offset, parameterListLength)
{
    setTimeOut(300);
}

ScsiCmdSendDiagnostic::ScsiCmdSendDiagnostic(bool pageFlag, bool selfTest, unsigned short parameterLength)
    : ScsiCommand(CDBLEN_6)
{
    unsigned char* c = getCdb();
    c[0] = 0x1D;
    // The two flags are separate bits, so setting both gives 0x14.
    c[1] = static_cast<unsigned char>((pageFlag ? 0x10 : 0) | (selfTest ? 0x04 : 0));
    putBigEndian(c + 3, 2, parameterLength);
    requireDataBuffer(*this, parameterLength);
    // A length of 0 means that no parameter list follows, so the command must not announce a
    // transfer.
    setDataDirection(parameterLength != 0 ? SCSI_DATA_OUT : SCSI_DATA_NO_XFER);
}

int ScsiCmdSendDiagnostic::setParameterLength(unsigned char length)
{
    getCdb()[3] = 0;
    getCdb()[4] = length;
    setDataDirection(length != 0 ? SCSI_DATA_OUT : SCSI_DATA_NO_XFER);
    return 0;
}

int ScsiCmdSendDiagnostic::setSelfTestFlag(bool selfTest)
{
    // Changes bit 2 alone and leaves the page flag as it is.
    getCdb()[1] = static_cast<unsigned char>(selfTest ? getCdb()[1] | 0x04 : getCdb()[1] & ~0x04);
    return 0;
}

int ScsiCmdSendDiagnostic::setPageFlag(bool pageFlag)
{
    // Changes bit 4 alone and leaves the self-test flag as it is.
    getCdb()[1] = static_cast<unsigned char>(pageFlag ? getCdb()[1] | 0x10 : getCdb()[1] & ~0x10);
    return 0;
}

// Length in bytes 3 and 4, matched by a buffer of the same size for the device's answer.
ScsiCmdReceiveDiagnostic::ScsiCmdReceiveDiagnostic(unsigned short parameterLength) : ScsiCommand(CDBLEN_6)
{
    getCdb()[0] = 0x1C;
    putBigEndian(getCdb() + 3, 2, parameterLength);
    requireDataBuffer(*this, parameterLength);
    setDataDirection(SCSI_DATA_IN);
}

int ScsiCmdReceiveDiagnostic::setParameterLength(unsigned short length)
{
    putBigEndian(getCdb() + 3, 2, length);
    return setIoDataLength(length);
}

namespace {

// Mode data lengths of 0 ask for the largest transfer a 6-byte CDB allows.
unsigned char modeLength(unsigned char length)
{
    // A length of 0 becomes 255, the largest value of the one-byte length field; 12 stays 12.
    return length == 0 ? 255 : length;
}

} // namespace

ScsiCmdModeSense6::ScsiCmdModeSense6(bool dbd, unsigned char pageControl, unsigned char pageCode,
                                     unsigned char allocationLength)
    : ScsiCommand(CDBLEN_6)
{
    unsigned char* c = getCdb();
    c[0] = 0x1A;
    c[1] = dbd ? 0x08 : 0;
    c[2] = static_cast<unsigned char>((pageControl << 6) | pageCode);
    c[4] = modeLength(allocationLength);
    // Sized from the CDB byte and not from the argument, so that a length of 0 gets the 255 bytes
    // the device is told about.
    requireDataBuffer(*this, c[4]);
    setDataDirection(SCSI_DATA_IN);
}

int ScsiCmdModeSense6::setPageControl(unsigned char pageControl)
{
    return setPageControlBits(getCdb(), pageControl);
}

int ScsiCmdModeSense6::setPageCode(unsigned char pageCode)
{
    return setPageCodeBits(getCdb(), pageCode);
}

int ScsiCmdModeSense6::setDBDFlag(bool dbd)
{
    // Writes the whole byte, as this flag is the one thing the class keeps in it.
    getCdb()[1] = dbd ? 0x08 : 0;
    return 0;
}

int ScsiCmdModeSense6::setTransferLength(unsigned char length)
{
    getCdb()[4] = modeLength(length);
    return setIoDataLength(getCdb()[4]);
}

ScsiCmdModeSelect6::ScsiCmdModeSelect6(unsigned char length) : ScsiCommand(CDBLEN_6)
{
    getCdb()[0] = 0x15;
    // Bit 4 says that the parameter data follows the standard page format.
    getCdb()[1] = 0x10;
    getCdb()[4] = modeLength(length);
    requireDataBuffer(*this, getCdb()[4]);
    setDataDirection(SCSI_DATA_OUT);
}

int ScsiCmdModeSelect6::setTransferLength(unsigned char length)
{
    // As in the constructor, 0 stands for 255, and the buffer takes its size from the stored byte.
    getCdb()[4] = modeLength(length);
    return setIoDataLength(getCdb()[4]);
}

ScsiCmdReadCapacity::ScsiCmdReadCapacity() : ScsiCommand(CDBLEN_10)
{
    getCdb()[0] = 0x25;
    requireDataBuffer(*this, 128);
    setDataDirection(SCSI_DATA_IN);
}

ScsiCmdPersReserveIn::ScsiCmdPersReserveIn(bool serviceAction) : ScsiCommand(CDBLEN_10)
{
    getCdb()[0] = 0x5E;
    // Chooses between the two reads offered here: 1 for the reservation, 0 for the registered
    // keys.
    getCdb()[1] = serviceAction ? 1 : 0;
    // 0x0400 is the 1024 of the buffer below; the two must stay equal.
    putBigEndian(getCdb() + 7, 2, 0x0400);
    requireDataBuffer(*this, 1024);
    setDataDirection(SCSI_DATA_IN);
}

ScsiCmdReportLuns::ScsiCmdReportLuns(unsigned long allocationLength) : ScsiCommand(CDBLEN_12)
{
    getCdb()[0] = 0xA0;
    // Four bytes, 6 to 9, high byte first.
    putBigEndian(getCdb() + 6, 4, allocationLength);
    requireDataBuffer(*this, allocationLength);
    setDataDirection(SCSI_DATA_IN);
}

int ScsiCmdReportLuns::setAllocationLength(unsigned long length)
{
    putBigEndian(getCdb() + 6, 4, length);
    return setIoDataLength(length);
}

// The first four bytes give the length of the list in bytes, at 8 per entry: 24 means 3 LUNs. The
// count is the device's and can exceed the entries that fit the buffer.
unsigned long ScsiCmdReportLuns::getNumberOfAttachedLuns() const
{
    if (getIoDataLength() < 4) {
        return 0;
    }
    return static_cast<unsigned long>(getBigEndian(getIoData(), 4) / 8);
}

// Entries follow an 8-byte header, so index 0 starts at 8 and index 1 at 16. An entry that does
// not fit whole gives nullptr: in a 24-byte buffer index 1 ends exactly at 24 and is valid, index
// 2 is not.
const unsigned char* ScsiCmdReportLuns::lunEntry(unsigned long index) const
{
    const std::size_t at = 8 + 8 * static_cast<std::size_t>(index);
    return at + 8 <= getIoDataLength() ? getIoData() + at : nullptr;
}

// Returns all eight bytes as one number. 0 also stands for an entry outside the buffer, so compare
// the index with the buffer's size where the difference matters.
std::uint64_t ScsiCmdReportLuns::getAttachedLun(unsigned long index) const
{
    const unsigned char* entry = lunEntry(index);
    return entry != nullptr ? getBigEndian(entry, 8) : 0;
}

unsigned char ScsiCmdReportLuns::getAddressMethod(unsigned long index) const
{
    const unsigned char* entry = lunEntry(index);
    // The top two bits of the entry's first byte name the addressing method, 0 to 3.
    return entry != nullptr ? entry[0] >> 6 : 0;
}

unsigned long ScsiCmdReportLuns::getLunViaAddressMethod(unsigned long index) const
{
    const unsigned char* entry = lunEntry(index);
    if (entry == nullptr) {
        return 0;
    }
    switch (entry[0] >> 6) {
    case 0:
        return entry[1];
    case 1:
        // The number has 14 bits, the low six of byte 0 and all of byte 1. For 41 02 the shift
        // gives 0x4100, the mask removes the method bits to leave 0x0100, and the result is
        // 0x0102, or 258.
        return ((static_cast<unsigned long>(entry[0]) << 8) & 0x3FFF) | entry[1];
    case 2:
        // The LUN is in the low five bits; the upper three are masked off, so 0x25 gives 5.
        return entry[1] & 0x1F;
    // Method 3 is not decoded and gives 0, the same value as for a missing entry.
    default:
        return 0;
    }
}
