// The init response (type 0x81): the host's assigned id, the identity of
// the emulated library and the message id the host continues from.
#pragma once

#include "LM6261Message.h"

#include <cstddef>
#include <cstdint>

class InitResponse81 : public LM6261Message {
public:
    static constexpr byte TYPE = 0x81;
    static constexpr unsigned short NUM_BYTES = 55;

    static constexpr std::size_t FEATURE_FLAGS = LmFrame::REQUEST_PAGE;
    static constexpr std::size_t HOST = 20;
    static constexpr std::size_t HOST_SIZE = 8;
    static constexpr std::size_t LSN = 28;
    static constexpr std::size_t LSN_SIZE = 3;
    static constexpr std::size_t HOST_ID = 31;
    static constexpr std::size_t LM_CODE_LEVEL = 32;
    static constexpr std::size_t HOST_CODE_LEVEL = 33;
    static constexpr std::size_t MACHINE_TYPE = 34;
    static constexpr std::size_t MACHINE_TYPE_SIZE = 6;
    static constexpr std::size_t MODEL = 40;
    static constexpr std::size_t MODEL_SIZE = 3;
    static constexpr std::size_t MANUFACTURER = 43;
    static constexpr std::size_t MANUFACTURER_SIZE = 3;
    static constexpr std::size_t PLANT = 46;
    static constexpr std::size_t PLANT_SIZE = 2;
    static constexpr std::size_t LAST_MSG_ID = 48;
    static constexpr std::size_t E_LSN = 52;
    static constexpr std::size_t E_LSN_SIZE = 5;

    static_assert(HOST + HOST_SIZE == LSN, "the sequence number follows the host name");
    static_assert(LSN + LSN_SIZE == HOST_ID, "the host id follows the sequence number");
    static_assert(MACHINE_TYPE + MACHINE_TYPE_SIZE == MODEL, "the model follows the machine type");
    static_assert(MODEL + MODEL_SIZE == MANUFACTURER, "the manufacturer follows the model");
    static_assert(MANUFACTURER + MANUFACTURER_SIZE == PLANT, "the plant follows the manufacturer");
    static_assert(PLANT + PLANT_SIZE == LAST_MSG_ID, "the last message id follows the plant");
    static_assert(E_LSN + E_LSN_SIZE == NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the text sequence number ends the frame");

    static constexpr byte INIT_FORMAT = 1;
    static constexpr byte INIT_FEATURE_FLAGS = 2;
    static constexpr byte LM_CODE_LEVEL_VALUE = 41;
    static constexpr byte HOST_CODE_LEVEL_VALUE = 0;
    static constexpr const char* MACHINE_TYPE_VALUE = "006261";
    static constexpr const char* MODEL_VALUE = "M27";
    static constexpr const char* MANUFACTURER_VALUE = "ORV";
    static constexpr const char* PLANT_VALUE = "13";
    // Host name fields of a host seen for the first time, and of one the
    // full host table could not take.
    static constexpr const char* NEW_HOST = "********";
    static constexpr const char* UNINITIALIZED_HOST = "??UNIN??";

    // Type, drive, the library sequence number in both forms, the library's
    // identity and the two code levels.
    explicit InitResponse81(int librarySequenceNumber);

    // Sets the count.
    int execute() override;

    void setFeatureFlags(byte flags);
    void setHost(const char* host);
    // Its low 24 bits.
    void setLsn(long lsn);
    void setHostId(byte id);
    void setLMCodeLevel(byte level);
    void setHostCodeLevel(byte level);
    void setMachineType(const char* type);
    void setModel(const char* model);
    void setManufacturer(const char* manufacturer);
    void setPlant(const char* plant);
    void setLastMsgId(std::uint32_t id);
    void setELsn(const char* lsn);

    // "%05d" of the library sequence number (its last five digits).
    static void formatLsn(long lsn, char (&text)[E_LSN_SIZE + 1]);
};
