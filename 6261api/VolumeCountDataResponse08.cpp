/*
 * Puts the library sequence number into the body at construction; the setters add the category and
 * the count, which countField limits to what four bytes can hold.
 */
#include "VolumeCountDataResponse08.h"

VolumeCountDataResponse08::VolumeCountDataResponse08(int librarySequenceNumber)
    : SubsystemDataResponse(TYPE, LmFrame::NO_DRIVE, DATA_HEADER_WORD, INFO_TYPE_VALUE, NUM_BYTES)
{
    setUnsigned(LSN, 4, static_cast<std::uint32_t>(librarySequenceNumber));
}

void VolumeCountDataResponse08::setNumVolumes(long long n)
{
    setUnsigned(NUM_VOLUMES, 4, countField(n));
}

void VolumeCountDataResponse08::setCategory(std::uint16_t category)
{
    setUnsigned(CATEGORY, 2, category);
}
