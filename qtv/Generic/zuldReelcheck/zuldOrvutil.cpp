/*
 * Command-line tool that sends one command to a tape drive through OrvDeviceDriver. zuldOrvutil
 * parses the arguments, looks the command word up in COMMANDS and calls the handler found there
 * with an OrvutilRun, which carries the driver and the options. A handler prints its progress,
 * sends its requests and returns normally on success. Failures travel as exceptions to
 * zuldOrvutil, which prints them and turns them into the exit status. A handler must open the
 * device before its first request.
 */
#include "zuldOrvutil.h"

#include "CommandTable.h"
#include "commonUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Also the status for sense, serial number and label failures, so a caller can tell these apart
// only by the output.
constexpr int USAGE_EXIT = 1;
constexpr unsigned int LOAD_RETRY_SECONDS = 10;
// Six waits of 10 seconds make up to a minute of waiting, with seven load attempts in all.
constexpr int LOAD_RETRIES = 6;
constexpr std::size_t LABEL_BLOCK = 256;
constexpr std::size_t SERIAL_PAGE_HEADER = 4;

// The options zuldOrvutil takes; -h, -s, -b and -l are plain words here.
const char* const VALUE_OPTIONS[] = {"-f", "-n", "-p", "-o", "-c", "-t"};

// The whole word must match. Anything else, such as "-h" or "-fx", counts as a plain word and can
// become the command.
bool isValueOption(const char* argument)
{
    for (const char* option : VALUE_OPTIONS) {
        if (std::strcmp(argument, option) == 0) {
            return true;
        }
    }
    return false;
}

void store(const std::string& option, const char* value, OrvutilOptions& o)
{
    if (option == "-f") {
        o.device = value;
        o.hasDevice = true;
    } else if (option == "-n") {
        o.serial = value;
        o.hasSerial = true;
    } else {
        // What remains are -p, -o, -c and -t, since parseOrvutilArguments passes on only words
        // that isValueOption accepts.
        storeLabelCheckOption(option.c_str(), value, o.label);
    }
}

bool productHas(const InquiryData& inquiry, const char* number)
{
    return inquiry.product.find(number) != std::string::npos;
}

// The unit serial number: as many page bytes from offset 4 as byte 3
// says, never beyond the page received.
std::string serialNumber(const InquiryPage& page)
{
    // A page no longer than its header leaves no room; without the test the subtraction would wrap
    // to a huge number.
    const std::size_t room = page.length > SERIAL_PAGE_HEADER ? page.length - SERIAL_PAGE_HEADER : 0;
    // Read as unsigned, so that a length of 128 or more does not turn negative. With a length byte
    // of 10, a page of 14 bytes gives 10 characters, and one of only 8 bytes gives 4.
    const std::size_t length = static_cast<unsigned char>(page.data[3]);
    return std::string(page.data + SERIAL_PAGE_HEADER, length < room ? length : room);
}

// Every command shows its progress before the special file is opened.
void start(OrvutilRun& run, const char* progress)
{
    std::printf("%s", progress);
    run.driver.open(run.options.device.c_str());
}

// Progress, open, one request, "done".
template <typename Request>
void simpleCommand(OrvutilRun& run, const char* progress, Request request)
{
    // If the open or the request throws, "done" is not printed and the error text follows the
    // progress text.
    start(run, progress);
    request(run.driver);
    std::printf("done\n");
}

void orvLoad(OrvutilRun& run)
{
    start(run, "Loading tape...");
    // Asked before the first attempt, because the error handling below depends on the model.
    const InquiryData inquiry = run.driver.inquiry();
    for (int retries = 0;; ++retries) {
        try {
            run.driver.load();
            break;
        } catch (const ScsiException& e) {
            // A 7250 that reports its cartridge as becoming ready has it.
            if (productHas(inquiry, "7250") && e.key() == 2 && e.asc() == 0x04 && e.ascq() == 0x03) {
                // Counts as success although "done" is not printed: the normal return makes
                // zuldOrvutil report success and end with 0.
                return;
            }
            // A cartridge just loaded: give the drive time, then ask again.
            if (e.key() == 6 && e.asc() == 0x28 && e.ascq() == 0x00 && retries < LOAD_RETRIES) {
                ::sleep(LOAD_RETRY_SECONDS);
                // Goes through the loop's increment, so the wait is granted six times. The same
                // sense on the seventh attempt falls through to the throw.
                continue;
            }
            // Passes the original exception on, so its sense data is still there for zuldOrvutil
            // to print.
            throw;
        }
    }
    std::printf("done\n");
}

void orvUnload(OrvutilRun& run)
{
    simpleCommand(run, "Unloading tape...", [](OrvDeviceDriver& driver) { driver.unload(); });
}

void orvInquiry(OrvutilRun& run)
{
    start(run, "Retrieving inquiry data...");
    const InquiryData inquiry = run.driver.inquiry();
    // Page 0x80 is the unit serial number page. "done" waits until both inquiries have succeeded.
    const std::string serial = serialNumber(run.driver.inquiryPage(0x80));
    std::printf("done\n\n");
    print_inquiry_data(inquiry.vendor.c_str(), inquiry.product.c_str(), serial.c_str(), inquiry.vendorSpecific.c_str());
}

void orvLogPage(OrvutilRun& run)
{
    const unsigned char page = static_cast<unsigned char>(run.options.logPage);
    // Does the work of start itself, because the progress text contains the page number.
    std::printf("Reading log sense page 0x%02x...", page);
    run.driver.open(run.options.device.c_str());
    LogsensePage data = run.driver.logsense(page);
    std::printf("done\n");
    dump_bytes(data.data, static_cast<unsigned long>(data.length), nullptr);
}

typedef void (*PagePrinter)(unsigned char*, unsigned long);

// One row for each page that logsense may read, with the function that prints its contents.
struct LogPageRead {
    unsigned char page;
    const char* progress;
    const char* models[2]; // the page is read when the product has one; none: always
    PagePrinter printer;
};

// The rows are read and printed in this order. A 7240 gets pages 02, 03, 0C, 31 and 2E; a 7250
// gets 02, 03, 0C, 06, 3D and 38; a 7252 gets those six and 2E. A product with none of these
// numbers gets just the first three.
const LogPageRead LOG_SENSE_PAGES[] = {
    {0x02, "Reading log sense page 0x02...", {nullptr, nullptr}, printWriteErrors},
    {0x03, "Reading log sense page 0x03...", {nullptr, nullptr}, printReadErrors},
    {0x0C, "Reading log sense page 0x0C...", {nullptr, nullptr}, printSequentialAccess},
    {0x06, "Reading log sense page 0x06...", {"7250", "7252"}, printNonMediumErrors},
    {0x3D, "Reading log sense page 0x3D...", {"7250", "7252"}, printSubsystemStatistics},
    {0x38, "Reading log sense page 0x38...", {"7250", "7252"}, printBytesTransferred},
    {0x31, "Reading LTO tape usage log page 0x31...", {"7240", nullptr}, printLtoCapacity},
    {0x2E, "Reading TapeAlert log page 0x2E...", {"7240", "7252"}, printTapeAlert},
};

bool readFor(const LogPageRead& read, const InquiryData& inquiry)
{
    // Only the first entry decides whether a row is unconditional, so a single model must stand in
    // the first place.
    if (read.models[0] == nullptr) {
        return true;
    }
    for (const char* model : read.models) {
        // The second entry may be empty, as in the row for page 0x31.
        if (model != nullptr && productHas(inquiry, model)) {
            return true;
        }
    }
    return false;
}

void orvLogSense(OrvutilRun& run)
{
    // Opens without a progress text, since each page announces itself.
    run.driver.open(run.options.device.c_str());
    const InquiryData inquiry = run.driver.inquiry();
    for (const LogPageRead& read : LOG_SENSE_PAGES) {
        if (!readFor(read, inquiry)) {
            continue;
        }
        std::printf("%s", read.progress);
        // A page that fails ends the whole command: what was printed before stays, and the
        // remaining pages are not read.
        LogsensePage data = run.driver.logsense(read.page);
        std::printf("done\n");
        read.printer(data.data, static_cast<unsigned long>(data.length));
    }
}

void orvRewind(OrvutilRun& run)
{
    simpleCommand(run, "Rewinding drive...", [](OrvDeviceDriver& driver) { driver.rewind(); });
}

void orvTur(OrvutilRun& run)
{
    start(run, "Test unit ready...");
    // The serial number is checked before the readiness test, so a wrong drive is reported as such
    // even when it is not ready.
    if (run.options.hasSerial) {
        // The result is not used; page 0x80 follows the standard inquiry here just as in
        // orvInquiry.
        run.driver.inquiry();
        const std::string serial = serialNumber(run.driver.inquiryPage(0x80));
        // Compared exactly, including blanks, because serialNumber does not trim what the drive
        // sends. The exception carries the drive's own number for the message.
        if (serial != run.options.serial) {
            throw DriveSNRException{serial};
        }
    }
    run.driver.tur();
    std::printf("done\n");
}

void orvReserve(OrvutilRun& run)
{
    simpleCommand(run, "Reserving drive for current host...", [](OrvDeviceDriver& driver) { driver.reserve(); });
}

void orvRelease(OrvutilRun& run)
{
    simpleCommand(run, "Releasing drive...", [](OrvDeviceDriver& driver) { driver.release(); });
}

// A read the driver fails is the drive's failure, with its sense; it is
// never taken as a block of some size.
void orvReadQelLabel(OrvutilRun& run)
{
    start(run, "Reading from tape...");
    // The label is read as the first block of the tape, so the position has to be the beginning.
    run.driver.rewind();
    unsigned char block[LABEL_BLOCK] = {};
    // checkError sees the result before it is used as a length, so a failed read does not get as
    // far as printQelLabel. A shorter block leaves the rest of the buffer zero.
    const ssize_t got = run.driver.checkError(static_cast<int>(run.driver.read(block, sizeof block)));
    std::printf("done\n");
    printQelLabel(block, static_cast<unsigned long>(got));
}

void orvCheckPcl(OrvutilRun& run)
{
    start(run, "Check PCL...");
    const SenseError sense = run.driver.requestSense();
    const LabelCheckOptions& o = run.options.label;
    // The offsets come from the command line and index into the sense buffer. zuldOrvutil has
    // already put them through labelOffsetsValid before this function is called.
    const std::string label = loadedCartridgeLabel(sense.buffer, o.pclOffset, o.checkByteOffset, o.pattern);
    if (!isLoadedLabel(o.pcl, label)) {
        throw LoadedPCLException{label + " "};
    }
    std::printf("done\n");
}

void orvStatus(OrvutilRun& run)
{
    start(run, "request sense data...");
    // Not const, because base64Encode takes a pointer to writable characters.
    SenseError sense = run.driver.requestSense();
    printDriveSenseData(
        base64Encode(reinterpret_cast<char*>(sense.buffer), static_cast<int>(sense.bufferLength)).c_str());
    std::printf("done\n");
}

// Pairs a command word with its handler. zuldOrvutil also compares the handler address to
// recognise checkpcl and status.
struct Command {
    const char* word;
    void (*run)(OrvutilRun&);
};

// In the order the words are tested.
const Command COMMANDS[] = {
    {"load", orvLoad},         {"unload", orvUnload},           {"inquiry", orvInquiry},   {"logpage", orvLogPage},
    {"logsense", orvLogSense}, {"rewind", orvRewind},           {"tur", orvTur},           {"reserve", orvReserve},
    {"release", orvRelease},   {"readqellbl", orvReadQelLabel}, {"checkpcl", orvCheckPcl}, {"status", orvStatus},
};

} // namespace

// Returns false when the usage text is due; error stays empty if merely the command is missing.
// Each plain word replaces the one before, so the last one is the command: in "-h host load" both
// "-h" and "host" are overwritten by "load".
bool parseOrvutilArguments(int argc, char** argv, OrvutilOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        if (isValueOption(argv[i])) {
            if (i + 1 >= argc) {
                error = missingValueLine(argv[i]);
                return false;
            }
            store(argv[i], argv[i + 1], options);
            // Steps over the value, which would otherwise be taken as the command. A value may
            // therefore begin with a dash.
            ++i;
            continue;
        }
        options.command = argv[i];
        if (options.command == "logpage") {
            if (i + 1 >= argc) {
                error = "error: missing page number for logpage command";
                return false;
            }
            // Base 0 accepts "0x0c", "12" and "014" alike, all of them page 12. The increment
            // consumes the number, so it does not replace the command.
            options.logPage = std::strtol(argv[++i], nullptr, 0);
        }
    }
    return !options.command.empty();
}

void orvutilUsage()
{
    static const char* const lines[] = {
        "zuldOrvutil - tape driver utility of the zuld tape library manager",
        "Copyright (c) zuld. All rights reserved.",
        "\nusage: zuldOrvutil -f <dev> -h <ignored> -s <ignored> -b <ignored> -l <ignored> <command>\n",
        "  commands: inquiry     -- get SCSI std inquiry + page 80",
        "            load        -- load tape drive",
        "            unload      -- unload tape drive",
        "            rewind      -- rewind tape cartridge",
        "            logsense    -- get human readable log sense infos",
        "            tur         -- SCSI command TEST UNIT READY",
        "            reserve     -- Reserve the drive for the current host.",
        "            release     -- Release reservation for current host.",
        "            readqellbl  -- Read QEL label",
        "            status      -- Read Drive Sense Data",
        "            checkpcl    -- Check given pcl against loaded pcl (-p, -o, -c, -t parameter are required) ",
        "            checkpcl    -- (-p=PCL, -o=offset VOLSER, -c=offset checkbyte, -t=checkbyte pattern) ",
    };
    for (const char* line : lines) {
        std::printf("%s\n", line);
    }
}

int zuldOrvutil(int argc, char** argv, DeviceIo& io)
{
    OrvutilOptions options;
    std::string error;
    if (!parseOrvutilArguments(argc, argv, options, error)) {
        if (!error.empty()) {
            std::printf("%s\n", error.c_str());
        }
        orvutilUsage();
        return USAGE_EXIT;
    }
    const Command* command = findCommand(COMMANDS, options.command);
    // An unknown word ends with the usage status but prints nothing, unlike a missing command.
    if (command == nullptr) {
        return USAGE_EXIT;
    }
    // checkpcl needs a label and usable offsets. This is tested before the driver exists, so bad
    // arguments never reach the drive.
    if (command->run == orvCheckPcl &&
        (!options.label.hasPcl || !labelOffsetsValid(options.label.pclOffset, options.label.checkByteOffset))) {
        orvutilUsage();
        return USAGE_EXIT;
    }
    OrvDeviceDriver driver(io);
    OrvutilRun run{driver, options};
    try {
        command->run(run);
    } catch (const OpenException& e) {
        printSystemError(e.error, e.errorString.c_str());
        // System failures end with their own error number; the failures of the drive and of the
        // comparisons below end with 1.
        return e.error;
    } catch (const SystemException& e) {
        printSystemError(e.error, e.errorString.c_str());
        return e.error;
    } catch (const ScsiException& e) {
        printSenseError(e.buffer, static_cast<unsigned long>(e.bufferLength));
        return 1;
    } catch (const DriveSNRException& e) {
        printSerialError(e.detectedSNR.c_str());
        return 1;
    } catch (const LoadedPCLException& e) {
        printSystemError(1, e.loadedPCL.c_str());
        return 1;
    }
    // status is the exception: its output ends after the sense data and "done", without the
    // success message.
    if (command->run != orvStatus) {
        printSuccess();
    }
    return 0;
}
