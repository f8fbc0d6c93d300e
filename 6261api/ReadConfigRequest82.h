// A frame of type 0x82: the host reads the library's attachment
// configuration one page at a time. Every drive of the media-manager server
// stands as a subsystem with one device; subsystem ids number the drives
// from 1 in the server's drive order across the pages, 32 to a page.
#pragma once

#include "LM6261Message.h"
#include "ReadConfigResponse83.h"

#include <cstddef>
#include <string>

class ReadConfigRequest82 : public LM6261Message {
public:
    static constexpr byte TYPE = 0x82;
    static constexpr std::size_t FEATURE_FLAGS = LmFrame::RESERVED;
    static constexpr int DRIVES_PER_PAGE = ReadConfigResponse83::RECORDS;
    // A subsystem id is one byte, and 0 marks a record without a drive.
    static constexpr long MAX_SSID = 0xFF;

    using LM6261Message::LM6261Message;

    // Answers with the page asked for, then with the library-online
    // message; always 0.
    int execute() override;

    byte getFeatureFlags() const;

    // The machine type and model a host is told for a drive of the server's
    // type; false, and nothing set, for a type the table does not know.
    static bool classifyDrive(const char* driveType, const char*& type, const char*& model);
    // The 8 bytes of a subsystem serial: the 7th and 6th characters from the
    // end of the drive's serial number, a hyphen, its last 5 characters;
    // a position whose character the serial number does not have stays 0.
    static std::string serialText(const char* serialNumber);
};
