// A changer model behind the maker's changer driver, opened through the
// device seam in process: the liborv changer path runs against it as
// against the real driver.
#pragma once

#include "MediumChanger.h"
#include "ModelDeviceIo.h"
#include "SmcOperations.h"
#include "TempDir.h"

#include <string>

class ChangerFixture {
public:
    static constexpr const char* PATH = "/dev/ORVchanger0";

    // `state` is the changer's saved text; empty gives the default changer.
    explicit ChangerFixture(const std::string& state = "");

    // ioctl_smc's result, with errno as it left it in `error`.
    int request(unsigned code, void* record, int* error = nullptr);
    // The changer as it is now.
    MediumChanger changer() const;
    // The volume an element holds ("" when empty or without label).
    std::string volumeAt(std::uint16_t address) const;
    bool fullAt(std::uint16_t address) const;

private:
    TempDir dir_;
    std::string stateFile_;
    ModelDeviceIo io_;
    int fd_;
};

// The default changer with extra settings (faults, more elements) added.
std::string defaultChangerWith(const std::string& lines);
