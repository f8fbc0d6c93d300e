// A tape drive model: identity, a tape image of blocks and file marks, the
// position, load state, one reservation, a pending unit attention, a dump
// buffer, log pages with counters and TapeAlert flags, vendor bytes of its
// sense data (the loaded cartridge's label), and injected faults. Each operation code has its
// handler; any other code is refused with ILLEGAL REQUEST.
#pragma once

#include "FaultList.h"
#include "ModelIdentity.h"
#include "ScsiDevice.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TapeDrive : public ScsiDevice {
public:
    struct TapeEntry {
        bool filemark = false;
        std::vector<unsigned char> data;
    };
    struct LogValue {
        unsigned int width = 4;
        std::uint64_t value = 0;
    };
    struct Attention {
        unsigned char key, asc, ascq;
    };

    TapeDrive() : TapeDrive(std::string()) {}
    // An empty text gives the default drive: see defaultState(). Throws std::runtime_error naming the line that cannot
    // be read.
    explicit TapeDrive(const std::string& text);

    // The saved text of the default drive: a 7252 model with a labelled
    // cartridge loaded, counters on every log page it serves.
    static std::string defaultState();
    // The byte at `offset` of the dump buffer (its content is generated).
    static unsigned char dumpByte(std::uint64_t offset);

    ScsiReply execute(const ScsiRequest& request) override;
    ScsiAddress address() const override { return identity_.address; }
    int scsiType() const override { return 0x01; }
    void reset() override;
    std::string save() const override;

    bool loaded() const { return loaded_; }
    std::size_t position() const { return position_; }
    unsigned int reservation() const { return reservation_; }
    const std::vector<TapeEntry>& tape() const { return tape_; }
    std::uint64_t logValue(unsigned char page, unsigned short parameter) const;

private:
    typedef void (TapeDrive::*Handler)(const ScsiRequest&, ScsiReply&);

    void load(const std::string& text);
    void setting(const std::string& line);
    static const Handler* handlers();
    bool passesUnitAttention(unsigned char operation, ScsiReply& reply);
    bool passesReservation(const ScsiRequest& request, ScsiReply& reply) const;
    bool ready(ScsiReply& reply) const;
    void bump(unsigned char page, unsigned short parameter, std::uint64_t delta);
    std::vector<unsigned char> logPage(unsigned char page, unsigned short firstParameter) const;
    std::vector<unsigned char> senseBlock() const;

    void illegal(const ScsiRequest& request, ScsiReply& reply);
    void testUnitReady(const ScsiRequest& request, ScsiReply& reply);
    void requestSense(const ScsiRequest& request, ScsiReply& reply);
    void inquiry(const ScsiRequest& request, ScsiReply& reply);
    void loadUnload(const ScsiRequest& request, ScsiReply& reply);
    void rewind(const ScsiRequest& request, ScsiReply& reply);
    void erase(const ScsiRequest& request, ScsiReply& reply);
    void read(const ScsiRequest& request, ScsiReply& reply);
    void write(const ScsiRequest& request, ScsiReply& reply);
    void writeFilemarks(const ScsiRequest& request, ScsiReply& reply);
    void reserve(const ScsiRequest& request, ScsiReply& reply);
    void release(const ScsiRequest& request, ScsiReply& reply);
    void logSense(const ScsiRequest& request, ScsiReply& reply);
    void readBuffer(const ScsiRequest& request, ScsiReply& reply);
    void sendDiagnostic(const ScsiRequest& request, ScsiReply& reply);
    void reportLuns(const ScsiRequest& request, ScsiReply& reply);

    ModelIdentity identity_;
    std::string serial_;
    bool loaded_ = false;
    std::size_t position_ = 0;
    unsigned int reservation_ = 0;
    std::optional<Attention> attention_;
    std::uint64_t dumpSize_ = 0;
    unsigned long forcedDumps_ = 0;
    // Vendor bytes of the REQUEST SENSE data while a cartridge is loaded
    // (its label and the flag saying how it is coded), by offset.
    std::map<std::size_t, std::vector<unsigned char>> senseBytes_;
    std::map<std::pair<unsigned char, unsigned short>, LogValue> log_;
    std::set<unsigned int> tapeAlerts_;
    std::vector<TapeEntry> tape_;
    FaultList faults_;
};
