// What every SCSI device model answers: one CDB in, data, status and
// fixed-format sense out, or a transport fault instead. Models keep their
// whole state in a text form, so separate processes can share one device.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ScsiRequest {
    std::vector<unsigned char> cdb;
    std::vector<unsigned char> dataOut; // host to device
    std::size_t allocation = 0;         // bytes the host takes in
    unsigned int initiator = 1;         // who sends, for reservations
};

// A request of `cdb` that takes in up to `allocation` bytes.
inline ScsiRequest cdbRequest(std::vector<unsigned char> cdb, std::size_t allocation = 0)
{
    ScsiRequest r;
    r.cdb = std::move(cdb);
    r.allocation = allocation;
    return r;
}

namespace ScsiStatus {
constexpr unsigned char GOOD = 0x00;
constexpr unsigned char CHECK_CONDITION = 0x02;
constexpr unsigned char BUSY = 0x08;
constexpr unsigned char RESERVATION_CONFLICT = 0x18;
constexpr unsigned char TASK_SET_FULL = 0x28;
} // namespace ScsiStatus

// READ(6) of one variable block of at most `length` bytes (up to 0xFFFFFF);
// a shorter block is no error.
inline ScsiRequest variableBlockRead(std::size_t length)
{
    return cdbRequest({0x08, 0x02, static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 8),
                       static_cast<unsigned char>(length), 0},
                      length);
}

struct ScsiReply {
    unsigned char status = 0; // SCSI status byte
    std::vector<unsigned char> data;
    std::vector<unsigned char> sense;
    unsigned int hostStatus = 0;   // adapter fault instead of a device answer
    unsigned int driverStatus = 0; // driver fault

    bool transportFault() const { return hostStatus != 0 || driverStatus != 0; }
    // The device answered and took the command.
    bool good() const { return status == ScsiStatus::GOOD && !transportFault(); }
};

struct ScsiAddress {
    int host = 0;
    int channel = 0;
    int id = 0;
    int lun = 0;
};

class ScsiDevice {
public:
    virtual ~ScsiDevice() = default;
    virtual ScsiReply execute(const ScsiRequest& request) = 0;
    virtual ScsiAddress address() const = 0;
    // Peripheral device type of the inquiry data.
    virtual int scsiType() const = 0;
    // A bus or device reset: reservations end, a unit attention is pending.
    virtual void reset() = 0;
    virtual std::string save() const = 0;
};

// A model of `kind` ("tape", "changer") from its saved text; an empty text gives the
// kind's default device. Throws std::runtime_error naming the line that
// cannot be read, or the unknown kind.
std::unique_ptr<ScsiDevice> loadScsiDevice(const std::string& kind, const std::string& text);
