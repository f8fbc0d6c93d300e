// The device files the models serve and what their control requests do.
// Served by the LD_PRELOAD interposer to whole programs, and by unit tests
// in process. The table comes from the environment:
//   ZULD_SCSI_DEVICES    path=kind:statefile[,path=kind:statefile...]
//                        (kind "tape" as SCSI generic, "orvtape" behind the maker's tape driver,
//                        "orvchanger" the changer model behind the maker's changer driver)
//   ZULD_SCSI_INITIATOR  the initiator this process speaks as (default 1)
//   ZULD_SCSI_SG_VERSION the SCSI generic driver version reported (default 30536)
#pragma once

#include "ScsiDevice.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

// How programs reach a device: the SCSI generic driver, or the maker's
// tape driver (table kind "orvtape": the tape model behind that driver), or
// the maker's changer driver (kind "orvchanger": the changer model).
enum class DeviceFront { ScsiGeneric, OrvTapeDriver, OrvChangerDriver };

struct ServedDevice {
    std::string path;
    std::string kind;
    std::string stateFile;
    unsigned int node = 0; // the number the path ends in
    DeviceFront front = DeviceFront::ScsiGeneric;
    // The sense of the last failed request, as a driver keeps it per device.
    mutable std::vector<unsigned char> lastSense;
};

class ServedDevices {
public:
    static constexpr int DEFAULT_SG_VERSION = 30536;

    ServedDevices(std::vector<ServedDevice> devices, unsigned int initiator, int sgVersion);
    // Throws std::invalid_argument naming the entry that cannot be read.
    static ServedDevices fromEnvironment();
    // Parses the value of ZULD_SCSI_DEVICES; throws std::invalid_argument.
    static std::vector<ServedDevice> parseTable(const std::string& table);

    const ServedDevice* find(const char* path) const;
    // A control request on an open served device: 0 or the request's
    // result, -1 with errno for a refused or failed one (a device state
    // that cannot be used is reported on standard error and fails with EIO).
    int ioctl(const ServedDevice& device, unsigned long request, void* argument) const;
    ssize_t read(const ServedDevice& device, void* buffer, std::size_t count) const;
    // One CDB to the device's model, as this process's initiator; throws
    // std::runtime_error for a state that cannot be used.
    ScsiReply execute(const ServedDevice& device, ScsiRequest request) const;

private:
    int scsiIo(const ServedDevice& device, void* argument) const;
    int scsiId(const ServedDevice& device, void* argument) const;

    std::vector<ServedDevice> devices_;
    unsigned int initiator_;
    int sgVersion_;
};
