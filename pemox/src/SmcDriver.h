// liborv's side of the maker's medium-changer driver: one call per driver
// request on an open special file, each returning 0 or the errno value the
// request left, and the working records the library builds from the
// driver's arrays. Every count and length the driver reports is cut to the
// records it fills before it is used.
#pragma once

#include "DeviceIo.h"
#include "SmcDriverRecords.h"

#include <cstdint>
#include <vector>

namespace liborv {

struct ElementEntry {
    std::uint16_t address = 0;
    std::uint8_t full = 0;
    char volume[SMC_VOLUME_ID_SIZE] = {};
};

struct DriveEntry {
    std::uint16_t address = 0;
    std::uint8_t idLength = 0; // at most SMC_DEVICE_ID_SIZE
    char id[SMC_DEVICE_ID_SIZE] = {};
};

// Element status of the kinds asked for; kinds not asked stay empty.
struct Inventory {
    std::vector<ElementEntry> robots, slots, ies, drives;
};

struct ElementKinds {
    bool robots = false, slots = false, ies = false, drives = false;
};

class SmcDriver {
public:
    SmcDriver(DeviceIo& io, int fd) : io_(io), fd_(fd) {}

    int inquiry(smc_inquiry_data* data) const;
    int get_sense(smc_request_sense* sense) const;
    int get_lib_elements(smc_element_info* info) const;
    int move_medium(std::uint16_t source, std::uint16_t destination) const;
    int init_elem_status() const;
    int test_unit_ready() const;
    // The element status of the kinds asked for, for the counts of `info`.
    // Throws std::bad_alloc when the arrays cannot be had.
    int get_lib_inventory(const smc_element_info& info, ElementKinds kinds, Inventory* inventory) const;
    // Every drive's identifier, for the counts of `info`.
    int get_lib_devids(const smc_element_info& info, std::vector<DriveEntry>* drives) const;
    int get_lib_paths(smc_control_paths* paths) const;

private:
    int request(unsigned long code, void* record) const;

    DeviceIo& io_;
    int fd_;
};

} // namespace liborv
