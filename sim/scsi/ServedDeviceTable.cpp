// The table of served devices, read the same way by the Linux interposer
// and the Windows device layer of the -sim builds.
#include "ServedDevices.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// Walks back from the end over the digits: "/dev/sg12" gives 12, a path ending in no digit gives
// 0. Base 10 keeps leading zeros from meaning octal.
unsigned int trailingNumber(const std::string& path)
{
    std::size_t start = path.size();
    while (start > 0 && path[start - 1] >= '0' && path[start - 1] <= '9') {
        --start;
    }
    return start < path.size() ? static_cast<unsigned int>(std::strtoul(path.c_str() + start, nullptr, 10)) : 0;
}

} // namespace

std::vector<ServedDevice> ServedDevices::parseTable(const std::string& table)
{
    std::vector<ServedDevice> devices;
    std::size_t start = 0;
    // An empty table gives no devices. A start equal to the size still runs, so a trailing comma
    // yields an empty entry, which is refused below.
    while (start <= table.size() && !table.empty()) {
        const std::size_t comma = std::min(table.find(',', start), table.size());
        const std::string entry = table.substr(start, comma - start);
        const std::size_t equals = entry.find('=');
        // Searched from the equals sign on, so the path may hold colons; in "a:b=tape:x:y" the
        // kind is "tape" and the state file "x:y".
        const std::size_t colon = entry.find(':', equals == std::string::npos ? 0 : equals);
        if (equals == 0 || equals == std::string::npos || colon == std::string::npos || colon == equals + 1 ||
            colon + 1 == entry.size()) {
            throw std::invalid_argument("device entry \"" + entry + "\" is not path=kind:statefile");
        }
        ServedDevice device;
        device.path = entry.substr(0, equals);
        device.kind = entry.substr(equals + 1, colon - equals - 1);
        device.stateFile = entry.substr(colon + 1);
        device.node = trailingNumber(device.path);
        // The kind is reduced to a name loadScsiDevice knows; only the front remembers which
        // driver stands before the model.
        if (device.kind == "orvtape") {
            device.kind = "tape";
            device.front = DeviceFront::OrvTapeDriver;
        } else if (device.kind == "orvchanger") {
            device.kind = "changer";
            device.front = DeviceFront::OrvChangerDriver;
        }
        devices.push_back(device);
        start = comma + 1;
    }
    return devices;
}
