/*
 * Sets up the answer with one volume's expanded data and writes its status, attribute, serial and
 * category at the offsets fixed in the class, the numbers as two-byte fields through setUnsigned.
 */
#include "ExpandedVolumeDataResponse07.h"

ExpandedVolumeDataResponse07::ExpandedVolumeDataResponse07()
    : SubsystemDataResponse(TYPE, LmFrame::NO_DRIVE, DATA_HEADER_WORD, INFO_TYPE_VALUE, NUM_BYTES)
{
}

void ExpandedVolumeDataResponse07::setVolumeStatus(std::uint16_t status)
{
    setUnsigned(VOLUME_STATUS, 2, status);
}

void ExpandedVolumeDataResponse07::setVolumeAttribute(std::uint16_t attribute)
{
    setUnsigned(VOLUME_ATTRIBUTE, 2, attribute);
}

void ExpandedVolumeDataResponse07::setVolser(const byte* volser)
{
    setVolserAt(VOLSER, volser);
}

void ExpandedVolumeDataResponse07::setCategory(std::uint16_t category)
{
    setUnsigned(CATEGORY, 2, category);
}
