// The answer to a read of one category's inventory (info type 5): the
// inventory records of that category, the category, and the sequence
// number of the last volume sent, from which the host asks for the next
// slice.
#pragma once

#include "InventoryDataResponse04.h"

class CategoryInventoryResponse05 : public InventoryDataResponse04 {
public:
    static constexpr byte TYPE = 0x05;
    static constexpr byte INFO_TYPE_VALUE = 5;
    static constexpr std::uint16_t DATA_HEADER_WORD = 0x03FE;
    static constexpr unsigned short NUM_BYTES = 1056;

    static constexpr std::size_t CATEGORY = 52;
    static constexpr std::size_t CATEGORY_SEQUENCE = 1054;

    static_assert(NUM_VOLUMES + 4 == CATEGORY && CATEGORY + 2 == VOLUMES, "the category stands before the records");
    static_assert(CATEGORY_SEQUENCE == VOLUMES_END, "the sequence number follows the records");
    static_assert(CATEGORY_SEQUENCE + 4 == NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the sequence number ends the frame");

    explicit CategoryInventoryResponse05(int librarySequenceNumber);

    void setCategory(std::uint16_t category);
    void setCategorySequence(std::uint32_t sequence);
};
