/*
 * Hands the base class this answer's constants and writes the 2-byte category before the volume
 * records and the 4-byte sequence number behind them.
 */
#include "CategoryInventoryResponse05.h"

CategoryInventoryResponse05::CategoryInventoryResponse05(int librarySequenceNumber)
    : InventoryDataResponse04(TYPE, INFO_TYPE_VALUE, DATA_HEADER_WORD, NUM_BYTES, librarySequenceNumber)
{
}

void CategoryInventoryResponse05::setCategory(std::uint16_t category)
{
    setUnsigned(CATEGORY, 2, category);
}

void CategoryInventoryResponse05::setCategorySequence(std::uint32_t sequence)
{
    setUnsigned(CATEGORY_SEQUENCE, 4, sequence);
}
