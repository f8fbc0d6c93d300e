/*
 * Opens a tape drive through a ScsiTarget, sends the SCSI commands that belong to one command
 * word, and turns the outcome into a printed result and an exit status. Each command function
 * takes the shared ReelcheckRun and returns a status; zuldReelcheck then closes the device and
 * hands that status to reportResult. File errors of the dump travel beside the status in
 * run.systemError. Which log pages are read and how a dump is fetched is decided by tables keyed
 * on the model name. The label check stands apart: it closes the device and reports its result
 * itself.
 */
#include "zuldReelcheck.h"

#include "ByteOrder.h"
#include "CommandTable.h"
#include "CommonCommands.h"
#include "ExecutionStatus.h"
#include "commonUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr unsigned char CUMULATIVE_VALUES = 1;
constexpr unsigned short LOG_BUFFER = 512;
constexpr unsigned int LABEL_BLOCK = 256;
constexpr unsigned char SENSE_BUFFER = 128;
constexpr unsigned long DUMP_CHUNK = 65536;
constexpr std::size_t LABEL_LENGTH = 6;

using ExecutionStatus::BUSY;
using ExecutionStatus::CHECK_CONDITION;
using ExecutionStatus::IO_FAILED;
using ExecutionStatus::SUCCESS;
using ExecutionStatus::TIMED_OUT;
constexpr int USAGE_EXIT = 1;

bool modelHas(const ReelcheckRun& run, const char* number)
{
    // A match anywhere in the name is enough, so a model name such as T9840B matches "9840".
    return std::strstr(run.target.getModelName(), number) != nullptr;
}

// Executes, shows the sense lines, and "done" on success.
int execute(ReelcheckRun& run, ScsiCommand& cmd)
{
    const int status = run.target.scsiExecCDB(cmd);
    // Sense lines are shown whatever the status is, so a command that succeeds with sense data
    // still has them printed, ahead of "done".
    checkAndPrintCmdSenseError(cmd);
    if (status == SUCCESS) {
        std::printf("done\n");
    }
    return status;
}

int loadUnload(ReelcheckRun& run, bool load)
{
    std::printf("%s tape...", load ? "Loading" : "Unloading");
    ScsiCmdLoadUnload cmd(load);
    return execute(run, cmd);
}

// The data the device delivered, never more than the page says it holds.
unsigned long pageBytes(const ScsiCmdLogSense& cmd)
{
    // Both bounds are needed. A page of 300 bytes in a transfer of 512 gives 300, which leaves out
    // the unused rest of the buffer; a page that claims 600 bytes gives 512, which keeps the dump
    // inside what arrived.
    const unsigned long page = static_cast<unsigned long>(cmd.getPageLength());
    const unsigned long delivered = cmd.getTransferredLength();
    return page < delivered ? page : delivered;
}

typedef void (*PagePrinter)(unsigned char*, unsigned long);

// Models by a number their name contains; no names: every model.
struct ModelList {
    // Points at an array it does not own, so the array must live as long as the list. The arrays
    // used here have static storage.
    const char* const* numbers;
    std::size_t count;
};

// Takes the count from the array's type, so adding a number to one of the model arrays needs no
// second change.
template <std::size_t N>
constexpr ModelList models(const char* const (&numbers)[N])
{
    return {numbers, N};
}

constexpr ModelList EVERY_MODEL{nullptr, 0};

bool modelMatches(const ReelcheckRun& run, const ModelList& list)
{
    // The null pointer, not the count of zero, is what stands for every model. A list with an
    // array but a count of zero would match none.
    if (list.numbers == nullptr) {
        return true;
    }
    for (std::size_t i = 0; i < list.count; ++i) {
        if (modelHas(run, list.numbers[i])) {
            return true;
        }
    }
    return false;
}

// One row of the log sense report. Reading and printing have separate conditions because a page
// may be requested from a drive without being shown: page 0x06 is read on every model but printed
// for names with 9840 or 9940.
struct LogPageRead {
    unsigned char page;
    const char* progress;
    ModelList readWhen;
    // Up to two printers share one read of the page, and an unused slot is null.
    PagePrinter printers[2];
    ModelList printWhen;
};

const char* const NON_MEDIUM_MODELS[] = {"9840", "9940"};
const char* const SUBSYSTEM_MODELS[] = {"7240", "7250", "7252"};
const char* const TRANSFER_MODELS[] = {"7250", "7252"};
const char* const LTO_MODELS[] = {"7240"};
const char* const TAPE_ALERT_MODELS[] = {"7240", "7252", "9840", "9940"};

// The rows are worked through from top to bottom, so their order is the order of the requests and
// of the report.
const LogPageRead LOG_SENSE_PAGES[] = {
    {0x02, "Reading log sense page 0x02...", EVERY_MODEL, {printWriteErrors, nullptr}, EVERY_MODEL},
    {0x03, "Reading log sense page 0x03...", EVERY_MODEL, {printReadErrors, nullptr}, EVERY_MODEL},
    {0x0C,
     "Reading log sense page 0x0C...",
     EVERY_MODEL,
     {printSequentialAccess, printSequentialAccessStkCapacity},
     EVERY_MODEL},
    {0x06, "Reading log sense page 0x06...", EVERY_MODEL, {printNonMediumErrors, nullptr}, models(NON_MEDIUM_MODELS)},
    {0x3D,
     "Reading log sense page 0x3D...",
     models(SUBSYSTEM_MODELS),
     {printSubsystemStatistics, nullptr},
     EVERY_MODEL},
    {0x38, "Reading log sense page 0x38...", models(TRANSFER_MODELS), {printBytesTransferred, nullptr}, EVERY_MODEL},
    {0x31, "Reading LTO tape usage log page 0x31...", models(LTO_MODELS), {printLtoCapacity, nullptr}, EVERY_MODEL},
    {0x2E, "Reading TapeAlert log page 0x2E...", models(TAPE_ALERT_MODELS), {printTapeAlert, nullptr}, EVERY_MODEL},
};

// Dump variants by model: where the dump's size is described and in which
// mode and buffer its data are read.
struct DumpVariant {
    const char* model;
    unsigned char descriptorBuffer;
    unsigned char dataMode;
    unsigned char dataBuffer;
};

// The first row whose number occurs in the model name is used, so a more specific number would
// have to stand before a more general one.
const DumpVariant DUMP_VARIANTS[] = {
    {"7252", 0, 1, 0},
    {"7250", 0, 1, 0},
};

typedef int (*CommandFunction)(ReelcheckRun&);

struct CommandEntry {
    const char* word;
    CommandFunction run;
};

// Words in the order they are tested; checkpcl ends the run itself and is
// not in this table.
const CommandEntry COMMANDS[] = {
    {"load", tdLoad},         {"unload", tdUnload},   {"inquiry", tdInquiry},         {"logpage", tdLogPage},
    {"logsense", tdLogSense}, {"erase", tdErase},     {"rewind", tdRewind},           {"tur", tdTur},
    {"reserve", tdReserve},   {"release", tdRelease}, {"readqellbl", tdReadQelLabel}, {"rdump", tdReadDump},
    {"fdump", tdForceDump},   {"status", tdStatus},
};

int runCommand(ReelcheckRun& run)
{
    const CommandEntry* entry = findCommand(COMMANDS, run.options.command);
    // An unknown word becomes a status like any other, so it passes through the same close and
    // report as a failed command.
    return entry != nullptr ? entry->run(run) : UNKNOWN_COMMAND;
}

} // namespace

int tdLoad(ReelcheckRun& run)
{
    return loadUnload(run, true);
}

int tdUnload(ReelcheckRun& run)
{
    return loadUnload(run, false);
}

int tdInquiry(ReelcheckRun& run)
{
    std::printf("Retrieving inquiry data...");
    // The inquiry data are refreshed before the getters below are used, so the printed fields come
    // from this request.
    const int status = run.target.refreshInquiryData();
    if (status != SUCCESS) {
        return status;
    }
    std::printf("done\n\n");
    print_inquiry_data(run.target.getVendorName(), run.target.getModelName(), run.target.getSerialNumberInquiry(),
                       run.target.getFirmwareVersion());
    return SUCCESS;
}

int tdLogPage(ReelcheckRun& run)
{
    const unsigned char page = static_cast<unsigned char>(run.options.logPage);
    std::printf("Reading log sense page 0x%02x...", page);
    ScsiCmdLogSense cmd(CUMULATIVE_VALUES, page, 0, LOG_BUFFER);
    const int status = run.target.scsiExecCDB(cmd);
    if (status != SUCCESS) {
        return status;
    }
    // Printed here rather than by execute, because this command shows its data before the sense
    // lines.
    std::printf("done\n");
    char title[] = "Log Sense";
    dump_bytes(cmd.getIoData(), pageBytes(cmd), title);
    checkAndPrintCmdSenseError(cmd);
    return SUCCESS;
}

int tdLogSense(ReelcheckRun& run)
{
    for (const LogPageRead& read : LOG_SENSE_PAGES) {
        // A page that the model is not listed for is skipped before its progress text, so it
        // leaves no trace in the report.
        if (!modelMatches(run, read.readWhen)) {
            continue;
        }
        std::printf("%s", read.progress);
        ScsiCmdLogSense cmd(CUMULATIVE_VALUES, read.page, 0, LOG_BUFFER);
        const int status = execute(run, cmd);
        // The first page that fails ends the command with its status; the pages printed before it
        // stay on the screen.
        if (status != SUCCESS) {
            return status;
        }
        if (!modelMatches(run, read.printWhen)) {
            continue;
        }
        for (PagePrinter printer : read.printers) {
            if (printer != nullptr) {
                printer(cmd.getIoData(), static_cast<unsigned long>(cmd.getTransferredLength()));
            }
        }
    }
    return SUCCESS;
}

int tdRewind(ReelcheckRun& run)
{
    std::printf("Rewinding drive...");
    ScsiCmdRewind cmd;
    return execute(run, cmd);
}

int tdErase(ReelcheckRun& run)
{
    // Erasing works from the current position onward, so the tape is rewound first. If the rewind
    // fails, no erase is sent, since it would start at an unknown place.
    const int status = tdRewind(run);
    if (status != SUCCESS) {
        return status;
    }
    std::printf("Erasing cartridge...");
    ScsiCmdErase cmd;
    return execute(run, cmd);
}

int tdTur(ReelcheckRun& run)
{
    std::printf("Test unit ready...");
    if (run.options.hasSerial) {
        // The expected number has to be set before the check that uses it. When the check fails,
        // the test command is not sent and the status goes back to reportResult, which has its own
        // line for a serial mismatch.
        run.target.setSerialNumberExpected(run.options.serial.c_str());
        const int check = run.target.checkSerialNumber();
        if (check != SUCCESS) {
            return check;
        }
    }
    ScsiCmdTestUnitReady cmd;
    return execute(run, cmd);
}

int tdReserve(ReelcheckRun& run)
{
    std::printf("Reserving drive for current host...");
    ScsiCmdReserve cmd;
    return execute(run, cmd);
}

int tdRelease(ReelcheckRun& run)
{
    std::printf("Releasing drive...");
    ScsiCmdRelease cmd;
    return execute(run, cmd);
}

// A label block shorter than the read ends with CHECK CONDITION, sense key
// NO SENSE and the length-mismatch bit (a file mark sets its own bit); that
// is a read. Any other check condition is the drive's failure.
int tdReadQelLabel(ReelcheckRun& run)
{
    tdRewind(run);
    std::printf("Reading from tape...");
    // Asks for 256 bytes, so a smaller label block ends as a short read, which is handled below.
    ScsiCmdRead cmd(LABEL_BLOCK);
    const int status = run.target.scsiExecCDB(cmd);
    // Byte 2 of the sense data holds the flag bits above the sense key. With 0x20 there the key is
    // 0 and the length bit is set, so the block counts as read; with 0x23 the key is 3 and it
    // counts as a failure.
    const unsigned char flags = cmd.getSenseData()[2];
    const bool shortRead =
        status == CHECK_CONDITION && cmd.isSenseDataValid() && cmd.getSenseKey() == 0 && (flags & (0x80 | 0x20)) != 0;
    if (status != SUCCESS && !shortRead) {
        checkAndPrintCmdSenseError(cmd);
        return status;
    }
    std::printf("done\n");
    printQelLabel(cmd.getIoData(), LABEL_BLOCK);
    checkAndPrintCmdSenseError(cmd);
    return SUCCESS;
}

// Works in two stages: a descriptor read gives the size of the dump, then the data are fetched in
// pieces of at most 64 KB and written to the file one after the other.
int tdReadDump(ReelcheckRun& run)
{
    const DumpVariant* variant = nullptr;
    for (const DumpVariant& v : DUMP_VARIANTS) {
        if (variant == nullptr && modelHas(run, v.model)) {
            variant = &v;
        }
    }
    // A model without a variant gets this notice and ends with success, with no command sent and
    // no file created.
    if (variant == nullptr) {
        std::printf("Operation not supported for this type of device (%d)\n", 0);
        return SUCCESS;
    }
    std::printf("Issuing read dump...");
    ScsiCmdReadBuffer descriptor(3, variant->descriptorBuffer, 0, 4);
    int status = run.target.scsiExecCDB(descriptor);
    checkAndPrintCmdSenseError(descriptor);
    if (status != SUCCESS) {
        return status;
    }
    // The size is in bytes 1 to 3, high byte first; byte 0 is not part of it. Bytes 02 00 10 give
    // 0x020010, which is 131088.
    const unsigned long length = static_cast<unsigned long>(getBigEndian(descriptor.getIoData() + 1, 3));
    // The file is opened after the size is known, so a failed descriptor read leaves an existing
    // dump untouched. From here on the old content is gone.
    std::FILE* file = std::fopen(run.options.dumpFile.c_str(), "w+");
    if (file == nullptr) {
        // errno is saved at once, because the output call that follows may change it.
        run.systemError = errno;
        std::perror("Open dump file failed.");
        return run.systemError;
    }
    // Rounds up. 131088 bytes are two full pieces and 16 bytes more, so three transfers; 131072
    // bytes are exactly two. A size of 0 gives no transfers, and the empty file counts as success.
    // Three size bytes allow at most 256 transfers, so the int cannot overflow.
    const int transfers = static_cast<int>(length / DUMP_CHUNK + (length % DUMP_CHUNK != 0 ? 1 : 0));
    std::printf("Total dump data length is %lld.\n", static_cast<long long>(length));
    std::printf("Total number of transfers is %d.\n", transfers);
    std::printf("Transfering dump data...");
    for (int k = 1; k <= transfers; ++k) {
        std::printf("Current transfer number is %d.\n", k);
        const unsigned long offset = DUMP_CHUNK * static_cast<unsigned long>(k - 1);
        // Just the last piece may be short, and only when the size is no multiple of 65536. For
        // 131088 bytes the third piece starts at offset 131072 and has 16 bytes; without the
        // remainder test an exact multiple would end with a piece of size 0.
        const unsigned long size = k == transfers && length % DUMP_CHUNK != 0 ? length % DUMP_CHUNK : DUMP_CHUNK;
        std::printf("Reading mode %d, buffer %d, offset 0x%lx, size0x%lx\n", variant->dataMode, variant->dataBuffer,
                    offset, size);
        ScsiCmdReadBuffer chunk(variant->dataMode, variant->dataBuffer, offset, size);
        status = run.target.scsiExecCDB(chunk);
        checkAndPrintCmdSenseError(chunk);
        if (status != SUCCESS) {
            std::printf("error reading drive buffer %d: %s\n", status, statusText(status));
            // The pieces written so far stay in the file, so a dump file may exist after a failed
            // run and be incomplete.
            std::fclose(file);
            return status;
        }
        // Flushing after each piece makes a full disk show up at the piece that caused it, before
        // the next one is requested from the drive.
        if (std::fwrite(chunk.getIoData(), 1, size, file) != size || std::fflush(file) != 0) {
            run.systemError = errno;
            std::printf("error %d writing to dump file: %s\n", run.systemError, std::strerror(run.systemError));
            std::fclose(file);
            return run.systemError;
        }
        std::printf("Wrote %ld bytes.\n", static_cast<long>(size));
    }
    // Closing can still report a write error, so success is returned after the close and not
    // before it.
    if (std::fclose(file) != 0) {
        run.systemError = errno;
        std::printf("error %d writing to dump file: %s\n", run.systemError, std::strerror(run.systemError));
        return run.systemError;
    }
    return SUCCESS;
}

int tdForceDump(ReelcheckRun& run)
{
    static const unsigned char FORCE_DUMP_PAGE[] = {0x80, 0x00, 0x00, 0x04, 0x01, 0x60, 0x00, 0x00};
    std::printf("Issuing force dump...");
    // The command is given the page's size, and the page is copied into its data buffer before it
    // is executed. The size and the copy use the same sizeof, so they stay in step when the page
    // changes.
    ScsiCmdSendDiagnostic cmd(true, false, sizeof FORCE_DUMP_PAGE);
    std::memcpy(cmd.getIoData(), FORCE_DUMP_PAGE, sizeof FORCE_DUMP_PAGE);
    const int status = run.target.scsiExecCDB(cmd);
    checkAndPrintCmdSenseError(cmd);
    if (status != SUCCESS) {
        std::printf("error forcing dump %d: %s\n", status, statusText(status));
        checkAndPrintCmdSenseError(cmd);
    }
    return status;
}

int tdStatus(ReelcheckRun& run)
{
    std::printf("Requesting sense data...");
    ScsiCmdRequestSense cmd(SENSE_BUFFER);
    const int status = execute(run, cmd);
    if (status != SUCCESS) {
        return status;
    }
    // The full 128 bytes of the buffer are encoded, so the length of the text does not depend on
    // how much sense data the drive returned.
    printDriveSenseData(base64Encode(reinterpret_cast<char*>(cmd.getIoData()), SENSE_BUFFER).c_str());
    return SUCCESS;
}

// Compares the label of the loaded cartridge with the expected one. zuldReelcheck returns this
// result directly, so each path here has to close the device and print its own outcome.
int tdCheckPcl(ReelcheckRun& run)
{
    const LabelCheckOptions& o = run.options.label;
    // The label and its offsets are checked before any command is sent, because the offsets are
    // later used to pick the label out of the sense data.
    if (!o.hasPcl || !labelOffsetsValid(o.pclOffset, o.checkByteOffset)) {
        run.target.closeDevice();
        usage();
        return USAGE_EXIT;
    }
    std::printf("Requesting sense data...");
    ScsiCmdRequestSense cmd(SENSE_BUFFER);
    int result = execute(run, cmd);
    std::string label;
    if (result == SUCCESS) {
        label = loadedCartridgeLabel(cmd.getIoData(), o.pclOffset, o.checkByteOffset, o.pattern);
        // From here the result no longer comes from the drive: 0 means that the expected cartridge
        // is loaded, 1 that it is not.
        result = isLoadedLabel(o.pcl, label) ? 0 : 1;
    }
    run.target.closeDevice();
    if (result == SUCCESS) {
        printSuccess();
        return SUCCESS;
    }
    // The label stays empty when the sense request failed, and then "noInfo " is printed with the
    // request's status. After a mismatch with a six-character label such as ABC123, the line
    // carries 1 and "ABC123 ".
    printSystemError(result, (label.size() == LABEL_LENGTH ? label + " " : std::string("noInfo ")).c_str());
    return result;
}

const char* statusText(int status)
{
#ifdef _WIN32
    switch (status) {
    case BUSY:
        return "Device busy";
    case IO_FAILED:
        return "I/O error";
    case CHECK_CONDITION:
        return "Device not ready";
    default:
        return "Device error";
    }
#else
    // Outside Windows the busy, timeout and I/O statuses are handed to strerror as errno values,
    // so their text comes from the system; the Windows branch has fixed texts instead.
    switch (status) {
    case BUSY:
    case TIMED_OUT:
    case IO_FAILED:
        return std::strerror(status);
    case CHECK_CONDITION:
        return "Device not ready";
    default:
        return "Device error";
    }
#endif
}

// Chooses the line to print and the exit status, from the most specific case to the most general:
// success, wrong serial number, system error, and then the status itself.
int reportResult(int status, const ReelcheckRun& run)
{
    if (status == SUCCESS) {
        printSuccess();
        return 0;
    }
    if (status == ScsiTarget::SERIAL_MISMATCH) {
        printSerialError(run.target.getSerialNumberInquiry());
        return 1;
    }
    // Statuses that describe the drive keep their own text even if a system error was recorded as
    // well.
    const bool drive = status == BUSY || status == IO_FAILED || status == CHECK_CONDITION
#ifndef _WIN32
                       || status == TIMED_OUT
#endif
        ;
    // An error stored by the command, such as a failed write to the dump file, goes before the one
    // kept by the target. If opening the file failed with errno 13, then 13 and its system text
    // are printed and 13 is the exit status.
    const int systemError = run.systemError != 0 ? run.systemError : run.target.getSystemError();
    if (!drive && systemError != 0) {
        printSystemError(systemError, std::strerror(systemError));
        return systemError;
    }
    printSystemError(status, statusText(status));
    return status;
}

int zuldReelcheck(int argc, char** argv, ScsiTarget& target)
{
    ReelcheckOptions options;
    const ReelcheckParse parse = parseReelcheckArguments(argc, argv, options);
    if (!parse.ok) {
        if (!parse.error.empty()) {
            std::printf("%s\n", parse.error.c_str());
        }
        usage();
        return USAGE_EXIT;
    }
    // An id above 255 does not fit in one byte, so the target is switched to the longer form. This
    // comes before openDevice, which receives the id; the lun is treated the same way.
    if (options.targetId > 255) {
        target.setLengthTargetId(4);
    }
    if (options.lun > 255) {
        target.setLengthLun(4);
    }
    ReelcheckRun run{target, options};
    // openDevice gets a pointer to modifiable characters, so it is given a copy and the options
    // stay as they were parsed. Without a driver name it gets null.
    std::string name = options.driverName;
    int status = target.openDevice(options.host, options.targetId, options.bus, options.lun,
                                   options.hasDriverName ? &name[0] : nullptr);
    if (status == SUCCESS) {
        // The label check is picked out ahead of the table because its result must not go through
        // the close and the report below.
        if (options.command == "checkpcl") {
            return tdCheckPcl(run);
        }
        status = runCommand(run);
    }
    // Reached after a failed open too. The report comes after the close and still asks the target
    // for its serial number and system error, so the target has to keep both beyond closeDevice.
    target.closeDevice();
    return reportResult(status, run);
}
