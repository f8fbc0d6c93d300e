/*
 * Turns the attachment configuration pages of a library into its list of devices and finds the
 * device a request is meant for. Each page holds 32 records, and each record describes one unit
 * with a bitmap of its devices; every device present becomes an entry with a number derived from
 * its serial or its control unit. Page 0 empties the list and later pages append to it, so pages
 * have to be processed in order. The library's lastDevice carries the numbering of virtual tape
 * servers from one record or page to the next.
 */
#include "DeviceList.h"

#include "DaemonEbcdic.h"
#include "LmFrame.h"
#include "SyslogError.h"

#include <cctype>
#include <cstring>

namespace {

static constexpr const char* TRACE_MODULE = "initialize";

// Fields of one attachment record.
constexpr std::size_t SSID = 0;
constexpr std::size_t TYPE = 1;
constexpr std::size_t TYPE_SIZE = 6;
constexpr std::size_t MODEL = 7;
constexpr std::size_t MODEL_SIZE = 3;
constexpr std::size_t SERIAL = 10;
constexpr std::size_t SERIAL_SIZE = 8;
constexpr std::size_t PLANT = 18;
constexpr std::size_t PLANT_SIZE = 2;
constexpr std::size_t NUM_DEVS = 20;

constexpr int DEVICES_PER_RECORD = 16;
// The bitmap counts from the left: device 0 is bit 0x8000 and device 15 is bit 0x0001.
constexpr std::uint16_t FIRST_DEVICE = 0x8000;
constexpr std::uint32_t ZMF_DEVICE_NUMBERS = 0xFF0000;
constexpr int NO_ZMF_DEVICE = 19;

bool field(const std::uint8_t* record, std::size_t offset, const char* text, std::size_t width)
{
    // Compares raw bytes of fixed width, as the record fields have no terminator.
    return std::memcmp(record + offset, text, width) == 0;
}

bool present(std::uint16_t bitmap, int device)
{
    return (bitmap & (FIRST_DEVICE >> device)) != 0;
}

// Every device from 0 up to the highest one present.
std::uint16_t upToHighest(std::uint16_t bitmap)
{
    // A virtual unit that reports no devices still gets device 0.
    if (bitmap == 0) {
        return FIRST_DEVICE;
    }
    int highest = 0;
    for (int device = 0; device < DEVICES_PER_RECORD; ++device) {
        if (present(bitmap, device)) {
            highest = device;
        }
    }
    // With 0x2000 the highest device is 2, so the shift is 13 and the low 16 bits are 0xE000:
    // devices 0, 1 and 2.
    return static_cast<std::uint16_t>(0xFFFF << (DEVICES_PER_RECORD - 1 - highest));
}

// Characters 4 to 8 of the serial ("13-00A12" gives 0x00A12): their leading
// hexadecimal digits, 0 for none.
std::uint32_t serialNumber(const char* serial)
{
    std::uint32_t value = 0;
    // Stops at the first character that is not a hexadecimal digit. The cast keeps characters
    // above 127 from reaching isxdigit as negative values.
    for (std::size_t i = 3; i < SERIAL_SIZE && std::isxdigit(static_cast<unsigned char>(serial[i])); ++i) {
        const char c = serial[i];
        const std::uint32_t digit =
            std::isdigit(static_cast<unsigned char>(c))
                ? static_cast<std::uint32_t>(c - '0')
                : static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
        value = (value << 4) | digit;
    }
    return value;
}

bool sameUnit(const DeviceEntry& device, const std::uint8_t* record)
{
    // The plant is left out, and so is the control unit number: two records that differ only there
    // count as one unit.
    return field(record, TYPE, device.type, TYPE_SIZE) && field(record, MODEL, device.model, MODEL_SIZE) &&
           field(record, SERIAL, device.serial, SERIAL_SIZE);
}

} // namespace

// Walks to the end so that the list keeps the order of the records. Lookups take the first match
// and position-based device names count along the list, so this order is visible to clients.
void AppendDevice(Library& library, DeviceEntry* device)
{
    DeviceEntry** link = &library.devices;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    device->next = nullptr;
    *link = device;
}

void FreeDeviceList(DaemonState& state, Library& library)
{
    while (library.devices != nullptr) {
        DeviceEntry* device = library.devices;
        library.devices = device->next;
        state.allocator.release(device);
    }
    // The pointer would otherwise dangle. Clearing it also lets the numbering of virtual tape
    // servers start again from zero.
    library.lastDevice = nullptr;
}

// Expects dev and zmfNumber to be set already, because the device number is computed from them.
void FillDeviceEntry(DaemonState& state, Library& library, DeviceEntry& device, const std::uint8_t* record)
{
    device.cuid = record[SSID];
    std::memcpy(device.type, record + TYPE, TYPE_SIZE);
    std::memcpy(device.model, record + MODEL, MODEL_SIZE);
    std::memcpy(device.serial, record + SERIAL, SERIAL_SIZE);
    std::memcpy(device.plant, record + PLANT, PLANT_SIZE);
    // A unit without a control unit number gets device number 0; both lookups below pass over or
    // refuse it.
    if (device.cuid == 0) {
        device.deviceNumber = 0;
    } else if (device.zmfNumber != 0) {
        // Bit 0 of dev stays, bits 1 to 3 move to bits 4 to 6, and the control unit less one
        // starts at bit 7. CUID 3 with device 5 gives 0x1 | 0x20 | 0x100 | 0xFF0000 = 0xFF0121.
        device.deviceNumber = (device.dev & 1u) | ((device.dev & 0x0Eu) << 3) |
                              (static_cast<std::uint32_t>(device.cuid - 1) << 7) | ZMF_DEVICE_NUMBERS;
    } else {
        // The serial digits move up by one to make room for the device: serial "13-00A12" with
        // device 3 gives 0xA123.
        device.deviceNumber = (serialNumber(device.serial) << 4) | (device.dev & 0x0Fu);
    }
    QTRACE(state.trace, library, "\tCUID(%d) DEV(%d), NUMBER(%X), ZMF(%d), CONTROL UNIT(%d)", device.cuid, device.dev,
           static_cast<unsigned>(device.deviceNumber), static_cast<int>(device.zmfNumber), device.controlUnit);
    QTRACE(state.trace, library, "\ttype %s, model %s, serial %s, plant %s", device.type, device.model, device.serial,
           device.plant);
}

void ConvertAttachmentTexts(std::uint8_t* frame)
{
    // Covers 19 bytes per record, from the type to the end of the plant. The control unit byte
    // before them and the bitmap after them are binary and must stay as they are.
    for (std::size_t k = 0; k < ATTACHMENT_RECORD_COUNT; ++k) {
        std::uint8_t* record = frame + ATTACHMENT_RECORDS + ATTACHMENT_RECORD_SIZE * k;
        // type, model, serial and plant lie one after the other.
        EbcdicToAsciiCopy(record + TYPE, record + TYPE, PLANT + PLANT_SIZE - TYPE);
    }
}

int ProcessAttachmentPage(DaemonState& state, Library& library, const std::uint8_t* frame, std::size_t frameLength,
                          unsigned page)
{
    if (frameLength < ATTACHMENT_PAGE_END) {
        return EINVAL;
    }
    if (page == 0) {
        FreeDeviceList(state, library);
    }
    int added = 0;
    std::uint32_t zmfCounter = 0;
    for (std::size_t k = 0; k < ATTACHMENT_RECORD_COUNT; ++k) {
        const std::uint8_t* record = frame + ATTACHMENT_RECORDS + ATTACHMENT_RECORD_SIZE * k;
        auto bitmap = static_cast<std::uint16_t>(LmFrame::readBigEndian(record + NUM_DEVS, 2));
        bool zmfMember = false;
        std::uint8_t controlUnit = 0;
        // Goes on from the group of the last device stored, also across pages. A number raised for
        // a record that then stored no device is thereby taken back, once the list has a device.
        if (library.lastDevice != nullptr) {
            zmfCounter = library.lastDevice->zmfGroup;
        }
        // Only the first two characters are compared, so every model that begins with VT counts as
        // virtual.
        const bool virtualModel = field(record, MODEL, "VT", 2);
        const bool w2z = field(record, MODEL, "W2Z", MODEL_SIZE);
        if (virtualModel) {
            bitmap = upToHighest(bitmap);
        } else if ((field(record, TYPE, "007150", TYPE_SIZE) && w2z && present(bitmap, 2)) ||
                   field(record, MODEL, "XYZ", MODEL_SIZE)) {
            // A unit of a virtual tape server: the same type, model and
            // serial as the unit before continue that server.
            controlUnit = 1;
            zmfMember = true;
            // Two records in a row with equal type, model and serial share one number; a different
            // unit takes the next, so the first server is number 1.
            if (library.lastDevice == nullptr || !sameUnit(*library.lastDevice, record)) {
                ++zmfCounter;
            }
        } else {
            // Outside the virtual tape servers, a unit is flagged when device 1 is present on a
            // model other than W2Z, or when its model is P1C. SelectDefaultDevice skips flagged
            // devices for ordinary requests.
            controlUnit = ((!w2z && present(bitmap, 1)) || field(record, MODEL, "P1C", MODEL_SIZE)) ? 1 : 0;
        }
        for (int d = 0; d < DEVICES_PER_RECORD; ++d) {
            if (!present(bitmap, d)) {
                continue;
            }
            DeviceEntry* device = nullptr;
            if (state.allocator.allocate(&device) != 0) {
                SyslogError("No memory for device struct");
                QTRACE(state.trace, library, "ERROR No memory for device struct");
                return 0;
            }
            device->zmfNumber = zmfMember ? zmfCounter : 0;
            device->controlUnit = controlUnit;
            device->dev = static_cast<std::uint8_t>(d);
            // The group is stored for devices outside a server too, whose zmfNumber is 0;
            // otherwise an ordinary unit between two servers would reset the count.
            device->zmfGroup = zmfCounter;
            library.lastDevice = device;
            FillDeviceEntry(state, library, *device, record);
            AppendDevice(library, device);
            ++added;
        }
    }
    if (library.devices != nullptr) {
        // Until this is set, device queries are refused as not initialized.
        library.devicesKnown = 1;
    }
    QTRACE(state.trace, library, "\tTotal devices %d", added);
    return 0;
}

int SelectDefaultDevice(DaemonState& state, Library& library, UserCommand& command)
{
    for (DeviceEntry* device = library.devices; device != nullptr; device = device->next) {
        // A request with a ZMF number takes only devices of that server. One without takes only
        // devices that are outside any server and not flagged as a control unit.
        const bool fits = command.zmfNumber != 0 ? device->zmfNumber == command.zmfNumber
                                                 : device->zmfNumber == 0 && device->controlUnit == 0;
        if (device->cuid != 0 && fits) {
            command.cuid = device->cuid;
            command.dev = device->dev;
            return 0;
        }
    }
    if (command.zmfNumber != 0) {
        return NO_ZMF_DEVICE;
    }
    // The fallback serves ordinary requests alone; a virtual tape server request has already left
    // with 19.
    QTRACE(state.trace, library, "Default cuid 1 device 0 being used, no physical devices found");
    command.cuid = 1;
    command.dev = 0;
    return 0;
}

int GetDeviceInfo(DaemonState& state, Library& library, UserCommand& command, std::uint32_t deviceNumber)
{
    QTRACE(state.trace, library, "GetDeviceInfo: device number %X", static_cast<unsigned>(deviceNumber));
    for (DeviceEntry* device = library.devices; device != nullptr; device = device->next) {
        if (device->deviceNumber != deviceNumber) {
            continue;
        }
        // The first entry with the number decides. If it may not be used, the search ends without
        // trying later entries.
        if (device->cuid == 0 || (command.zmfNumber != 0 && command.zmfNumber != device->zmfNumber)) {
            return -1;
        }
        command.cuid = device->cuid;
        command.dev = device->dev;
        QTRACE(state.trace, library, "GetDeviceInfo: CUID(%d), DEV(%d), ZMF(%d)", device->cuid, device->dev,
               static_cast<int>(device->zmfNumber));
        return 0;
    }
    return -1;
}
