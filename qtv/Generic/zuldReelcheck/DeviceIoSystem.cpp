/*
 * Forwards each device call straight to the system call of the same name, so results and errno
 * reach the caller unchanged, through one shared object without state.
 */
#include "DeviceIo.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class SystemDeviceIo : public DeviceIo {
public:
    // The leading :: is required; a bare open would find this member first.
    int open(const char* path, int flags) override { return ::open(path, flags | O_CLOEXEC); }
    int ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
    ssize_t read(int fd, void* buffer, std::size_t count) override { return ::read(fd, buffer, count); }
    int close(int fd) override { return ::close(fd); }
};

} // namespace

DeviceIo& systemDeviceIo()
{
    static SystemDeviceIo io;
    return io;
}
