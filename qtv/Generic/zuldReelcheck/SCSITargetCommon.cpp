/*
 * Keeps a drive's address and identity and fills the identity from INQUIRY commands. Opening
 * without arguments checks the address and hands over to the platform's open, which on Linux ends
 * in retrieveInitialInquiryData(). That clears a pending condition and then reads the standard
 * inquiry and the serial number page. The same two reads serve a later refresh and the comparison
 * with the expected serial number. They go through scsiExecCDB(), so a device must be open first.
 */
#include "SCSITargetCommon.h"

#include "ByteOrder.h"
#include "CommonCommands.h"

#include <tuple>

namespace {

constexpr unsigned char STANDARD_INQUIRY_LENGTH = 36;
constexpr unsigned char SERIAL_PAGE = 0x80;
constexpr unsigned char SERIAL_PAGE_LENGTH = 30;
// The serial number starts behind these four bytes; bytes 2 and 3 of them hold its length.
constexpr std::size_t SERIAL_PAGE_HEADER = 4;

// A setter's text argument; none clears the field.
std::string textOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// Up to `width` bytes from `at`, a zero byte ending the text early; blanks stay.
std::string fieldText(const unsigned char* at, std::size_t width)
{
    std::string text;
    for (std::size_t i = 0; i < width && at[i] != 0; ++i) {
        text += static_cast<char>(at[i]);
    }
    return text;
}

} // namespace

// A non-zero page code sets the EVPD bit even when `evpd` is false, because a page code has a
// meaning only with that bit. Page 0 needs `evpd` to tell it from the standard inquiry.
ScsiCmdInquiry::ScsiCmdInquiry(unsigned char pageCode, bool evpd, unsigned char length) : ScsiCommand(CDBLEN_6)
{
    unsigned char* c = getCdb();
    c[0] = 0x12;
    if (pageCode != 0 || evpd) {
        c[1] = 0x01;
        c[2] = pageCode;
    }
    c[4] = length;
    requireDataBuffer(*this, length);
    setDataDirection(SCSI_DATA_IN);
    setTimeOut(300);
}

// Also rewrites the EVPD bit: page 0 clears it. To ask for vital product data page 0, call
// setEnableVitalProductDataFlag(true) after this, not before.
int ScsiCmdInquiry::setPageCode(unsigned char pageCode)
{
    getCdb()[2] = pageCode;
    getCdb()[1] = pageCode != 0 ? 1 : 0;
    return 0;
}

int ScsiCmdInquiry::setEnableVitalProductDataFlag(bool evpd)
{
    getCdb()[1] = evpd ? 1 : 0;
    return 0;
}

// Changes the CDB's allocation length and the buffer together, so the device is not asked for more
// than the buffer holds. The old data is lost.
int ScsiCmdInquiry::setTransferLength(unsigned char length)
{
    getCdb()[4] = length;
    return setIoDataLength(length);
}

#ifdef _WIN32
ScsiTarget::ScsiTarget() = default;
#else
// Without a seam of its own the back end calls the system.
ScsiTarget::ScsiTarget() : deviceIo(nullptr)
{
}

// Keeps only a pointer, so `io` must outlive this target and its copies.
ScsiTarget::ScsiTarget(DeviceIo& io) : deviceIo(&io)
{
}
#endif

// Compares address and identity; the handles, the busy bit and the last system error are left out,
// so an open and a closed target can be equal.
int ScsiTarget::operator==(const ScsiTarget& other) const
{
    return deviceTyp == other.deviceTyp && modelName == other.modelName && vendorName == other.vendorName &&
           firmwareVersion == other.firmwareVersion && driverName == other.driverName &&
           serialNumberInquiry == other.serialNumberInquiry && serialNumberExpected == other.serialNumberExpected &&
           hostAdapterId == other.hostAdapterId && targetId == other.targetId && lun == other.lun &&
           busNumber == other.busNumber && areInquiryDataSet == other.areInquiryDataSet &&
           lengthTargetId == other.lengthTargetId && lengthLun == other.lengthLun;
}

// Orders by address alone: adapter first, then target, LUN and bus. Two targets at one address but
// with different serial numbers are equivalent here, yet unequal under operator==.
int ScsiTarget::operator<(const ScsiTarget& other) const
{
    return std::tie(hostAdapterId, targetId, lun, busNumber) <
           std::tie(other.hostAdapterId, other.targetId, other.lun, other.busNumber);
}

int ScsiTarget::setHostAdapterId(unsigned char id)
{
    hostAdapterId = id;
    return 0;
}

int ScsiTarget::setTargetId(std::uint64_t id)
{
    targetId = id;
    return 0;
}

int ScsiTarget::setLun(std::uint64_t id)
{
    lun = id;
    return 0;
}

int ScsiTarget::setBusNumber(unsigned char number)
{
    busNumber = number;
    return 0;
}

int ScsiTarget::setBusyBit(unsigned char bit)
{
    busyBit = bit;
    return 0;
}

int ScsiTarget::setDeviceTyp(unsigned char typ)
{
    deviceTyp = typ;
    return 0;
}

int ScsiTarget::setLengthTargetId(unsigned char length)
{
    lengthTargetId = length;
    return 0;
}

int ScsiTarget::setLengthLun(unsigned char length)
{
    lengthLun = length;
    return 0;
}

int ScsiTarget::setModelName(const char* name)
{
    modelName = textOrEmpty(name);
    return 0;
}

int ScsiTarget::setVendorName(const char* name)
{
    vendorName = textOrEmpty(name);
    return 0;
}

int ScsiTarget::setFirmwareVersion(const char* version)
{
    firmwareVersion = textOrEmpty(version);
    return 0;
}

int ScsiTarget::setDriverName(const char* name)
{
    driverName = textOrEmpty(name);
    return 0;
}

int ScsiTarget::setSerialNumberInquiry(const char* serial)
{
    serialNumberInquiry = textOrEmpty(serial);
    return 0;
}

int ScsiTarget::setSerialNumberExpected(const char* serial)
{
    serialNumberExpected = textOrEmpty(serial);
    return 0;
}

int ScsiTarget::openDevice()
{
    // 255 marks a part that was not set, so a real id of 255 is refused too.
    if (hostAdapterId == UNKNOWN || targetId == UNKNOWN || lun == UNKNOWN || busNumber == UNKNOWN) {
        return ADDRESS_INCOMPLETE;
    }
#ifdef _WIN32
    if (deviceHandle != reinterpret_cast<osHANDLE>(-1)) {
        return 0;
    }
#else
    if (deviceHandle != -1) {
        return 0;
    }
#endif
    // The other overload takes a writable pointer and assigns driverName while it reads the name,
    // so it gets a copy. An empty name is passed as an empty string, which makes the Linux back
    // end search for the device.
    std::string name = driverName;
    return openDevice(hostAdapterId, targetId, busNumber, lun, &name[0]);
}

int ScsiTarget::readStandardInquiry()
{
    // The 36 bytes end exactly with the last field: vendor at 8 to 15, model at 16 to 31, firmware
    // at 32 to 35. When the command fails, the previous identity stays.
    ScsiCmdInquiry inquiry(0, false, STANDARD_INQUIRY_LENGTH);
    const int status = scsiExecCDB(inquiry);
    if (status != 0) {
        return status;
    }
    const unsigned char* data = inquiry.getIoData();
    deviceTyp = data[0];
    vendorName = fieldText(data + 8, 8);
    modelName = fieldText(data + 16, 16);
    firmwareVersion = fieldText(data + 32, 4);
    return 0;
}

// A page length of the full 30 bytes or more cannot be a serial that fits
// what was received, so the previous serial number stays.
int ScsiTarget::readSerialNumberPage()
{
    ScsiCmdInquiry page(SERIAL_PAGE, true, SERIAL_PAGE_LENGTH);
    const int status = scsiExecCDB(page);
    if (status != 0) {
        return status;
    }
    const std::size_t length = static_cast<std::size_t>(getBigEndian(page.getIoData() + 2, 2));
    if (length >= SERIAL_PAGE_LENGTH) {
        return 0;
    }
    // 30 received bytes less the header leave 26 for the serial. A reported length of 10 takes 10
    // bytes, while 28 passes the check above but is cut to 26.
    const std::size_t room = page.getIoDataLength() - SERIAL_PAGE_HEADER;
    serialNumberInquiry = fieldText(page.getIoData() + SERIAL_PAGE_HEADER, length < room ? length : room);
    return 0;
}

int ScsiTarget::refreshInquiryData()
{
    const int status = readStandardInquiry();
    return status != 0 ? status : readSerialNumberPage();
}

int ScsiTarget::checkSerialNumber()
{
    const int status = refreshInquiryData();
    if (status != 0) {
        return status;
    }
    // The texts must match exactly. Blanks count, since fieldText() does not trim them.
    return serialNumberInquiry != serialNumberExpected ? SERIAL_MISMATCH : 0;
}

int ScsiTarget::retrieveInitialInquiryData()
{
    // Consumes a pending unit attention, so the commands that follow see
    // the drive's real state.
    ScsiCmdTestUnitReady tur;
    scsiExecCDB(tur);
    // A target that is opened again keeps its first identity; refreshInquiryData() reads it anew.
    if (areInquiryDataSet) {
        return 0;
    }
    if (readStandardInquiry() != 0) {
        // Without the close, the next openDevice() would find a handle and report success for a
        // drive that never answered.
        closeDevice();
        return INITIAL_INQUIRY_FAILED;
    }
    // A drive that lacks the serial page is still opened.
    readSerialNumberPage();
    areInquiryDataSet = true;
    return 0;
}
