// One opened special file of the maker's tape device driver, one operation
// per driver request. A failed request becomes an exception that carries
// the drive's sense bytes (fixed format).
#pragma once

#include "DeviceIo.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

struct orv_request_sense;

class SenseError {
public:
    unsigned char buffer[128] = {};
    std::size_t bufferLength = 0;
};

class ScsiException {
public:
    explicit ScsiException(const SenseError& sense);
    unsigned char key() const { return buffer[2] & 0x0F; }
    unsigned char asc() const { return buffer[12]; }
    unsigned char ascq() const { return buffer[13]; }

    unsigned char buffer[128] = {};
    std::size_t bufferLength = 0;
};

class OpenException {
public:
    explicit OpenException(int number);
    int error;
    std::string errorString;
};

class SystemException {
public:
    explicit SystemException(int number);
    int error;
    std::string errorString;
};

class InquiryData {
public:
    std::string vendor;         // 8 characters
    std::string product;        // the first 8 characters of the product identification
    std::string vendorSpecific; // the 4-character revision
};

class InquiryPage {
public:
    char data[255] = {};
    std::size_t length = 0;
};

class LogsensePage {
public:
    unsigned char data[1024] = {};
    std::size_t length = 0;
};

// Fixed-format sense bytes from the driver's request-sense record.
SenseError senseFromRecord(const orv_request_sense& record);

class OrvDeviceDriver {
public:
    OrvDeviceDriver();
    explicit OrvDeviceDriver(DeviceIo& io);
    ~OrvDeviceDriver();
    OrvDeviceDriver(const OrvDeviceDriver&) = delete;
    OrvDeviceDriver& operator=(const OrvDeviceDriver&) = delete;

    // Read-only, non-blocking; nothing happens when already open. Throws OpenException.
    void open(const char* path);
    void close();
    bool isOpen() const { return fd >= 0; }

    int tapeOp(short op);
    void rewind();
    void unload();
    void load();
    int erase();
    void reserve();
    int release();
    void tur();
    // Throws SystemException when the request itself fails.
    SenseError requestSense();
    InquiryData inquiry();
    InquiryPage inquiryPage(int page);
    LogsensePage logsense(unsigned char page);
    ssize_t read(void* buffer, std::size_t count);

    // A negative result fetches the sense and throws ScsiException with it.
    int checkError(int rc);

private:
    int fd = -1;
    DeviceIo* io;
};
