/*
 * Turns argv into a filled options record, or into the one error line that explains why it cannot.
 * The parser walks the arguments once and looks each word up in a static table of value options. A
 * hit takes the next argument as its value, and any other word becomes the command. The four
 * label-check options go through a separate public function, which stores into its own record, so
 * it also works without the rest of the options. Nothing is printed during parsing; the usage text
 * is a separate call.
 */
#include "ReelcheckCommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct OptionRule {
    const char* name;
    const char* missing;
};

// The options in the order of the usage text, each with its missing-value line.
const OptionRule OPTION_RULES[] = {
    {"-f", "error: missing device file for -f option"},
    {"-h", "error: missing host for -h option"},
    {"-s", "error: missing SCSI id for -s option"},
    {"-b", "error: missing bus for -b option"},
    {"-l", "error: missing LUN for -l option"},
    {"-n", "error: missing serial number for -n option"},
    {"-p", "error: missing pcl for -p option"},
    {"-o", "error: missing pcl offset for -o option"},
    {"-c", "error: missing checkbyte offset for -c option"},
    {"-t", "error: missing checkbyte pattern for -t option"},
};

// Expects a name from OPTION_RULES. The four names not handled here fall through to
// storeLabelCheckOption, whose result can be ignored because the table holds no others. A new
// table entry therefore needs a branch in one of the two functions, or its value is dropped
// silently.
void storeOption(const std::string& name, const char* value, ReelcheckOptions& o)
{
    if (name == "-f") {
        o.driverName = value;
        o.hasDriverName = true;
    } else if (name == "-h") {
        o.host = static_cast<unsigned char>(std::atoi(value));
    } else if (name == "-s") {
        // Base 0 takes the radix from the prefix: "0x10" gives 16, "010" gives 8 and "10" gives
        // 10. The host and the bus go through atoi instead and are read as decimal.
        o.targetId = std::strtoull(value, nullptr, 0);
    } else if (name == "-b") {
        o.bus = static_cast<unsigned char>(std::atoi(value));
    } else if (name == "-l") {
        o.lun = std::strtoull(value, nullptr, 0);
    } else if (name == "-n") {
        o.serial = value;
        o.hasSerial = true;
    } else {
        storeLabelCheckOption(name.c_str(), value, o.label);
    }
}

// Matches the whole word, so "-f" is found but "-f/dev/sg0" is not. The result points into the
// static table and stays valid for the whole run.
const OptionRule* findOption(const char* argument)
{
    for (const OptionRule& rule : OPTION_RULES) {
        if (std::strcmp(argument, rule.name) == 0) {
            return &rule;
        }
    }
    return nullptr;
}

} // namespace

bool storeLabelCheckOption(const char* option, const char* value, LabelCheckOptions& label)
{
    const std::string name = option;
    if (name == "-p") {
        label.pcl = value;
        label.hasPcl = true;
    } else if (name == "-o") {
        label.pclOffset = std::atoi(value);
    } else if (name == "-c") {
        label.checkByteOffset = std::atoi(value);
    } else if (name == "-t") {
        // Keeps the low byte of the decimal number: 128 stays 128, and -1 becomes 255, which is
        // also the default.
        label.pattern = static_cast<unsigned char>(std::atoi(value) & 0xFF);
    } else {
        return false;
    }
    return true;
}

const char* missingValueLine(const char* option)
{
    const OptionRule* rule = findOption(option);
    return rule != nullptr ? rule->missing : nullptr;
}

// Options may stand before or after the command, and a repeated option overwrites the earlier
// value. On an error the options read so far stay in `options`, while `ok` is still false.
ReelcheckParse parseReelcheckArguments(int argc, char** argv, ReelcheckOptions& options)
{
    ReelcheckParse parse;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (const OptionRule* rule = findOption(argv[i])) {
            if (i + 1 >= argc) {
                parse.error = rule->missing;
                return parse;
            }
            // The value is taken as it stands, even when it begins with a dash: "-f -h" stores
            // "-h" as the device name. Moving `i` here keeps the value from being read as the
            // command.
            storeOption(rule->name, argv[++i], options);
            continue;
        }
        // No check against the known commands happens here, so an unknown word, or an unknown
        // option such as "-x", is stored as well. With several such words the last one wins.
        options.command = argument;
        if (argument == "logpage") {
            if (i + 1 >= argc) {
                parse.error = "error: missing page number for logpage command";
                return parse;
            }
            const char* text = argv[++i];
            // "0x2E" and "46" both give page 46; text without a leading number gives 0, which is
            // inside the accepted range.
            options.logPage = std::strtol(text, nullptr, 0);
            // A larger number would spill into the page-control bits of the CDB.
            if (options.logPage < 0 || options.logPage > LAST_LOG_PAGE) {
                parse.error = std::string("error: log page number ") + text + " is outside 0x00 to 0x3F";
                return parse;
            }
        } else if (argument == "rdump") {
            if (i + 1 >= argc) {
                parse.error = "error: missing filename for rdump command";
                return parse;
            }
            options.dumpFile = argv[++i];
        }
    }
    // Without a command `ok` stays false and `error` empty, which tells the caller to show the
    // usage text alone.
    parse.ok = !options.command.empty();
    return parse;
}

void usage()
{
    static const char* const lines[] = {
        "zuldReelcheck - SCSI tape drive utility of the zuld tape library manager",
        "Copyright (c) zuld. All rights reserved.",
        "\nusage: zuldReelcheck -f <dev> -h <host> -s <scsiId> -b <bus> -l <lunid> -n <serial_number> <command>\n",
        "  commands: inquiry     -- get SCSI std inquiry + page 80",
        "            load        -- load tape drive",
        "            unload      -- unload tape drive",
        "            fdump       -- forces drive dump",
        "            rdump <fname> -- writes dump to file <fname>",
        "            erase       -- erase tape cartridge",
        "            rewind      -- rewind tape cartridge",
        "            logsense    -- get human readable log sense infos",
        "            logpage <n> -- dump logpage <n> data",
        "            tur         -- SCSI command TEST UNIT READY",
        "            reserve     -- Reserve the drive for the current host.",
        "            release     -- Release reservation for current host.",
        "            readqellbl  -- Read QEL label",
        "            status      -- Request Sense",
        "            checkpcl    -- Check given pcl against loaded pcl (-p, -o, -c, -t parameter are required) ",
        "            checkpcl    -- (-p=PCL, -o=offset VOLSER, -c=offset checkbyte, -t=checkbyte pattern) ",
    };
    for (const char* line : lines) {
        std::printf("%s\n", line);
    }
}
