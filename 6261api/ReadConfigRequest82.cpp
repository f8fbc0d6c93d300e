/*
 * Answers one page request: it asks the server for the drive count, then for the drives of that
 * page, turns each into a subsystem record, and sends the configuration followed by the online
 * message. A server error is traced and leaves the count 0 or the page without drives, but both
 * messages are still sent. The two static helpers supply the type, model and serial of each
 * record.
 */
#include "ReadConfigRequest82.h"

#include "EmulatorConfig.h"
#include "LMOnlineResponse54.h"
#include "ServerErrorTrace.h"
#include "ZULDInterface.h"
#include "zuldCatalogue.h"
#include "zuldService.h"

#include <strings.h>

#include <cstring>
#include <vector>

namespace {

// One drive type in the server's two spellings, with the machine type and model reported for
// either.
struct DriveClass {
    const char* serverType;
    const char* shortServerType;
    const char* type;
    const char* model;
};

constexpr DriveClass driveClasses[] = {
    {"07250P1C", "7250P1C", "007250", "P1C"}, {"07250Q1C", "7250Q1C", "007250", "Q1C"},
    {"07250R1C", "7250R1C", "007250", "R1C"}, {"07252S1C", "7252S1C", "007252", "S1C"},
    {"07252W21", "7252W21", "007252", "W21"}, {"07252W22", "7252W22", "007252", "W22"},
    {"07252W23", "7252W23", "007252", "W23"},
};

constexpr std::size_t SERIAL_PREFIX = 2;
constexpr std::size_t SERIAL_SUFFIX = 5;
static_assert(SERIAL_PREFIX + 1 + SERIAL_SUFFIX == ReadConfigResponse83::SS_SN_SIZE, "two, a hyphen, five");
// Position p of the serial text holds the character that stands
// SERIAL_FROM_END[p] from the end of the serial number (0: the hyphen).
constexpr std::size_t SERIAL_FROM_END[ReadConfigResponse83::SS_SN_SIZE] = {7, 6, 0, 5, 4, 3, 2, 1};

} // namespace

byte ReadConfigRequest82::getFeatureFlags() const
{
    return data[FEATURE_FLAGS];
}

bool ReadConfigRequest82::classifyDrive(const char* driveType, const char*& type, const char*& model)
{
    if (driveType == nullptr) {
        return false;
    }
    for (const DriveClass& c : driveClasses) {
        if (strcasecmp(driveType, c.serverType) == 0 || strcasecmp(driveType, c.shortServerType) == 0) {
            type = c.type;
            model = c.model;
            return true;
        }
    }
    return false;
}

std::string ReadConfigRequest82::serialText(const char* serialNumber)
{
    std::string text(ReadConfigResponse83::SS_SN_SIZE, '\0');
    text[SERIAL_PREFIX] = '-';
    const std::size_t length = serialNumber == nullptr ? 0 : std::strlen(serialNumber);
    for (std::size_t p = 0; p < text.size(); ++p) {
        // Serial ABC1234567 gives 12-34567, while the five-character 34567 leaves the first two
        // positions NUL and gives only -34567 after them. The test for 0 keeps the hyphen from
        // being overwritten, and a null serial number, with length 0, leaves just the hyphen.
        if (SERIAL_FROM_END[p] != 0 && SERIAL_FROM_END[p] <= length) {
            text[p] = serialNumber[length - SERIAL_FROM_END[p]];
        }
    }
    return text;
}

int ReadConfigRequest82::execute()
{
    Trace* trace = Trace::getInstance();
    ReadConfigResponse83 response(getLibrarySequenceNumber());
    LMOnlineResponse54 online;
    fillResponseHeader(response);
    response.setFormat(ReadConfigResponse83::CONFIG_FORMAT);
    response.setReqMessageId(getMessageId());

    trace->write("Start-ReadConfig");
    ZULDInterface zuld;
    ZULDHandle handle = zuld.getHandle();
    long numDrives = 0;
    int result = zuldGetNumDrives(handle, &numDrives, nullptr);
    if (result != ZULD_OK) {
        traceServerError(handle, result, "reading number of drives");
        numDrives = 0;
    }

    const byte page = getRequestPage();
    response.setRequestPage(page);
    response.setMaxPages(static_cast<byte>((numDrives < 0 ? 0 : numDrives / DRIVES_PER_PAGE) & 0xFF));

    // Pages count from 0 but drives from 1: page 0 starts at drive 1, page 2 at drive 65.
    const long first = static_cast<long>(page) * DRIVES_PER_PAGE + 1;
    std::vector<zuldDrive> drives(DRIVES_PER_PAGE);
    // Goes in as the room in the vector and is then used as the number of drives delivered.
    long n = DRIVES_PER_PAGE;
    result = zuldGetDrives(handle, first, &n, drives.data(), nullptr, nullptr);
    if (result != ZULD_OK) {
        traceServerError(handle, result, "reading drives");
        n = 0;
    }

    for (long i = 0; i < n && i < DRIVES_PER_PAGE; ++i) {
        const zuldDrive& drive = drives[static_cast<std::size_t>(i)];
        const long ssid = first + i;
        // Page 7 starts at drive 225, so its last slot would be drive 256. Cut to one byte that id
        // would become 0, which marks a record without a drive.
        if (ssid > MAX_SSID) {
            trace->write("ReadConfig: drive %s not reported: subsystem id %ld does not fit its byte", drive.name, ssid);
            continue;
        }
        const std::string serial = serialText(drive.serialnumber);
        trace->write("Drive type: %s", drive.type);
        const char* type = nullptr;
        const char* model = nullptr;
        // An unknown type leaves both pointers null, so the fallback has to set type and model
        // together.
        if (!classifyDrive(drive.type, type, model)) {
            trace->write("Drive type %s not recognized using default", drive.type);
            type = getDriveType();
            model = getDriveModel();
        }
        // Record i is the position within the page, while ssid runs on across pages.
        response.setSubsystem(static_cast<int>(i), static_cast<int>(ssid), 1, type, model, serial.data());
    }
    trace->write("End-ReadConfig");

    sendAnswer(response);
    fillResponseHeader(online);
    sendAnswer(online);
    return 0;
}
