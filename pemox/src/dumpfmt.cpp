// dumpfmt: prints the daemon's trace ring files, for one library or for the
// daemon and every library it defines, or removes them all (-d). The
// daemon runs it with -a to write its dump files.
#include "RingFileRemoval.h"
#include "RingFormatter.h"
#include "RootPath.h"
#include "StanzaFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Reads the options, then either removes ring files or prints them to standard output, with
// messages on standard error. Without an option the run covers the daemon and the libraries named
// in the definitions file. Those names go into a bounded table first; one RingFormatter then
// prints the daemon's ring and the libraries in table order. The final flush decides the exit
// status.
constexpr int USAGE_STATUS = 22;
constexpr const char* DAEMON_TARGET = "qotrd";

[[noreturn]] void usage(const char* program, const std::string& definitions, const std::string& logDirectory)
{
    std::fprintf(stderr, "\nUsage:     %s [-ald]\n", program);
    std::fprintf(stderr, "Arguments: -l  <name> name of library\n");
    std::fprintf(stderr, "           -a  \"all libraries defined in %s\" \n", definitions.c_str());
    std::fprintf(stderr, "           -d  \"delete all logfiles in %s\" \n", logDirectory.c_str());
    std::fprintf(stderr, "\nExamples:  %s -l tlibrow4\n", program);
    std::fprintf(stderr, "           %s -a > trace.out\n", program);
    std::fprintf(stderr, "\nNOTES:     The \"-a\" argument takes precedence over the \"-l\" argument.\n");
    std::fprintf(stderr, "\n");
    std::exit(USAGE_STATUS);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string definitions = RootedPath("/etc/orvatl.conf");
    const std::string logDirectory = RootedPath("/var/log/");
    const char* library = nullptr;
    bool allLibraries = true;
    int option;
    while ((option = getopt(argc, argv, "adl:?")) != -1) {
        switch (option) {
        case 'd':
            // Takes effect as soon as getopt reaches it: options after -d are not read and no ring
            // is printed.
            return RemoveRingFiles(logDirectory, stderr);
        case 'a':
            allLibraries = true;
            break;
        case 'l':
            // A second -l is refused, so -l A -l B ends in the usage text with status 22.
            if (library != nullptr) {
                usage(argv[0], definitions, logDirectory);
            }
            library = optarg;
            allLibraries = false;
            break;
        default:
            usage(argv[0], definitions, logDirectory);
        }
    }

    RingFormatter formatter(logDirectory, stdout, stderr);
    if (allLibraries) {
        LibraryNameTable table;
        ReadStanzaFile(definitions, table);
        if (table.leftOut > 0) {
            std::fprintf(stderr, "%s: %s defines more than %d libraries; %d not printed\n", argv[0],
                         definitions.c_str(), LibraryNameTable::MAX_NAMES, table.leftOut);
        }
        formatter.process_file(DAEMON_TARGET);
        for (int i = 0; i < table.count; ++i) {
            formatter.process_file(table.names[i]);
        }
    } else {
        formatter.process_file(library);
    }
    std::printf("\n\nEnd of log records.\n");
    // Redirected output is buffered, so a full disk may show only at this flush; status 1 then
    // tells the caller that the dump may be incomplete.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
