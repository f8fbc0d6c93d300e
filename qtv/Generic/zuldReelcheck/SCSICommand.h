// One SCSI command: its CDB, data and sense buffers, time-out and, after a
// back end has executed it, its outcome.
#pragma once

#include <cstddef>
#include <memory>

// The value is the number of CDB bytes, so the constructor uses it directly as the allocation
// size.
enum CDBLength { CDBLEN_6 = 6, CDBLEN_10 = 10, CDBLEN_12 = 12, CDBLEN_16 = 16 };

enum ScsiDataDirection { SCSI_DATA_NO_XFER = 0, SCSI_DATA_IN = 1, SCSI_DATA_OUT = 2 };

// Owns its three buffers, which is why it cannot be copied. Set the CDB, the data buffer and the
// direction before execution; read the status values, the sense bytes and the transferred length
// afterwards.
class ScsiCommand {
public:
    // Room for sense bytes, and also the length getSenseDataLength() reports: it is the buffer's
    // size, not the number of bytes a device returned.
    static constexpr std::size_t SENSE_LENGTH = 32;
    static constexpr int ALLOCATION_FAILED = 6;

    explicit ScsiCommand(CDBLength length);
    ScsiCommand(const ScsiCommand&) = delete;
    ScsiCommand& operator=(const ScsiCommand&) = delete;

    // Replaces the buffer with a zeroed one, so pointers from an earlier getIoData() become
    // invalid. Length 0 releases the buffer and counts as success.
    int setIoDataLength(std::size_t length);
    // Clears the CDB as well as resizing it, so the opcode and the other fields must be written
    // after this call.
    int setCdbLength(std::size_t length);
    int setCallBackFunction(void* callBack);
    int setTimeOut(unsigned long seconds);
    int setDataDirection(ScsiDataDirection direction);

    void setExecutionStatus(int status) { executionStatus = status; }
    void setTargetStatus(unsigned char status) { targetStatus = status; }
    void setHostStatus(unsigned char status) { hostStatus = status; }
    void setTimeoutOccured(bool occured) { timeoutOccured = occured; }
    void setAdditionalFailureCode(unsigned long code) { additionalFailureCode = code; }
    // Bytes of the data buffer the device did not fill (the back end's residual).
    void setResidual(std::size_t bytes) { residual = bytes; }

    unsigned char* getSenseData() const { return senseData.get(); }
    std::size_t getSenseDataLength() const { return senseLength; }
    unsigned char* getIoData() const { return ioData.get(); }
    std::size_t getIoDataLength() const { return ioLength; }
    unsigned long getTimeOut() const { return timeOut; }
    ScsiDataDirection getDataDirection() const { return dataDirection; }
    unsigned char* getCdb() const { return cdb.get(); }
    std::size_t getCdbLength() const { return cdbLength; }
    int getExecutionStatus() const { return executionStatus; }
    unsigned char getTargetStatus() const { return targetStatus; }
    unsigned char getHostStatus() const { return hostStatus; }
    bool getTimeoutOccured() const { return timeoutOccured; }
    unsigned long getAdditionalFailureCode() const { return additionalFailureCode; }
    // Data bytes the device actually delivered: the buffer less the residual.
    std::size_t getTransferredLength() const { return residual < ioLength ? ioLength - residual : 0; }

    // True when a response code is present. The key, ASC and ASCQ getters do not test this
    // themselves, and their 0 may simply mean that no sense arrived.
    bool isSenseDataValid() const;
    unsigned char getSenseKey() const;
    unsigned char getASC() const;
    unsigned char getASCQ() const;
    bool clearSenseData();

private:
    std::unique_ptr<unsigned char[]> ioData;
    std::size_t ioLength = 0;
    std::unique_ptr<unsigned char[]> senseData;
    std::size_t senseLength = SENSE_LENGTH;
    std::unique_ptr<unsigned char[]> cdb;
    std::size_t cdbLength = 0;
    // In seconds; the Linux back end converts to milliseconds, so 30 becomes 30000.
    unsigned long timeOut = 30;
    ScsiDataDirection dataDirection = SCSI_DATA_NO_XFER;
    void* pfnCallBack = nullptr;
    // Starts non-zero, so a command that was never executed does not read as successful. The back
    // end can also return before it sets any outcome, and then these starting values remain.
    int executionStatus = 2;
    unsigned char targetStatus = 255;
    unsigned char hostStatus = 255;
    bool timeoutOccured = false;
    unsigned long additionalFailureCode = 0;
    // With a 36-byte buffer, a residual of 6 means that 30 bytes were delivered. The initial 0
    // makes the whole buffer count as delivered until a back end reports otherwise.
    std::size_t residual = 0;
};

// Prints the command's sense bytes when the device returned any.
void checkAndPrintCmdSenseError(ScsiCommand& cmd);
