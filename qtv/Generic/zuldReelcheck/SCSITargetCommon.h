// The one tape drive a run of the SCSI drive utility works on: its address,
// open handle and identity. The platform part (open, execute, close) comes
// from the back end linked into the build.
#pragma once

#include "SCSICommand.h"

#include <cstdint>
#include <string>

#ifdef _WIN32
typedef void* osHANDLE;
#else
typedef int osHANDLE;
class DeviceIo;
#endif

class ScsiCmdInquiry : public ScsiCommand {
public:
    ScsiCmdInquiry(unsigned char pageCode, bool evpd, unsigned char length);
    int setPageCode(unsigned char pageCode);
    int setEnableVitalProductDataFlag(bool evpd);
    int setTransferLength(unsigned char length);
};

class ScsiTarget {
public:
    static constexpr unsigned char UNKNOWN = 255;
    // openDevice() without a complete address.
    static constexpr int ADDRESS_INCOMPLETE = 9;
    // The first inquiry after an open failed.
    static constexpr int INITIAL_INQUIRY_FAILED = 2;
    // checkSerialNumber(): the drive reports another serial number.
    static constexpr int SERIAL_MISMATCH = -1;

    ScsiTarget();
#ifndef _WIN32
    // Device access through `io` instead of the system calls.
    explicit ScsiTarget(DeviceIo& io);
#endif
    ScsiTarget(const ScsiTarget&) = default;
    ScsiTarget& operator=(const ScsiTarget&) = default;

    int operator==(const ScsiTarget& other) const;
    int operator<(const ScsiTarget& other) const;

    int setHostAdapterId(unsigned char id);
    int setTargetId(std::uint64_t id);
    int setLun(std::uint64_t id);
    int setBusNumber(unsigned char number);
    int setBusyBit(unsigned char bit);
    int setDeviceTyp(unsigned char typ);
    int setLengthTargetId(unsigned char length);
    int setLengthLun(unsigned char length);
    int setModelName(const char* name);
    int setVendorName(const char* name);
    int setFirmwareVersion(const char* version);
    int setDriverName(const char* name);
    int setSerialNumberInquiry(const char* serial);
    int setSerialNumberExpected(const char* serial);

    unsigned char getHostAdapterId() const
    {
        return hostAdapterId;
    }
    std::uint64_t getTargetId() const
    {
        return targetId;
    }
    std::uint64_t getLun() const
    {
        return lun;
    }
    unsigned char getBusNumber() const
    {
        return busNumber;
    }
    unsigned char getBusyBit() const
    {
        return busyBit;
    }
    unsigned char getDeviceTyp() const
    {
        return deviceTyp;
    }
    unsigned char getLengthTargetId() const
    {
        return lengthTargetId;
    }
    unsigned char getLengthLun() const
    {
        return lengthLun;
    }
    const char* getModelName() const
    {
        return modelName.c_str();
    }
    const char* getVendorName() const
    {
        return vendorName.c_str();
    }
    const char* getFirmwareVersion() const
    {
        return firmwareVersion.c_str();
    }
    const char* getDriverName() const
    {
        return driverName.c_str();
    }
    const char* getSerialNumberInquiry() const
    {
        return serialNumberInquiry.c_str();
    }
    const char* getSerialNumberExpected() const
    {
        return serialNumberExpected.c_str();
    }
    osHANDLE getDeviceHandle() const
    {
        return deviceHandle;
    }
    bool getAreInquiryDataSet() const
    {
        return areInquiryDataSet;
    }
    // The system error number of the last failed system call of the back
    // end (0 when none failed), so a caller reports that failure and not
    // whatever errno happens to hold later.
    int getSystemError() const
    {
        return systemError;
    }

    int openDevice(unsigned char host, unsigned long long target, unsigned char bus, unsigned long long lunId,
                   char* name);
    int openDevice();
    int scsiExecCDB(ScsiCommand& cmd);
    int closeDevice();
#ifndef _WIN32
    int resetDevice();
#endif

    int refreshInquiryData();
    int checkSerialNumber();
    int retrieveInitialInquiryData();

private:
    // Sends the standard inquiry (36 bytes) and takes the identity fields
    // from it; the command's status.
    int readStandardInquiry();
    // Sends for the unit serial number page (30 bytes) and takes the serial
    // when it fits; the command's status.
    int readSerialNumberPage();

    std::string modelName;
    std::string vendorName;
    std::string firmwareVersion;
    std::string driverName;
    std::string serialNumberInquiry;
    std::string serialNumberExpected;
    unsigned char deviceTyp = 255;
    unsigned char hostAdapterId = UNKNOWN;
    std::uint64_t targetId = UNKNOWN;
    std::uint64_t lun = UNKNOWN;
    unsigned char busNumber = UNKNOWN;
    unsigned char busyBit = 1;
    unsigned char lengthTargetId = 1;
    unsigned char lengthLun = 1;
#ifdef _WIN32
    osHANDLE deviceHandle = reinterpret_cast<osHANDLE>(-1);
    osHANDLE adapterHandle = reinterpret_cast<osHANDLE>(-1);
#else
    osHANDLE deviceHandle = -1;
    osHANDLE adapterHandle = -1;
    DeviceIo* deviceIo;
#endif
    bool areInquiryDataSet = false;
    int systemError = 0;
};
