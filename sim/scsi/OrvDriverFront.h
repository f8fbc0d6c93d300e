// The maker's tape driver in front of a device model: its control requests
// and reads become CDBs, a failed one answers -1 with EIO and leaves its
// sense for the driver's request-sense request.
#pragma once

#include <cstddef>
#include <sys/types.h>

class ServedDevices;
struct ServedDevice;

int orvDriverIoctl(const ServedDevices& devices, const ServedDevice& device, unsigned long request, void* argument);
ssize_t orvDriverRead(const ServedDevices& devices, const ServedDevice& device, void* buffer, std::size_t count);
