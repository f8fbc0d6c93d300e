// The one way the event watcher reaches its library: a device file of the
// maker's library driver (a name under "/dev/", open and the system's
// ioctl) or a library of the daemon (liborv). Tests put a scripted port in.
#pragma once

#include <memory>
#include <string>

class LibraryPort {
public:
    virtual ~LibraryPort() = default;
    // 0, or -1 with errno set; the record as the request code says.
    virtual int request(unsigned code, void* record) = 0;
    virtual void close() = 0;
};

// Opens name by the road its form chooses; null with errno set on failure.
std::unique_ptr<LibraryPort> OpenLibraryPort(const std::string& name);
