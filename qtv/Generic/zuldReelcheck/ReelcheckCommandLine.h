// The SCSI drive utility's command line: options, one command word, usage.
#pragma once

#include <cstdint>
#include <string>

// The cartridge-label check both drive utilities take (-p, -o, -c, -t).
struct LabelCheckOptions {
    std::string pcl;
    bool hasPcl = false;
    int pclOffset = -1;
    int checkByteOffset = -1;
    unsigned char pattern = 255;
};

// Stores -p, -o, -c or -t; false for any other option.
bool storeLabelCheckOption(const char* option, const char* value, LabelCheckOptions& label);

struct ReelcheckOptions {
    std::string driverName;
    bool hasDriverName = false;
    unsigned char host = 0;
    std::uint64_t targetId = 0;
    unsigned char bus = 0;
    std::uint64_t lun = 0;
    std::string serial;
    bool hasSerial = false;
    LabelCheckOptions label;
    std::string command;
    long logPage = 0;
    std::string dumpFile;
};

// The parse either fills the options or names what was wrong; the caller
// prints that line (when there is one) and the usage text, and exits with 1.
struct ReelcheckParse {
    bool ok = false;
    std::string error; // empty: usage text only
};

// The highest log page a LOG SENSE CDB can name beside its page-control bits.
constexpr long LAST_LOG_PAGE = 0x3F;

// The missing-value line of a value option of the drive utilities, or
// nullptr when `option` is none of them.
const char* missingValueLine(const char* option);

ReelcheckParse parseReelcheckArguments(int argc, char** argv, ReelcheckOptions& options);

// The banner and the usage lines on standard output.
void usage();
