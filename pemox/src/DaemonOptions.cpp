/*
 * Turns the command line into a DaemonOptions with getopt. Unusable numbers leave the defaults in
 * place and unknown letters are collected, so parsing itself never fails.
 */
#include "DaemonOptions.h"

#include "LogFile.h"

#include <cstdlib>
#include <unistd.h>

namespace {

// A number as the option gives it; a value that is no number counts as 0,
// which keeps the default.
long optionNumber(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Both an empty text and trailing characters are rejected: "12x" gives 0, not 12.
    return end == text || *end != '\0' ? 0 : value;
}

} // namespace

DaemonOptions ParseOptions(int argc, char** argv)
{
    DaemonOptions options;
    // Stops getopt from printing its own messages; resetting optind starts the scan at the first
    // argument.
    opterr = 0;
    optind = 1;
    int option;
    while ((option = getopt(argc, argv, "dil:n:")) != -1) {
        switch (option) {
        case 'd':
            options.debug = true;
            break;
        case 'i':
            options.extendedInit = true;
            break;
        case 'l': {
            const long records = optionNumber(optarg);
            // The upper bound, 15339168, keeps records times 140 within a 32-bit int.
            if (records >= 1 && records <= 0x7FFFFFFF / 140) {
                options.recordsPerFile = static_cast<int>(records);
            }
            break;
        }
        case 'n': {
            const long files = optionNumber(optarg);
            if (files > 0) {
                options.filesPerLibrary = files > LOG_MAX_FILES ? LOG_MAX_FILES : static_cast<int>(files);
            }
            break;
        }
        default:
            // An -l or -n without its value also lands here, with its own letter.
            options.unknown += static_cast<char>(optopt);
            break;
        }
    }
    return options;
}
