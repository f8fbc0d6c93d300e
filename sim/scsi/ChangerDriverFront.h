// The maker's medium-changer driver in front of the changer model: its
// control requests (this build's record forms) become CDBs; a failed one
// answers -1 with EIO and leaves its sense for the driver's request-sense
// request. Counts the driver reports (identifier lengths, the number of
// paths) are passed on as the model gives them, cut only to the records.
#pragma once

class ServedDevices;
struct ServedDevice;

int changerDriverIoctl(const ServedDevices& devices, const ServedDevice& device, unsigned long request, void* argument);
