// The answer to a read of the library's inventory (info type 4): a count
// and up to 100 fixed records of one volume each (category, serial, two
// attribute bytes). A host reads a longer inventory in several requests.
#pragma once

#include "SubsystemDataResponse.h"

class InventoryDataResponse04 : public SubsystemDataResponse {
public:
    static constexpr byte TYPE = 0x04;
    static constexpr byte INFO_TYPE_VALUE = 4;
    static constexpr std::uint16_t DATA_HEADER_WORD = 0x03FC;
    static constexpr unsigned short NUM_BYTES = 1054;
    // The inventories, unlike the other responses, name device 0.
    static constexpr byte DRIVE_VALUE = 0x00;

    static constexpr std::size_t LSN = 45;
    static constexpr std::size_t LSN_SIZE = 3;
    static constexpr std::size_t NUM_VOLUMES = 48;
    static constexpr std::size_t VOLUMES = 54;
    static constexpr int MAX_VOLUMES = 100;

    // One `volume` record.
    static constexpr std::size_t RECORD_SIZE = 10;
    static constexpr std::size_t RECORD_CATEGORY = 0;
    static constexpr std::size_t RECORD_VOLSER = 2;
    static constexpr std::size_t RECORD_ATTR1 = 8;
    static constexpr std::size_t RECORD_ATTR2 = 9;

    static constexpr std::size_t VOLUMES_END = VOLUMES + RECORD_SIZE * MAX_VOLUMES;

    static_assert(LSN + LSN_SIZE == NUM_VOLUMES, "the count follows the sequence number");
    static_assert(RECORD_VOLSER + VOLSER_SIZE == RECORD_ATTR1 && RECORD_ATTR2 + 1 == RECORD_SIZE,
                  "a record is category, serial and two attribute bytes");
    static_assert(VOLUMES_END + 2 == NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "two zero bytes end the records");

    explicit InventoryDataResponse04(int librarySequenceNumber);

    // Below 0 as 0.
    void setNumVolumes(long long n);
    // Record i (0 to 99; any other index changes nothing): the category,
    // the first six characters of volser (NULs after a shorter text), the
    // two attribute bytes.
    void setVolume(int i, std::uint16_t category, const char* volser, byte attr1, byte attr2);

protected:
    InventoryDataResponse04(byte type, byte infoType, std::uint16_t dataHeaderWord, unsigned short numBytes,
                            int librarySequenceNumber);
};
