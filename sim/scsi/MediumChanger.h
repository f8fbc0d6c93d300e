// A SCSI medium changer model: robots, storage slots, import/export
// stations and drives at element addresses, cartridges with 36-byte volume
// identifiers, drive identifiers, inquiry data with its vendor bytes, the
// control paths of the library, and injected faults. It answers TEST UNIT
// READY, REQUEST SENSE, INITIALIZE ELEMENT STATUS, INQUIRY, MODE SENSE of
// the element address assignment page, MOVE MEDIUM, READ ELEMENT STATUS
// (volume tags, drive identifiers) and a vendor command that reports the
// control paths; any other code is refused with ILLEGAL REQUEST.
//
// Saved text, one setting per line:
//   vendor <text> | product <text> | revision <text>
//   vendordata <hex>            inquiry bytes from 36 on
//   address <host> <channel> <id> <lun>
//   robot <address>
//   slot <address> <volume>     volume "-" empty, "?" a cartridge without label
//   ie <address> <volume>
//   drive <address> <volume> "<identifier>"
//   path <name> <in use 0|1>
//   fault ...                   as FaultList reads it
// A volume or identifier may be written in double quotes to hold blanks.
#pragma once

#include "FaultList.h"
#include "ModelIdentity.h"
#include "ScsiDevice.h"

#include <cstdint>
#include <string>
#include <vector>

class MediumChanger : public ScsiDevice {
public:
    enum class Kind : unsigned char { Robot = 1, Slot = 2, ImportExport = 3, Drive = 4 };
    struct Element {
        Kind kind = Kind::Slot;
        std::uint16_t address = 0;
        bool full = false;
        std::string volume; // empty: no label (or no cartridge)
        std::string identifier;
    };
    struct Path {
        std::string name;
        bool inUse = false;
    };

    // Vendor operation code of the control-path report.
    static constexpr unsigned char REPORT_PATHS = 0xC5;
    static constexpr std::size_t PATH_ENTRY = 20; // name 16, in-use byte, 3 reserved

    MediumChanger() : MediumChanger(std::string()) {}
    // An empty text gives the default library. Throws std::runtime_error naming the line that cannot be read.
    explicit MediumChanger(const std::string& text);

    // A 7241 library: one robot, two drives, six slots, two stations.
    static std::string defaultState();

    ScsiReply execute(const ScsiRequest& request) override;
    ScsiAddress address() const override { return identity_.address; }
    int scsiType() const override { return 0x08; }
    void reset() override {}
    std::string save() const override;

    const Element* element(std::uint16_t address) const;

private:
    void load(const std::string& text);
    void setting(const std::string& line);
    Element* find(std::uint16_t address);

    void inquiry(const ScsiRequest& request, ScsiReply& reply) const;
    void modeSense(const ScsiRequest& request, ScsiReply& reply) const;
    void moveMedium(const ScsiRequest& request, ScsiReply& reply);
    void readElementStatus(const ScsiRequest& request, ScsiReply& reply) const;
    void reportPaths(const ScsiRequest& request, ScsiReply& reply) const;

    ModelIdentity identity_;
    std::vector<unsigned char> vendorData_;
    std::vector<Element> elements_;
    std::vector<Path> paths_;
    FaultList faults_;
};
