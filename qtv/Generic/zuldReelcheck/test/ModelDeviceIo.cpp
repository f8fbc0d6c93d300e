/*
 * Hands out its own descriptor numbers for served device paths and routes later ioctl and read
 * calls to the model behind the number; an unknown or closed descriptor fails with EBADF before a
 * model is asked.
 */
#include "ModelDeviceIo.h"

#include <cerrno>

int ModelDeviceIo::open(const char* path, int)
{
    const ServedDevice* device = devices_.find(path);
    if (device == nullptr) {
        errno = ENOENT;
        return -1;
    }
    // Numbers only count up, so a closed descriptor is not handed out again.
    open_[next_] = device;
    return next_++;
}

int ModelDeviceIo::ioctl(int fd, unsigned long request, void* argument)
{
    const auto it = open_.find(fd);
    if (it == open_.end()) {
        errno = EBADF;
        return -1;
    }
    return devices_.ioctl(*it->second, request, argument);
}

ssize_t ModelDeviceIo::read(int fd, void* buffer, std::size_t count)
{
    const auto it = open_.find(fd);
    if (it == open_.end()) {
        errno = EBADF;
        return -1;
    }
    return devices_.read(*it->second, buffer, count);
}

int ModelDeviceIo::close(int fd)
{
    if (open_.erase(fd) == 0) {
        errno = EBADF;
        return -1;
    }
    return 0;
}
