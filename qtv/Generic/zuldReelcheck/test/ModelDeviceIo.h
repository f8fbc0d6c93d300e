// The device seam bound to the device models in process: served paths
// open to descriptors of their own, their control requests reach the models.
#pragma once

#include "DeviceIo.h"
#include "ServedDevices.h"

#include <map>

class ModelDeviceIo : public DeviceIo {
public:
    explicit ModelDeviceIo(ServedDevices devices) : devices_(std::move(devices)) {}

    int open(const char* path, int flags) override;
    int ioctl(int fd, unsigned long request, void* argument) override;
    ssize_t read(int fd, void* buffer, std::size_t count) override;
    int close(int fd) override;

    std::size_t openCount() const { return open_.size(); }

private:
    ServedDevices devices_;
    std::map<int, const ServedDevice*> open_;
    int next_ = 1000;
};
