/*
 * Applies one change to a device held as text, without touching a file, so each file-backed
 * changeDeviceState can share it.
 */
#include "StateFile.h"

#include <stdexcept>

std::string changedDeviceState(const std::string& kind, const std::string& path, const std::string& before,
                               const std::function<void(ScsiDevice&)>& change)
{
    std::unique_ptr<ScsiDevice> device;
    try {
        device = loadScsiDevice(kind, before);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("device state " + path + ": " + e.what());
    }
    // Outside the try block, so exceptions from `change` pass through without the path prefix.
    change(*device);
    return device->save();
}
