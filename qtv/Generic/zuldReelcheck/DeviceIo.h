// The one seam through which the Linux drive utilities reach device files.
// Products use the system's calls; unit tests put device models behind it.
// Every call keeps the system's convention: -1 with errno on failure.
#pragma once

#include <cstddef>
#include <sys/types.h>

class DeviceIo {
public:
    virtual ~DeviceIo() = default;
    virtual int open(const char* path, int flags) = 0;
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
    virtual int close(int fd) = 0;
};

// The system's calls; descriptors are opened close-on-exec.
DeviceIo& systemDeviceIo();
