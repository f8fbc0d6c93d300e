/*
 * Parses the command line, looks the command word up in a table and runs that one command on the
 * opened driver. The command functions return nothing: a driver call that fails leaves by
 * exception, and zuldQelutil turns it into the printed error and the exit status. Driver and
 * options travel together in a QelRun, so the functions share no other state. The parse and the
 * table lookup both come before the device is opened, so a wrong call never touches the drive.
 */
#include "zuldQelutil.h"

#include "CommandTable.h"
#include "QelDeviceDriver.h"
#include "commonUtil.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int USAGE_EXIT = 1;
constexpr DWORD LABEL_READ = 255;
// Taken from the driver's own record, so the lengths given to the page printers follow the size of
// its data array.
constexpr int LOG_DATA = sizeof(QelLogSense::data);
constexpr DWORD ENGLISH = 1033;

// Address options of the other utilities, taken and not used.
bool isIgnoredOption(const char* argument)
{
    return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "-s") == 0 || std::strcmp(argument, "-b") == 0 ||
           std::strcmp(argument, "-l") == 0;
}

// Holds references, so the driver and the options must outlive it; zuldQelutil keeps all three as
// locals.
struct QelRun {
    QelDeviceDriver& driver;
    const CommandLine& options;
};

void qelLoad(QelRun& run)
{
    std::printf("Loading tape...");
    run.driver.tapeOp(QelTapeOp::LOAD);
}

void qelUnload(QelRun& run)
{
    std::printf("Unloading tape...");
    run.driver.tapeOp(QelTapeOp::UNLOAD);
}

void qelTur(QelRun& run)
{
    // The line is left open on purpose: the success or error text printed at the end of the run
    // completes it.
    std::printf("Test unit ready...");
    if (run.options.hasSerialNumber) {
        const QelIdentity identity = run.driver.inquiry();
        // The serial number is compared before the drive is tested, so a wrong drive is reported
        // as such whether or not it is ready. The exception carries the number that was found, not
        // the one asked for.
        if (identity.serialNumber != run.options.serialNumber) {
            throw SerialException{identity.serialNumber};
        }
    }
    run.driver.tapeOp(QelTapeOp::TEST_UNIT_READY);
}

void qelInquiry(QelRun& run)
{
    const QelIdentity identity = run.driver.inquiry();
    print_inquiry_data(identity.vendor.c_str(), identity.product.c_str(), identity.serialNumber.c_str(),
                       identity.revision.c_str());
}

void qelErase(QelRun& run)
{
    run.driver.tapeOp(QelTapeOp::ERASE);
}

void qelRewind(QelRun& run)
{
    run.driver.tapeOp(QelTapeOp::REWIND);
}

void qelLogSense(QelRun& run)
{
    // All five pages are read before the first is printed. If one read throws, the run shows the
    // error and no partial report. Page 0x0C is read once and feeds two printers.
    QelLogSense writeErrors = run.driver.logsense(0x02);
    QelLogSense readErrors = run.driver.logsense(0x03);
    QelLogSense sequential = run.driver.logsense(0x0C);
    QelLogSense nonMedium = run.driver.logsense(0x06);
    QelLogSense tapeAlert = run.driver.logsense(0x2E);
    printWriteErrors(writeErrors.data, LOG_DATA);
    printReadErrors(readErrors.data, LOG_DATA);
    printSequentialAccess(sequential.data, LOG_DATA);
    printSequentialAccessStkCapacity(sequential.data, LOG_DATA);
    printNonMediumErrors(nonMedium.data, LOG_DATA);
    printTapeAlert(tapeAlert.data, LOG_DATA);
}

void qelLogPage(QelRun& run)
{
    QelLogSense page = run.driver.logsense(static_cast<int>(run.options.logPage));
    dump_bytes(page.data, LOG_DATA, nullptr);
}

void qelReadQelLabel(QelRun& run)
{
    // The label is read from the start of the tape, so the rewind has to come first; if it throws,
    // nothing is read.
    run.driver.tapeOp(QelTapeOp::REWIND);
    unsigned char block[LABEL_READ] = {};
    // The count returned by the read goes to the printer along with the block, so a block shorter
    // than 255 bytes is passed on with its own length.
    const DWORD got = run.driver.read(block, sizeof block);
    printQelLabel(block, got);
}

void qelStatus(QelRun& run)
{
    QelRequestSense record = run.driver.requestSense();
    // The record is encoded as raw bytes over its full size, so the output depends on the memory
    // layout of QelRequestSense.
    printDriveSenseData(base64Encode(reinterpret_cast<char*>(&record), sizeof record).c_str());
}

// Pairs a command word with its function. The function pointer also identifies the command later,
// when zuldQelutil compares it with qelStatus.
struct Command {
    const char* word;
    void (*run)(QelRun&);
};

// In the order the words are tested.
const Command COMMANDS[] = {
    {"load", qelLoad},         {"unload", qelUnload},   {"tur", qelTur},
    {"inquiry", qelInquiry},   {"erase", qelErase},     {"rewind", qelRewind},
    {"logsense", qelLogSense}, {"logpage", qelLogPage}, {"readqellbl", qelReadQelLabel},
    {"status", qelStatus},
};

} // namespace

// Walks the arguments once, from left to right. Options and the command word may come in any
// order, and a later value replaces an earlier one: "load -f dev unload" runs unload on dev.
bool CommandLine::parse(int argc, char** argv, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-f" || argument == "-n") {
            if (i + 1 >= argc) {
                error = argument == "-f" ? "error: missing device file for -f option"
                                         : "error: missing serial number for -n option";
                return false;
            }
            if (argument == "-f") {
                // The next argument is taken whatever it looks like, so "-f -n" makes "-n" the
                // device name.
                device = argv[++i];
            } else {
                serialNumber = argv[++i];
                hasSerialNumber = true;
            }
        } else if (isIgnoredOption(argv[i])) {
            // Skips the value of an ignored option so that it is not taken for the command word.
            // At the end of the line a missing value is accepted.
            if (i + 1 < argc) {
                ++i;
            }
        } else {
            command = argument;
            if (command == "logpage") {
                if (i + 1 >= argc) {
                    error = "error: missing page number for logpage command";
                    return false;
                }
                // Base 0 lets the prefix choose the number system: "0x2E" gives 46, "46" gives 46
                // and "056" also gives 46. The number is consumed here so that it does not become
                // the command.
                logPage = std::strtol(argv[++i], nullptr, 0);
            }
        }
    }
    // With the device or the command missing, the result is false while the error stays empty,
    // which makes the caller print the usage text alone.
    return !device.empty() && !command.empty();
}

void qelutilUsage()
{
    static const char* const lines[] = {
        "  commands: inquiry     -- get SCSI std inquiry + page 80",
        "            load        -- load tape drive",
        "            unload      -- unload tape drive",
        "            erase       -- erase tape cartridge",
        "            rewind      -- rewind tape cartridge",
        "            logsense    -- get human readable log sense infos",
        "            logpage <n> -- dump logpage <n> data",
        "            tur         -- SCSI command TEST UNIT READY",
        "            readqellbl  -- Read QEL label",
    };
    std::printf("\nusage: zuldQelutil -f <dev> -h <ignored> -s <ignored> -b <ignored> -l <ignored> -n <serial number> "
                "<command>\n\n");
    for (const char* line : lines) {
        std::printf("%s\n", line);
    }
}

void systemErrorText(unsigned long code)
{
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the buffer argument, hence the cast of a pointer to a pointer. Inserts are ignored
    // because no arguments are supplied for them.
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, ENGLISH, reinterpret_cast<char*>(&text), 0, nullptr);
    // A code for which the system finds no text is still printed, with an empty string in its
    // place.
    printSystemError(static_cast<int>(code), length != 0 && text != nullptr ? text : "");
    if (text != nullptr) {
        // The buffer came from FormatMessageA, so it has to be released with LocalFree, not with
        // free or delete.
        LocalFree(text);
    }
}

int zuldQelutil(int argc, char** argv)
{
    CommandLine options;
    std::string error;
    if (!options.parse(argc, argv, error)) {
        if (!error.empty()) {
            std::printf("%s\n", error.c_str());
        }
        qelutilUsage();
        return USAGE_EXIT;
    }
    const Command* command = findCommand(COMMANDS, options.command);
    if (command == nullptr) {
        return USAGE_EXIT;
    }
    QelDeviceDriver driver;
    QelRun run{driver, options};
    try {
        driver.open(options.device.c_str());
        command->run(run);
        driver.close();
    } catch (const OpenException& e) {
        // The device was never opened here, so there is nothing to close. The error code also
        // becomes the exit status.
        systemErrorText(e.error);
        return static_cast<int>(e.error);
    } catch (const ScsiException& e) {
        // The command left before the close in the try block, so the device is closed here. The
        // code to report is held in the exception and is not affected by the close.
        driver.close();
        systemErrorText(e.error);
        // Sense data are shown after the system error, and just when the exception brought some.
        if (e.senseBytes() != 0) {
            printSenseError(e.sense.sense, e.senseBytes());
        }
        return static_cast<int>(e.error);
    } catch (const SerialException& e) {
        driver.close();
        printSerialError(e.serialNumber.c_str());
        return 1;
    }
    // The status command ends after its encoded sense record, without the success line that the
    // other commands get.
    if (command->run == qelStatus) {
        return 0;
    }
    printSuccess();
    return 0;
}
