// One class per SCSI operation: each constructor fills the CDB and sizes
// the data buffer; setters rewrite only their own CDB bytes.
#pragma once

#include "SCSICommand.h"

#include <cstdint>

class ScsiCmdTestUnitReady : public ScsiCommand {
public:
    // No arguments are needed: TEST UNIT READY moves no data, so its whole answer lies in the
    // status and sense.
    ScsiCmdTestUnitReady();
};

class ScsiCmdRequestSense : public ScsiCommand {
public:
    // Explicit keeps a bare number from silently turning into a command. The CDB holds this length
    // in one byte, so 255 is the largest reply that can be asked for.
    explicit ScsiCmdRequestSense(unsigned char transferLength);
    int setTransferLength(unsigned char length);
};

class ScsiCmdLogSense : public ScsiCommand {
public:
    ScsiCmdLogSense(unsigned char pageControl, unsigned char pageCode, unsigned short parameterPointer,
                    unsigned short allocationLength);
    // Page control and page code share one CDB byte in LOG SENSE, the control in the top two bits
    // and the code in the low six. Changing either must leave the other's bits alone.
    int setPageControl(unsigned char pageControl);
    int setPageCode(unsigned char pageCode);
    int setParameterPointer(unsigned short pointer);
    // The field covers the 4-byte page header too: a page whose own length field says 84 needs 88
    // here to arrive whole.
    int setTransferLength(unsigned short length);
    // The whole returned page with its 4-byte header; 0 after a failure.
    int getPageLength() const;
};

class ScsiCmdLoadUnload : public ScsiCommand {
public:
    explicit ScsiCmdLoadUnload(bool load);
    int setLoadDrive(bool load);
    // Answers from the stored flag, so it does not decode the CDB; the flag and the CDB bit have
    // to change together.
    bool getLoadDrive() const { return loadDrive; }

private:
    bool loadDrive;
};

class ScsiCmdRewind : public ScsiCommand {
public:
    ScsiCmdRewind();
};

class ScsiCmdErase : public ScsiCommand {
public:
    ScsiCmdErase();
};

class ScsiCmdRead : public ScsiCommand {
public:
    explicit ScsiCmdRead(unsigned int length);
};

class ScsiCmdWrite : public ScsiCommand {
public:
    ScsiCmdWrite(const unsigned char* data, unsigned int length);
};

class ScsiCmdReserve : public ScsiCommand {
public:
    ScsiCmdReserve();
};

class ScsiCmdRelease : public ScsiCommand {
public:
    ScsiCmdRelease();
};

// READ BUFFER and WRITE BUFFER share their CDB layout.
class ScsiCmdBufferTransfer : public ScsiCommand {
public:
    int setMode(unsigned char mode);
    int setBufferId(unsigned char bufferId);
    // The offset and the length each get three bytes in the CDB, so 0xFFFFFF is the largest value
    // that fits, although the parameter type can hold more.
    int setOffset(unsigned long offset);
    int setParameterListLength(unsigned long length);

protected:
    // Protected, so that only a derived command picks the operation code and the direction, and
    // the two stay a matching pair.
    ScsiCmdBufferTransfer(unsigned char operation, ScsiDataDirection direction, unsigned char mode,
                          unsigned char bufferId, unsigned long offset, unsigned long parameterListLength);
};

class ScsiCmdReadBuffer : public ScsiCmdBufferTransfer {
public:
    // Takes neither operation nor direction, so a caller cannot ask for a read with an outgoing
    // transfer.
    ScsiCmdReadBuffer(unsigned char mode, unsigned char bufferId, unsigned long offset,
                      unsigned long parameterListLength);
};

class ScsiCmdWriteBuffer : public ScsiCmdBufferTransfer {
public:
    ScsiCmdWriteBuffer(unsigned char mode, unsigned char bufferId, unsigned long offset,
                       unsigned long parameterListLength);
};

class ScsiCmdSendDiagnostic : public ScsiCommand {
public:
    ScsiCmdSendDiagnostic(bool pageFlag, bool selfTest, unsigned short parameterLength);
    int setParameterLength(unsigned char length);
    // The self-test and page-format flags are separate bits of the same CDB byte, so setting one
    // must preserve the other.
    int setSelfTestFlag(bool selfTest);
    int setPageFlag(bool pageFlag);
};

class ScsiCmdReceiveDiagnostic : public ScsiCommand {
public:
    explicit ScsiCmdReceiveDiagnostic(unsigned short parameterLength);
    int setParameterLength(unsigned short length);
};

class ScsiCmdModeSense6 : public ScsiCommand {
public:
    // The one-byte allocation length limits the reply to 255 bytes, mode header and block
    // descriptors included; setting DBD asks the drive to leave the descriptors out.
    ScsiCmdModeSense6(bool dbd, unsigned char pageControl, unsigned char pageCode, unsigned char allocationLength);
    int setPageControl(unsigned char pageControl);
    int setPageCode(unsigned char pageCode);
    int setDBDFlag(bool dbd);
    int setTransferLength(unsigned char length);
};

class ScsiCmdModeSelect6 : public ScsiCommand {
public:
    explicit ScsiCmdModeSelect6(unsigned char length);
    int setTransferLength(unsigned char length);
};

class ScsiCmdReadCapacity : public ScsiCommand {
public:
    ScsiCmdReadCapacity();
};

class ScsiCmdPersReserveIn : public ScsiCommand {
public:
    // A bool can select only between two service actions.
    explicit ScsiCmdPersReserveIn(bool serviceAction);
};

class ScsiCmdReportLuns : public ScsiCommand {
public:
    explicit ScsiCmdReportLuns(unsigned long allocationLength);
    int setAllocationLength(unsigned long length);
    // The list length in a REPORT LUNS reply counts bytes at 8 per LUN, so a value of 24 there
    // stands for three LUNs.
    unsigned long getNumberOfAttachedLuns() const;
    std::uint64_t getAttachedLun(unsigned long index) const;
    // The method is the top two bits of the entry's first byte, and it decides how the bits after
    // it are to be read as a LUN.
    unsigned char getAddressMethod(unsigned long index) const;
    unsigned long getLunViaAddressMethod(unsigned long index) const;

private:
    // The 8-byte LUN entry `index`, or nullptr when the buffer does not hold it.
    const unsigned char* lunEntry(unsigned long index) const;
};

// Sizes the data buffer in a constructor; a failed allocation ends the
// construction (the buffers already made are freed by their owners).
void requireDataBuffer(ScsiCommand& cmd, std::size_t length);
