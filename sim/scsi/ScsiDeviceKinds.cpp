#include "MediumChanger.h"
#include "ScsiDevice.h"
#include "TapeDrive.h"

#include <stdexcept>

// Each device kind the models serve, by the name the device table uses.
std::unique_ptr<ScsiDevice> loadScsiDevice(const std::string& kind, const std::string& text)
{
    if (kind == "tape") {
        return std::make_unique<TapeDrive>(text);
    }
    if (kind == "changer") {
        return std::make_unique<MediumChanger>(text);
    }
    throw std::runtime_error("unknown device kind \"" + kind + "\"");
}
