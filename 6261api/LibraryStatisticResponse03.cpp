/*
 * Fills the whole statistics answer in its constructor, which also advances a counter shared by
 * the process, so building an object uses up a report number.
 */
#include "LibraryStatisticResponse03.h"

#include "InitResponse81.h"

#include <cstdio>
#include <string>

// Being 16 bits wide, it wraps from 65535 to 0.
std::uint16_t LibraryStatisticResponse03::hour = 1;

LibraryStatisticResponse03::LibraryStatisticResponse03(int librarySequenceNumber)
    : SubsystemDataResponse(TYPE, LmFrame::NO_DRIVE, DATA_HEADER_WORD, INFO_TYPE_VALUE, NUM_BYTES)
{
    setUnsigned(REPORT_COUNTER, 2, hour);
    ++hour;
    const std::string identity = std::string(InitResponse81::MACHINE_TYPE_VALUE) + InitResponse81::MODEL_VALUE +
                                 InitResponse81::MANUFACTURER_VALUE + InitResponse81::PLANT_VALUE;
    setEbcdicText(IDENTITY, identity.c_str(), IDENTITY_SIZE);
    char text[LSN_TEXT_SIZE + 1];
    // 42 becomes ten blanks and "42"; the longest int takes 11 characters, so the field is filled
    // exactly.
    std::snprintf(text, sizeof text, "%12d", librarySequenceNumber);
    setEbcdicText(LSN_TEXT, text, LSN_TEXT_SIZE);
}
