/*
 * Collects the string values of one device-map key and turns them into the line to print. Values
 * may arrive in any order, because storeString only keeps them and outputLine judges them once
 * they are all in.
 */
#include "TapeUnitValues.h"

#include <algorithm>
#include <cctype>

namespace {

bool equalIgnoringCase(const std::string& a, const char* b)
{
    std::string other = b;
    // The sizes are compared first because std::equal reads as many characters from the second
    // text as the first one has.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void TapeUnitValues::storeString(const std::string& name, const std::string& text)
{
    if (equalIgnoringCase(name, "DeviceName")) {
        deviceName_ = text.substr(0, kNameLimit);
    } else if (equalIgnoringCase(name, "Identifier")) {
        identifier_ = text.substr(0, kNameLimit);
    } else if (equalIgnoringCase(name, "SerialNumber")) {
        serialNumber_ = text.substr(0, kSerialNumberLimit);
        hasSerialNumber_ = true;
    } else if (equalIgnoringCase(name, "Type") || equalIgnoringCase(name, "DeviceType")) {
        // Either name sets the same flag, so the value stored last decides.
        isTape_ = equalIgnoringCase(text, "TapePeripheral");
    }
}

std::optional<std::string> TapeUnitValues::outputLine() const
{
    if (!isTape_ || deviceName_.empty()) {
        return std::nullopt;
    }
    std::string line = "Tape:  " + deviceName_ + "  " + identifier_;
    if (hasSerialNumber_) {
        line += "  " + serialNumber_;
    }
    return line + "\n";
}
