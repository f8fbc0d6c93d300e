/*
 * Adds one volume's fields to the shared prefix: attributes and category as two-byte numbers, the
 * serial as EBCDIC, or as zeros when it is null.
 */
#include "VolumeDataResponse01.h"

VolumeDataResponse01::VolumeDataResponse01()
    : SubsystemDataResponse(TYPE, LmFrame::NO_DRIVE, DATA_HEADER_WORD, INFO_TYPE_VALUE, NUM_BYTES)
{
}

void VolumeDataResponse01::setAttributes(std::uint16_t attributes)
{
    setUnsigned(ATTRIBUTES, 2, attributes);
}

void VolumeDataResponse01::setVolser(const byte* volser)
{
    setVolserAt(VOLSER, volser);
}

void VolumeDataResponse01::setCategory(std::uint16_t category)
{
    setUnsigned(CATEGORY, 2, category);
}
