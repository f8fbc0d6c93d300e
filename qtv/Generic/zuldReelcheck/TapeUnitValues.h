#pragma once

#include <optional>
#include <string>

// The values of one key of the SCSI device map that the drive lister reads,
// and the line it prints for the key. Every key starts with empty texts.
class TapeUnitValues {
public:
    // The longest texts kept; longer values are cut to these.
    static constexpr std::string::size_type kNameLimit = 511;
    static constexpr std::string::size_type kSerialNumberLimit = 63;

    // Takes one string value by its name, compared without regard to case;
    // a value of any other name is ignored.
    void storeString(const std::string& name, const std::string& text);

    // The "Tape:" line, with its line feed, when the key is a tape unit that
    // has a device name.
    std::optional<std::string> outputLine() const;

private:
    std::string deviceName_;
    std::string identifier_;
    std::string serialNumber_;
    bool hasSerialNumber_ = false;
    bool isTape_ = false;
};
