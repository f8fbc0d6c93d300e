/*
 * Builds the answer to a library data read in two stages. The constructor writes the fixed values
 * and the sequence number, while states, stations and available cells stay 0 until the caller uses
 * their setters. Wider fields go through the bounds-checked setUnsigned; single bytes are stored
 * straight into data at constant offsets.
 */
#include "LibraryInformationResponse02.h"

namespace {

// Bytes without a name that hosts expect as they are.
struct FixedByte {
    std::size_t offset;
    byte value;
};

// Offsets count from the start of the frame, not of the body; they lie past the subsystem count at
// 64 and inside the 102 bytes sent.
constexpr FixedByte fixedBytes[] = {{67, 0x01}, {68, 0xF8}, {76, 0x05}};

} // namespace

LibraryInformationResponse02::LibraryInformationResponse02(int librarySequenceNumber)
    : SubsystemDataResponse(TYPE, LmFrame::NO_DRIVE, DATA_HEADER_WORD, INFO_TYPE_VALUE, NUM_BYTES)
{
    setMachineType(MACHINE_TYPE_VALUE);
    // A negative number wraps, so -1 goes out as 0xFFFFFFFF.
    setLsn(static_cast<std::uint32_t>(librarySequenceNumber));
    setTotalCells(TOTAL_CELLS_VALUE);
    setNumSubSystemIds(NUM_SUBSYSTEM_IDS_VALUE);
    for (const FixedByte& b : fixedBytes) {
        data[b.offset] = b.value;
    }
}

void LibraryInformationResponse02::setOperationalState(std::uint16_t state)
{
    setUnsigned(OPERATIONAL_STATE, 2, state);
}

void LibraryInformationResponse02::setFunctionalState(byte state)
{
    data[FUNCTIONAL_STATE] = state;
}

void LibraryInformationResponse02::setNumIOStations(byte n)
{
    data[NUM_IO_STATIONS] = n;
}

void LibraryInformationResponse02::setIOStationStatus(byte status)
{
    data[IO_STATION_STATUS] = status;
}

void LibraryInformationResponse02::setMachineType(std::uint16_t type)
{
    setUnsigned(MACHINE_TYPE, 2, type);
}

void LibraryInformationResponse02::setLsn(std::uint32_t lsn)
{
    setUnsigned(LSN, 4, lsn);
}

void LibraryInformationResponse02::setTotalCells(std::uint32_t cells)
{
    setUnsigned(TOTAL_CELLS, 4, cells);
}

void LibraryInformationResponse02::setAvailableCells(std::uint32_t cells)
{
    setUnsigned(AVAILABLE_CELLS, 4, cells);
}

void LibraryInformationResponse02::setNumSubSystemIds(byte n)
{
    data[NUM_SUBSYSTEM_IDS] = n;
}
