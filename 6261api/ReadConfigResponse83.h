// The read-configuration response (type 0x83): one page of the library's
// attachment configuration, 32 subsystem records of which each drive of the
// media-manager server fills one.
#pragma once

#include "LM6261Message.h"

#include <cstddef>
#include <cstdint>

class ReadConfigResponse83 : public LM6261Message {
public:
    static constexpr byte TYPE = 0x83;
    static constexpr unsigned short NUM_BYTES = 763;

    static constexpr std::size_t REQ_MESSAGE_ID = 20;
    static constexpr std::size_t E_LSN = 24;
    static constexpr std::size_t E_LSN_SIZE = 5;
    static constexpr std::size_t SUBSYSTEMS = 29;
    static constexpr int RECORDS = 32;
    static constexpr std::size_t RECORD_SIZE = 23;

    // Offsets within one subsystem record.
    static constexpr std::size_t SSID = 0;
    static constexpr std::size_t SS_TYPE = 1;
    static constexpr std::size_t SS_TYPE_SIZE = 6;
    static constexpr std::size_t SS_MODEL = 7;
    static constexpr std::size_t SS_MODEL_SIZE = 3;
    static constexpr std::size_t SS_SN = 10;
    static constexpr std::size_t SS_SN_SIZE = 8;
    static constexpr std::size_t SS_PLANT = 18;
    static constexpr std::size_t SS_PLANT_SIZE = 2;
    static constexpr std::size_t SS_NUM_DEVS = 20;
    static constexpr std::size_t SS_COMPAT = 22;

    static_assert(E_LSN + E_LSN_SIZE == SUBSYSTEMS, "the records follow the sequence number");
    static_assert(SS_TYPE + SS_TYPE_SIZE == SS_MODEL && SS_MODEL + SS_MODEL_SIZE == SS_SN &&
                      SS_SN + SS_SN_SIZE == SS_PLANT && SS_PLANT + SS_PLANT_SIZE == SS_NUM_DEVS &&
                      SS_NUM_DEVS + 2 == SS_COMPAT && SS_COMPAT + 1 == RECORD_SIZE,
                  "the host reads 23-byte records field by field");
    static_assert(SUBSYSTEMS + RECORDS * RECORD_SIZE == NUM_BYTES + LmFrame::NUM_BYTES_SIZE,
                  "the records end the frame");

    static constexpr byte CONFIG_FORMAT = 1;
    // A subsystem reports at most this many devices in its bitmap.
    static constexpr int MAX_DEVICES = 16;

    // Type, drive, the library sequence number as text and every record in
    // its form without a drive.
    explicit ReadConfigResponse83(int librarySequenceNumber);

    // Sets the count.
    int execute() override;

    void setReqMessageId(std::uint32_t id);
    void setELsn(const char* lsn);
    // Fills record i modulo 32 for a subsystem of numDevs devices: ssid in
    // its low 8 bits, type and model as text (cut to 6 and 3 characters),
    // sn as exactly 8 bytes, NULs included, so that a short serial keeps
    // the positions it leaves empty.
    void setSubsystem(int i, int ssid, int numDevs, const char* type, const char* model, const char* sn);

    // The device bitmap of a subsystem with n devices: device k is bit
    // 15 - k of the big-endian 16-bit field.
    static std::uint16_t deviceBitmap(int n);

private:
    std::size_t recordAt(int i) const;
};
