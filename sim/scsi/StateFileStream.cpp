// The device state file with standard streams only, for the Windows
// builds of the models. It takes no lock: under Wine one utility at a time
// works on a device, and the tests run them one after another.
#include "StateFile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::string(); // a missing file is the default device
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw std::runtime_error("cannot read device state " + path);
    }
    return text.str();
}

} // namespace

void changeDeviceState(const std::string& kind, const std::string& path, const std::function<void(ScsiDevice&)>& change)
{
    const std::string before = readAll(path);
    const std::string after = changedDeviceState(kind, path, before, change);
    if (after == before) {
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << after;
    out.flush();
    if (!out) {
        throw std::runtime_error("cannot write device state " + path);
    }
}
