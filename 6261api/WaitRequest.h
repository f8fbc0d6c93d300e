// One mount or demount whose host has been answered while its server task
// still runs: everything needed to rebuild the request and send its
// completion message once the task has finished.
#pragma once

#include "LmFrame.h"
#include "zuldRecords.h"

#include <cstddef>
#include <string>

class WaitRequest {
public:
    static constexpr std::size_t DATA_SIZE = LmFrame::CAPACITY;

    // Copies everything it is given: the first min(length, DATA_SIZE) bytes
    // of frame (the rest 0), the records (all zero when null) and host (at
    // most 255 characters).
    WaitRequest(const std::string& taskId, const zuldDrive* drive, const zuldVolume* volume, const byte* frame,
                std::size_t length, const char* host, int port);

    const std::string& getTaskId() const;
    // The stored records, or null when the order gave none (an empty name).
    zuldDrive* getDrive();
    zuldVolume* getVolume();
    const byte* getData() const;
    const char* getHost() const;
    int getPort() const;

private:
    std::string taskId;
    zuldDrive drive;
    zuldVolume volume;
    byte data[DATA_SIZE];
    std::string host;
    int port;
};
