/*
 * Builds the init response in the frame buffer inherited from LM6261Message. The constructor
 * writes what is the same for each host, the caller adds the name, id and message id fields, and
 * execute writes the count when sendAnswer runs it. Text goes through setEbcdicText, numbers
 * through setUnsigned.
 */
#include "InitResponse81.h"

#include <cstdio>

InitResponse81::InitResponse81(int librarySequenceNumber)
{
    setType(TYPE);
    setDrive(LmFrame::NO_DRIVE);
    setLsn(librarySequenceNumber);
    char text[E_LSN_SIZE + 1];
    formatLsn(librarySequenceNumber, text);
    setELsn(text);
    setMachineType(MACHINE_TYPE_VALUE);
    setModel(MODEL_VALUE);
    setManufacturer(MANUFACTURER_VALUE);
    setPlant(PLANT_VALUE);
    setLMCodeLevel(LM_CODE_LEVEL_VALUE);
    setHostCodeLevel(HOST_CODE_LEVEL_VALUE);
}

int InitResponse81::execute()
{
    // The count leaves out its own two bytes: 55 here makes a frame of 57 bytes, ending with the
    // text sequence number.
    setNumBytes(NUM_BYTES);
    return 0;
}

void InitResponse81::setFeatureFlags(byte flags)
{
    data[FEATURE_FLAGS] = flags;
}

void InitResponse81::setHost(const char* host)
{
    setEbcdicText(HOST, host, HOST_SIZE);
}

void InitResponse81::setLsn(long lsn)
{
    // The field is three bytes wide, so 12345 is stored as 00 30 39.
    setUnsigned(LSN, LSN_SIZE, static_cast<std::uint32_t>(lsn) & 0xFFFFFFu);
}

void InitResponse81::setHostId(byte id)
{
    data[HOST_ID] = id;
}

void InitResponse81::setLMCodeLevel(byte level)
{
    data[LM_CODE_LEVEL] = level;
}

void InitResponse81::setHostCodeLevel(byte level)
{
    data[HOST_CODE_LEVEL] = level;
}

void InitResponse81::setMachineType(const char* type)
{
    setEbcdicText(MACHINE_TYPE, type, MACHINE_TYPE_SIZE);
}

void InitResponse81::setModel(const char* model)
{
    setEbcdicText(MODEL, model, MODEL_SIZE);
}

void InitResponse81::setManufacturer(const char* manufacturer)
{
    setEbcdicText(MANUFACTURER, manufacturer, MANUFACTURER_SIZE);
}

void InitResponse81::setPlant(const char* plant)
{
    setEbcdicText(PLANT, plant, PLANT_SIZE);
}

void InitResponse81::setLastMsgId(std::uint32_t id)
{
    setUnsigned(LAST_MSG_ID, 4, id);
}

void InitResponse81::setELsn(const char* lsn)
{
    setEbcdicText(E_LSN, lsn, E_LSN_SIZE);
}

void InitResponse81::formatLsn(long lsn, char (&text)[E_LSN_SIZE + 1])
{
    // The settings keep the number within five digits; the field has no
    // room for more.
    const unsigned long digits = static_cast<unsigned long>(lsn) % 100000UL;
    std::snprintf(text, sizeof text, "%05lu", digits);
}
