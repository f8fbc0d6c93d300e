/*
 * Fills an inventory answer: the public constructor passes this type's constants to the protected
 * one, which lets a derived response supply its own. The count and the records are set
 * independently, so neither call checks the other.
 */
#include "InventoryDataResponse04.h"

InventoryDataResponse04::InventoryDataResponse04(int librarySequenceNumber)
    : InventoryDataResponse04(TYPE, INFO_TYPE_VALUE, DATA_HEADER_WORD, NUM_BYTES, librarySequenceNumber)
{
}

InventoryDataResponse04::InventoryDataResponse04(byte type, byte infoType, std::uint16_t dataHeaderWord,
                                                 unsigned short numBytes, int librarySequenceNumber)
    : SubsystemDataResponse(type, DRIVE_VALUE, dataHeaderWord, infoType, numBytes)
{
    setUnsigned(LSN, LSN_SIZE, static_cast<std::uint32_t>(librarySequenceNumber) & 0xFFFFFFu);
}

void InventoryDataResponse04::setNumVolumes(long long n)
{
    setUnsigned(NUM_VOLUMES, 4, countField(n));
}

void InventoryDataResponse04::setVolume(int i, std::uint16_t category, const char* volser, byte attr1, byte attr2)
{
    if (i < 0 || i >= MAX_VOLUMES) {
        return;
    }
    // Record 2 starts at 54 + 10 * 2 = 74, which puts its category at 74, its serial at 76 and its
    // attributes at 82 and 83.
    const std::size_t record = VOLUMES + RECORD_SIZE * static_cast<std::size_t>(i);
    setUnsigned(record + RECORD_CATEGORY, 2, category);
    setEbcdicText(record + RECORD_VOLSER, volser, VOLSER_SIZE);
    data[record + RECORD_ATTR1] = attr1;
    data[record + RECORD_ATTR2] = attr2;
}
