/*
 * Prints the drive utilities' results to standard output and extracts values from log pages,
 * labels and sense data. The log-page printers rest on getParameterOffset, which finds a parameter
 * and checks its bounds. getAttributeValue and getTapeAlertValue return 0 for a missing parameter,
 * so a printer that must tell missing from zero asks isAttributeSupported first. For cartridge
 * checks, labelOffsetsValid has to accept the offsets before loadedCartridgeLabel reads with them,
 * and isLoadedLabel then compares the result.
 */
#include "commonUtil.h"

#include "ByteOrder.h"
#include "EbcdicTables.h"
#include "Base64.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned long LOG_HEADER = 4;
constexpr unsigned long PARAMETER_HEADER = 4;

// Device counters scaled past 64 bits wrap as unsigned numbers do, rather
// than overflow a signed one.
long long scaled(unsigned long long value, unsigned long long factor)
{
    return static_cast<long long>(value * factor);
}

void printCounter(const char* name, unsigned char* data, unsigned long dataLength, unsigned short code,
                  unsigned long long factor = 1)
{
    std::printf("%s: %lld\n", name, scaled(getAttributeValue(data, dataLength, code), factor));
}

struct Counter {
    const char* name;
    unsigned short code;
    unsigned long long factor;
};

// The row count is deduced from the table, so a new counter needs only a new row. Rows print in
// table order.
template <std::size_t N>
void printCounters(const Counter (&counters)[N], unsigned char* data, unsigned long dataLength)
{
    for (const Counter& c : counters) {
        printCounter(c.name, data, dataLength, c.code, c.factor);
    }
}

// The integer quotient times 100, 0 when either side is not positive.
long long compression(long long numerator, long long denominator)
{
    // The test also prevents a division by zero. The division comes before the scaling, so 5000
    // over 2000 gives 2 and then 200.
    return numerator <= 0 || denominator <= 0 ? 0
                                              : scaled(static_cast<unsigned long long>(numerator / denominator), 100);
}

} // namespace

void printSuccess()
{
    std::printf("\nSuccess:\n");
}

void printDriveSenseData(const char* text)
{
    std::printf("\nDriveSenseData: %s\n", text);
}

void printSerialError(const char* serial)
{
    std::printf("\nSerialnumber Check Error: %s\n", serial);
}

void printSystemError(int number, const char* text)
{
    std::printf("\nSystem Error: %d %s\n", number, text);
}

void print_inquiry_data(const char* manufacturer, const char* model, const char* serial, const char* firmware)
{
    std::printf("\tManufacturer................%s\n", manufacturer);
    std::printf("\tMachine Type and Model......%s\n", model);
    std::printf("\tSerial Number...............%s\n", serial);
    std::printf("\tDevice Specific.(FW)........%s\n", firmware);
}

void printSenseError(const unsigned char* buffer, unsigned long length)
{
    std::printf("\nSCSI Sense Error: ");
    for (unsigned long i = 0; i < length; ++i) {
        std::printf("0x%02x ", buffer[i]);
    }
    std::printf("\n");
    // The additional sense code and its qualifier are bytes 12 and 13, so 14 bytes are needed. The
    // mask keeps the sense key and drops the flag bits above it in byte 2.
    if (length >= 14) {
        std::printf("Sense key %x, asc %x, ascq %x.\n", buffer[2] & 0x0F, buffer[12], buffer[13]);
    }
}

// The walk ends at the page's end or at the data held, whichever comes
// first, and a parameter must lie wholly inside that range to count; a
// parameter of length 0 is a parameter like any other.
unsigned short getParameterOffset(unsigned char* data, unsigned long dataLength, unsigned short code)
{
    if (data == nullptr || dataLength < LOG_HEADER) {
        return 0;
    }
    // The length field counts the bytes after the page header: a field of 16 puts the page end at
    // 20.
    const unsigned long pageEnd = LOG_HEADER + static_cast<unsigned long>(getBigEndian(data + 2, 2));
    // A page that claims more bytes than are held is refused whole, not searched as far as it
    // goes.
    if (pageEnd > dataLength) {
        return 0;
    }
    // Parameters start behind the page header at 4, which leaves offset 0 free to mean "not
    // found".
    unsigned long offset = LOG_HEADER;
    while (offset + PARAMETER_HEADER <= pageEnd) {
        // The fourth header byte is the length of the value: a parameter at 4 with length 8 puts
        // the next one at 16. Each step moves at least 4 bytes, so the walk ends.
        const unsigned long next = offset + PARAMETER_HEADER + data[offset + 3];
        if (next > pageEnd) {
            break;
        }
        if (getBigEndian(data + offset, 2) == code) {
            // The cast loses nothing: the page end is at most 65539 and a parameter header takes 4
            // bytes, so the offset is at most 65535.
            return static_cast<unsigned short>(offset);
        }
        offset = next;
    }
    return 0;
}

unsigned long long getAttributeValue(unsigned char* data, unsigned long dataLength, unsigned short code)
{
    const unsigned short offset = getParameterOffset(data, dataLength, code);
    if (offset == 0) {
        return 0;
    }
    // The parameter's own length byte sets the width of the number, so the value bytes 01 00 read
    // as 256. The walk has already checked that these bytes lie inside the page.
    return getBigEndian(data + offset + PARAMETER_HEADER, data[offset + 3]);
}

unsigned char getTapeAlertValue(unsigned char* data, unsigned long dataLength, unsigned short code)
{
    const unsigned short offset = getParameterOffset(data, dataLength, code);
    if (offset == 0) {
        return 0;
    }
    unsigned char value = 0;
    // The value bytes are merged with OR, so the result is nonzero as soon as one of them is,
    // wherever the flag bit sits.
    for (unsigned int i = 0; i < data[offset + 3]; ++i) {
        value |= data[offset + PARAMETER_HEADER + i];
    }
    return value;
}

bool isAttributeSupported(unsigned char* data, unsigned long dataLength, unsigned short code)
{
    return getParameterOffset(data, dataLength, code) != 0;
}

void printWriteErrors(unsigned char* data, unsigned long dataLength)
{
    // printReadErrors uses the same two codes; only the page passed in tells writes from reads, so
    // the caller must match page and printer.
    static const Counter counters[] = {{"DriveCartridgeAccessSoftWriteErrorCount", 0x0003, 1},
                                       {"DriveCartridgeAccessHardWriteErrorCount", 0x0006, 1}};
    printCounters(counters, data, dataLength);
}

void printReadErrors(unsigned char* data, unsigned long dataLength)
{
    static const Counter counters[] = {{"DriveCartridgeAccessSoftReadErrorCount", 0x0003, 1},
                                       {"DriveCartridgeAccessHardReadErrorCount", 0x0006, 1}};
    printCounters(counters, data, dataLength);
}

void printNonMediumErrors(unsigned char* data, unsigned long dataLength)
{
    printCounter("NonMediumErrors", data, dataLength, 0x0000);
}

void printSequentialAccess(unsigned char* data, unsigned long dataLength)
{
    // Each counter is read once because the byte counts are printed under two names and used again
    // for the compression lines.
    const long long written = static_cast<long long>(getAttributeValue(data, dataLength, 0x0000));
    const long long toTape = static_cast<long long>(getAttributeValue(data, dataLength, 0x0001));
    const long long fromTape = static_cast<long long>(getAttributeValue(data, dataLength, 0x0002));
    const long long read = static_cast<long long>(getAttributeValue(data, dataLength, 0x0003));
    std::printf("DriveCartridgeAccessByteWriteCount: %lld\n", written);
    std::printf("BytesTransferedFromHost: %lld\n", written);
    std::printf("BytesWrittenToTape: %lld\n", toTape);
    std::printf("DriveCartridgeAccessByteReadCount: %lld\n", read);
    std::printf("BytesTransferedToHost: %lld\n", read);
    std::printf("BytesReadFromTape: %lld\n", fromTape);
    std::printf("CleaningRequired: %s\n", getAttributeValue(data, dataLength, 0x0100) != 0 ? "yes" : "no");
    // Compression compares host bytes with tape bytes: 3000000 written as 1000000 on tape prints
    // 300.
    std::printf("WriteCompression: %lld\n", compression(written, toTape));
    std::printf("ReadCompression: %lld\n", compression(read, fromTape));
    // The lifetime lines are left out when the page lacks the parameter, whereas the counters
    // above print 0.
    if (isAttributeSupported(data, dataLength, 0x8001)) {
        printCounter("LifeTimeLoadCycles", data, dataLength, 0x8001);
    }
    if (isAttributeSupported(data, dataLength, 0x8002)) {
        printCounter("LifeTimeCleaningCycles", data, dataLength, 0x8002);
    }
}

void printSequentialAccessStkCapacity(unsigned char* data, unsigned long dataLength)
{
    if (isAttributeSupported(data, dataLength, 0x8000)) {
        // The counter is in units of 4096 bytes, so a value of 10 prints 40960.
        printCounter("RemainingCapacity", data, dataLength, 0x8000, 4096);
    }
}

void printSubsystemStatistics(unsigned char* data, unsigned long dataLength)
{
    static const Counter counters[] = {
        {"VolumeLifetimeMounts", 0x0020, 1},   {"VolumeLifetimeMBWritten", 0x0021, 1},
        {"VolumeLifetimeMBRead", 0x0022, 1},   {"DriveLifetimeMounts", 0x0040, 1},
        {"DriveLifetimeMBWritten", 0x0041, 1}, {"DriveLifetimeMBRead", 0x0042, 1},
    };
    printCounters(counters, data, dataLength);
}

void printBytesTransferred(unsigned char* data, unsigned long dataLength)
{
    // Both counters are multiplied by 1024 before printing: a value of 2 prints 2048.
    static const Counter counters[] = {{"NominalCapacity", 0x000E, 1024}, {"RemainingCapacity", 0x0010, 1024}};
    printCounters(counters, data, dataLength);
}

void printLtoCapacity(unsigned char* data, unsigned long dataLength)
{
    // The factor is 1024 times 1024, so a value of 100 prints 104857600.
    static const Counter counters[] = {{"NominalCapacity", 0x0003, 1048576}, {"RemainingCapacity", 0x0001, 1048576}};
    printCounters(counters, data, dataLength);
}

// Flags above 55 are not reported by the drives this utility serves.
void printTapeAlert(unsigned char* data, unsigned long dataLength)
{
    constexpr unsigned short LAST_FLAG = 55;
    std::printf("TapeAlertFlags:");
    bool any = false;
    for (unsigned short flag = 1; flag <= LAST_FLAG; ++flag) {
        // A missing page or flag reads as 0, so a page that cannot be used also ends in "none".
        // Flags print in hexadecimal: flag 20 appears as 0x14.
        if (getTapeAlertValue(data, dataLength, flag) != 0) {
            std::printf(" 0x%02x", flag);
            any = true;
        }
    }
    std::printf("%s\n", any ? "" : " none");
}

void printQelLabel(unsigned char* buffer, unsigned long size)
{
    constexpr unsigned long LABEL_START = 10;
    if (size < LABEL_START) {
        std::printf("No QEL label: Too short.\n");
        return;
    }
    char text[LABEL_START];
    for (unsigned long i = 0; i < LABEL_START; ++i) {
        // The block is translated from EBCDIC before the comparison: the bytes E5 D6 D3 F1 become
        // "VOL1". The six characters after it are the volume serial printed below.
        text[i] = static_cast<char>(EbcdicToAscii[buffer[i]]);
    }
    if (std::memcmp(text, "VOL1", 4) != 0) {
        std::printf("No QEL label: Wrong label type.\n");
        return;
    }
    std::printf("Found QEL label: %c%c%c%c%c%c\n", text[4], text[5], text[6], text[7], text[8], text[9]);
}

bool labelOffsetsValid(int labelOffset, int checkByteOffset)
{
    // A label of 6 characters at offset 122 ends exactly at byte 128, the end of the sense data.
    constexpr int LAST_OFFSET = 122;
    return labelOffset >= 0 && labelOffset <= LAST_OFFSET && checkByteOffset >= -1 && checkByteOffset <= LAST_OFFSET;
}

namespace {
constexpr std::size_t LABEL_LENGTH = 6;
} // namespace

bool isLoadedLabel(const std::string& expected, const std::string& loaded)
{
    // Only the expected label is cut: "ABC123L5" matches a loaded "ABC123", while an expected
    // "ABC" matches only a loaded "ABC".
    return expected.substr(0, LABEL_LENGTH) == loaded;
}

std::string loadedCartridgeLabel(const unsigned char* sense, int labelOffset, int checkByteOffset,
                                 unsigned char pattern)
{
    const unsigned char* at = sense + labelOffset;
    // All bits of the pattern must be set: with pattern 0x30, a check byte of 0x70 selects EBCDIC
    // and 0x10 does not. The offset is tested first because -1 must not be used as an index.
    const bool ebcdic = checkByteOffset >= 0 && (sense[checkByteOffset] & pattern) == pattern;
    std::string label;
    for (std::size_t i = 0; i < LABEL_LENGTH; ++i) {
        if (ebcdic) {
            label += static_cast<char>(EbcdicToAscii[at[i]]);
        } else if (at[i] == 0) {
            break;
        } else {
            label += static_cast<char>(at[i]);
        }
    }
    return label;
}

void dump_bytes(unsigned char* b, unsigned long len, char* title)
{
    constexpr unsigned long PER_LINE = 16;
    std::printf("\n%s,  Length %u\n\n", title != nullptr ? title : "Data", static_cast<unsigned>(len));
    std::printf("            0 1  2 3  4 5  6 7  8 9  A B  C D  E F   0123456789ABCDEF\n");
    for (unsigned long offset = 0; offset < len; offset += PER_LINE) {
        // Sixteen bytes take 32 digits and 7 gaps, which makes 39 characters and the terminator.
        char hex[40];
        char chars[17];
        // Both columns start out blank so that a short last row keeps its alignment.
        std::memset(hex, ' ', sizeof hex - 1);
        std::memset(chars, ' ', sizeof chars - 1);
        hex[sizeof hex - 1] = '\0';
        chars[sizeof chars - 1] = '\0';
        for (unsigned long i = 0; i < PER_LINE && offset + i < len; ++i) {
            const unsigned char byte = b[offset + i];
            // Adding i / 2 leaves a blank after every second byte, so byte 5 starts at column 12.
            // htoc writes no terminator and so leaves the rest of the row intact.
            htoc(hex + i * 2 + i / 2, byte);
            chars[i] = byte < 0x20 || byte >= 0x80 ? '.' : static_cast<char>(byte);
        }
        std::printf("    %04X - %s  [%s]\n", static_cast<unsigned>(offset), hex, chars);
    }
    std::printf("\n");
}

std::string base64Encode(char* data, int length)
{
    // A negative length is treated as empty, since the cast would turn it into a huge size.
    // Passing the length explicitly keeps zero bytes inside the data.
    return base64::base64Encode(std::string(data, length > 0 ? static_cast<std::size_t>(length) : 0));
}

void htoc(char* s, unsigned char h)
{
    static const char digits[] = "0123456789ABCDEF";
    // The high half comes first: 0xA7 gives 'A' and then '7'.
    s[0] = digits[h >> 4];
    s[1] = digits[h & 0x0F];
}
