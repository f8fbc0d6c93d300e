/*
 * Builds the fixed-length configuration frame. The constructor gives every record its form without
 * a drive, so callers need setSubsystem only for records that have one; execute then stores the
 * byte count.
 */
#include "ReadConfigResponse83.h"

#include "InitResponse81.h"

#include <cstring>

namespace {

constexpr byte EBCDIC_BLANK = 0x40;
constexpr byte COMPAT_VALUE = 1;
constexpr const char* PLANT_VALUE = "13";

} // namespace

ReadConfigResponse83::ReadConfigResponse83(int librarySequenceNumber)
{
    setType(TYPE);
    setDrive(LmFrame::NO_DRIVE);
    char text[InitResponse81::E_LSN_SIZE + 1];
    InitResponse81::formatLsn(librarySequenceNumber, text);
    setELsn(text);
    for (int i = 0; i < RECORDS; ++i) {
        // Blanks the 19 bytes from the type to the plant field; the subsystem id before them and
        // the bitmap and last byte after them are not touched.
        std::memset(data + recordAt(i) + SS_TYPE, EBCDIC_BLANK, SS_NUM_DEVS - SS_TYPE);
    }
}

int ReadConfigResponse83::execute()
{
    setNumBytes(NUM_BYTES);
    return 0;
}

void ReadConfigResponse83::setReqMessageId(std::uint32_t id)
{
    setUnsigned(REQ_MESSAGE_ID, 4, id);
}

void ReadConfigResponse83::setELsn(const char* lsn)
{
    setEbcdicText(E_LSN, lsn, E_LSN_SIZE);
}

std::size_t ReadConfigResponse83::recordAt(int i) const
{
    // The second modulo brings negative indexes into range: -1 becomes 31 and 32 becomes 0, so a
    // write cannot leave the record area.
    const int index = ((i % RECORDS) + RECORDS) % RECORDS;
    return SUBSYSTEMS + static_cast<std::size_t>(index) * RECORD_SIZE;
}

void ReadConfigResponse83::setSubsystem(int i, int ssid, int numDevs, const char* type, const char* model,
                                        const char* sn)
{
    const std::size_t record = recordAt(i);
    data[record + SSID] = static_cast<byte>(ssid & 0xFF);
    setEbcdicText(record + SS_TYPE, type, SS_TYPE_SIZE);
    setEbcdicText(record + SS_MODEL, model, SS_MODEL_SIZE);
    std::memset(data + record + SS_SN, 0, SS_SN_SIZE);
    if (sn != nullptr) {
        std::memcpy(data + record + SS_SN, sn, SS_SN_SIZE);
    }
    convertToEbcdic(data + record + SS_SN, SS_SN_SIZE);
    setEbcdicText(record + SS_PLANT, PLANT_VALUE, SS_PLANT_SIZE);
    setUnsigned(record + SS_NUM_DEVS, 2, deviceBitmap(numDevs));
    data[record + SS_COMPAT] = COMPAT_VALUE;
}

std::uint16_t ReadConfigResponse83::deviceBitmap(int n)
{
    if (n <= 0) {
        return 0;
    }
    const int counted = n < MAX_DEVICES ? n : MAX_DEVICES;
    // The shift leaves n one bits at the top and the cast drops what passes bit 15: 1 device gives
    // 0x8000, 3 give 0xE000, 16 give 0xFFFF.
    return static_cast<std::uint16_t>(0xFFFFu << (MAX_DEVICES - counted));
}
