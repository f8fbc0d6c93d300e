// The library order 0x18, read subsystem data: a host asks for one kind of
// information, chosen by the info type of the order block (a volume's data,
// the library's data or statistics, the inventory of all volumes or of one
// category, a device's data, a volume's expanded data, the number of
// volumes in a category). Each is answered from the media-manager server's
// catalogue, or from fixed values, with one response frame of its own
// type; errors with an initial response. The order has no completion
// message and never uses the wait list.
#pragma once

#include "PLFCommand.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class InventoryDataResponse04;
class SubsystemDataResponse;

class PLFReadSubsystemData18 : public PLFCommand {
public:
    static constexpr byte ORDER_CODE = 0x18;

    // Byte numbers within the order block; this order gives bytes 9-15
    // meanings of its own.
    static constexpr std::size_t INFO_TYPE = LmFrame::OrderBlock::INFO_TYPE;
    static constexpr std::size_t CATEGORY = LmFrame::OrderBlock::INFO_CATEGORY;
    static constexpr std::size_t CATEGORY_SEQUENCE = LmFrame::OrderBlock::CATEGORY_SEQUENCE;

    using Volser = std::array<byte, VOLSER_SIZE>;

    using PLFCommand::PLFCommand;

    // Answers the info type; always 0.
    int execute() override;

    byte getInfoType() const;
    // Bytes 10-11 of the block, where this order keeps its category (the
    // other orders' source category stands at 11-12).
    std::uint16_t getSourceCategory() const;
    std::uint32_t getCategorySequence() const;
    // The serial field of an inventory request that continues an earlier
    // one: not empty (first byte 0 or an EBCDIC blank) and not six ASCII
    // blanks.
    bool isContinuationMarker() const;

    // The media attributes of a cartridge of the 7252 drive type, by the
    // second letter of its media type, the 8th character of its PCL.
    static std::uint16_t mediaAttributes(const char* pcl);
    // The device class of a drive by its type (letter case aside), else by
    // the configured drive type and model.
    static byte deviceClass(const char* driveType, const char* configuredType, const char* configuredModel);
    // The volumes of a category: the cartridge group named after it, and
    // for category 0 every volume whose group is not the one named 0x0.
    static std::string categoryMatch(std::uint16_t category);
    // The first six characters of a name, NULs after a shorter one.
    static Volser volserOf(const char* name);

private:
    int getVolumeInformation();
    int getLibraryInformation();
    int getLibraryStatistics();
    int getLibraryInventory();
    int getCategoryInventory();
    int getDeviceData();
    int getExpandedVolumeData();
    int getVolumeCountInformation();
    int undefinedInfotype();

    // The common fields, then the frame goes to the requester.
    void send(SubsystemDataResponse& response) const;
    // The initial response with the order's serial as received.
    void refuse(byte era) const;
    // A volume the server could not give: its error traced, the order refused.
    void refuseUnknownVolume(ZULDHandle handle, int result) const;
    // The trace line of a step names the requester the same way throughout.
    void traceStep(const char* step, const char* detail = nullptr) const;

    // Volumes matching (null: all), the count traced and taken as 0 when
    // the server does not give it.
    static long countVolumes(ZULDHandle handle, const char* match);
    // Up to `count` volumes from position `start` into `volumes`; the
    // number read, 0 on an error (traced) and without a request when there
    // is nothing to ask for.
    static long readVolumes(ZULDHandle handle, long long start, long count, const char* match,
                            std::vector<zuldVolume>& volumes);
    // The records of the volumes read, and the terminator record behind
    // them when the response is not full.
    static void fillRecords(InventoryDataResponse04& response, const std::vector<zuldVolume>& volumes, long n,
                            byte attr2);
};
