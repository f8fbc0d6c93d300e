// The maker's Windows tape driver in front of one drive: each operation is
// one buffered device-control request (or a read), and a failed one throws
// with the Windows error and the drive's sense as the driver reports it.
#pragma once

#include "QelDriverRecords.h"

#include <windows.h>

#include <string>

class OpenException {
public:
    DWORD error;
};

class ScsiException {
public:
    QelRequestSense sense;
    DWORD error;
    // The sense bytes the record holds: the driver's count, never more
    // than the record has room for.
    unsigned long senseBytes() const;
};

class SerialException {
public:
    std::string serialNumber;
};

// The identity the inquiry record carries, each text cut at its width or
// its first zero byte.
struct QelIdentity {
    std::string vendor;
    std::string product;
    std::string revision;
    std::string serialNumber;
};

class QelDeviceDriver {
public:
    QelDeviceDriver() = default;
    QelDeviceDriver(const QelDeviceDriver&) = delete;
    QelDeviceDriver& operator=(const QelDeviceDriver&) = delete;
    ~QelDeviceDriver() { close(); }

    void open(const char* path);
    void close();

    // One request with `buffer` as input and output; on failure the
    // drive's sense is read once and thrown with the request's error.
    void controlRequest(DWORD code, void* buffer, DWORD size);
    void tapeOp(short operation);
    QelIdentity inquiry();
    QelLogSense logsense(int page);
    QelRequestSense requestSense();
    DWORD read(void* buffer, DWORD size);
    DWORD write(const void* buffer, DWORD size);

private:
    // The failure of the last request, with the sense the driver gives;
    // the request sense is not repeated when it fails itself.
    ScsiException failure(DWORD error);

    HANDLE handle_ = INVALID_HANDLE_VALUE;
};
