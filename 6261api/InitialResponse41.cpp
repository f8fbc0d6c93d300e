/*
 * Writes the fields of an order's accept or reject answer straight into the inherited frame
 * buffer.
 */
#include "InitialResponse41.h"

#include <cstring>

InitialResponse41::InitialResponse41()
{
    setType(TYPE);
    setDrive(LmFrame::NO_DRIVE);
}

int InitialResponse41::execute()
{
    setNumBytes(NUM_BYTES);
    return 0;
}

void InitialResponse41::setPLFMessageId(std::uint32_t id)
{
    setUnsigned(PLF_MESSAGE_ID, 4, id);
}

void InitialResponse41::setERACode(byte era)
{
    data[ERA_CODE] = era;
}

byte InitialResponse41::getERACode() const
{
    return data[ERA_CODE];
}

void InitialResponse41::setModifier(byte modifier)
{
    data[MODIFIER] = modifier;
}

void InitialResponse41::setErrorCode(const byte* code)
{
    // Copied as raw bytes without translation; code must point to at least ERROR_CODE_SIZE bytes.
    std::memcpy(data + ERROR_CODE, code, ERROR_CODE_SIZE);
}

void InitialResponse41::setVolser(const char* volser)
{
    // setEbcdicText would stop at a NUL, hence the fixed-length copy and conversion.
    std::memcpy(data + VOLSER, volser, VOLSER_SIZE);
    convertToEbcdic(data + VOLSER, VOLSER_SIZE);
}
