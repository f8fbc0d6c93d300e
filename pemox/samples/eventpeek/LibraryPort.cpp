/*
 * Hides two kinds of connection behind one interface: a file descriptor served by the system's
 * ioctl, or a daemon descriptor served by the orvatl calls. The name's prefix picks the kind, and
 * the returned object owns its descriptor, closing it on close() or at the latest on destruction.
 */
#include "LibraryPort.h"

#include "orvatl.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr const char* DEVICE_PREFIX = "/dev/";

class DevicePort : public LibraryPort {
public:
    explicit DevicePort(int fd) : fd_(fd) {}
    ~DevicePort() override { close(); }

    int request(unsigned code, void* record) override { return ioctl(fd_, code, record); }
    void close() override
    {
        if (fd_ >= 0) {
            ::close(fd_);
            // Marks the descriptor as gone, so the destructor after an explicit close() does not
            // close a number the system may have reused.
            fd_ = -1;
        }
    }

private:
    int fd_;
};

class DaemonPort : public LibraryPort {
public:
    explicit DaemonPort(int descriptor) : descriptor_(descriptor) {}
    ~DaemonPort() override { close(); }

    int request(unsigned code, void* record) override { return ioctl_orvatl(descriptor_, code, record); }
    void close() override
    {
        if (descriptor_ >= 0) {
            close_orvatl(descriptor_);
            descriptor_ = -1;
        }
    }

private:
    int descriptor_;
};

} // namespace

std::unique_ptr<LibraryPort> OpenLibraryPort(const std::string& name)
{
    if (name.compare(0, std::char_traits<char>::length(DEVICE_PREFIX), DEVICE_PREFIX) == 0) {
        const int fd = open(name.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        return std::make_unique<DevicePort>(fd);
    }
    const int descriptor = open_orvatl(name.c_str());
    if (descriptor < 0) {
        return nullptr;
    }
    return std::make_unique<DaemonPort>(descriptor);
}
