// Output and data helpers every drive utility shares: the result lines the
// host drive manager script parses, log-page access and printers, the
// TapeAlert and tape-label verdicts, the hex dump and the sense lines.
#pragma once

#include <string>

void printSuccess();
void printDriveSenseData(const char* text);
void printSerialError(const char* serial);
void printSystemError(int number, const char* text);
void print_inquiry_data(const char* manufacturer, const char* model, const char* serial, const char* firmware);

// "SCSI Sense Error:" with every byte, then the key line when the buffer
// holds fixed-format sense up to the qualifier.
void printSenseError(const unsigned char* buffer, unsigned long length);

// Log pages: `dataLength` is the number of page bytes the caller holds.
// Offset of parameter `code`, 0 when the page or the parameter is not there.
unsigned short getParameterOffset(unsigned char* data, unsigned long dataLength, unsigned short code);
unsigned long long getAttributeValue(unsigned char* data, unsigned long dataLength, unsigned short code);
unsigned char getTapeAlertValue(unsigned char* data, unsigned long dataLength, unsigned short code);
bool isAttributeSupported(unsigned char* data, unsigned long dataLength, unsigned short code);

void printWriteErrors(unsigned char* data, unsigned long dataLength);
void printReadErrors(unsigned char* data, unsigned long dataLength);
void printNonMediumErrors(unsigned char* data, unsigned long dataLength);
void printSequentialAccess(unsigned char* data, unsigned long dataLength);
void printSequentialAccessStkCapacity(unsigned char* data, unsigned long dataLength);
void printSubsystemStatistics(unsigned char* data, unsigned long dataLength);
void printBytesTransferred(unsigned char* data, unsigned long dataLength);
void printLtoCapacity(unsigned char* data, unsigned long dataLength);
void printTapeAlert(unsigned char* data, unsigned long dataLength);

// The verdict on the first block after a rewind: a standard volume label or not.
void printQelLabel(unsigned char* buffer, unsigned long size);

// The checkpcl options: a label offset of 0 to 122 and a check-byte offset
// of -1 (none) to 122 inside 128 bytes of sense data.
bool labelOffsetsValid(int labelOffset, int checkByteOffset);

// The loaded cartridge's label (at most 6 characters) in sense data: EBCDIC
// when the check byte carries the pattern, plain text (a zero byte ends it)
// otherwise. The offsets must be valid.
std::string loadedCartridgeLabel(const unsigned char* sense, int labelOffset, int checkByteOffset,
                                 unsigned char pattern);

// The checkpcl verdict: the first 6 characters of the expected label are the loaded label.
bool isLoadedLabel(const std::string& expected, const std::string& loaded);

void dump_bytes(unsigned char* b, unsigned long len, char* title);

std::string base64Encode(char* data, int length);

// The two upper-case hexadecimal digits of h into s[0] and s[1].
void htoc(char* s, unsigned char h);
