// The answer to a read of the library's data (info type 2): fixed values of
// the emulated library and its operational state. It goes out as frame
// type 0x04; hosts tell it apart by the info type.
#pragma once

#include "SubsystemDataResponse.h"

class LibraryInformationResponse02 : public SubsystemDataResponse {
public:
    static constexpr byte TYPE = 0x04;
    static constexpr byte INFO_TYPE_VALUE = 2;
    static constexpr std::uint16_t DATA_HEADER_WORD = 0x0040;
    static constexpr unsigned short NUM_BYTES = 100;

    static constexpr std::size_t OPERATIONAL_STATE = 45;
    static constexpr std::size_t FUNCTIONAL_STATE = 47;
    static constexpr std::size_t NUM_IO_STATIONS = 48;
    static constexpr std::size_t IO_STATION_STATUS = 49;
    static constexpr std::size_t MACHINE_TYPE = 50;
    static constexpr std::size_t LSN = 52;
    static constexpr std::size_t TOTAL_CELLS = 56;
    static constexpr std::size_t AVAILABLE_CELLS = 60;
    static constexpr std::size_t NUM_SUBSYSTEM_IDS = 64;

    static_assert(OPERATIONAL_STATE + 2 == FUNCTIONAL_STATE, "the functional state follows the operational state");
    static_assert(MACHINE_TYPE + 2 == LSN, "the sequence number follows the machine type");
    static_assert(LSN + 4 == TOTAL_CELLS && TOTAL_CELLS + 4 == AVAILABLE_CELLS, "three 32-bit fields in a row");
    static_assert(AVAILABLE_CELLS + 4 == NUM_SUBSYSTEM_IDS, "the subsystem count follows the cells");

    static constexpr std::uint16_t MACHINE_TYPE_VALUE = 0x6261;
    static constexpr std::uint32_t TOTAL_CELLS_VALUE = 2210;
    // One subsystem per drive, 32 per configuration page.
    static constexpr byte NUM_SUBSYSTEM_IDS_VALUE = 32;
    static constexpr std::uint16_t OPERATIONAL = 0x8000;

    // Every fixed value, and the library sequence number.
    explicit LibraryInformationResponse02(int librarySequenceNumber);

    void setOperationalState(std::uint16_t state);
    void setFunctionalState(byte state);
    void setNumIOStations(byte n);
    void setIOStationStatus(byte status);
    void setMachineType(std::uint16_t type);
    void setLsn(std::uint32_t lsn);
    void setTotalCells(std::uint32_t cells);
    void setAvailableCells(std::uint32_t cells);
    void setNumSubSystemIds(byte n);
};
