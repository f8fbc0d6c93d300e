// eventpeek: opens one tape library and prints its events as they come,
// until a wait times out or a request fails.
#include "EventWatcher.h"
#include "LibraryPort.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int USAGE_STATUS = 22;

[[noreturn]] void usage(const char* program)
{
    std::printf("\nUsage: %s -[ltv?]         \n", program);
    std::printf("Arguments: -l[filename]   Library special filename, i.e. \"/dev/qotr0\". \n");
    std::printf("           -t[timeout]    Wait for asychronous library event option.     \n");
    std::printf("                          timeout = (seconds).                           \n");
    std::printf("           -?             this help text.                                \n");
    std::printf("\nNOTE:   The -l argument is required.             \n");
    std::printf("        If \"-t\" argument is ommitted the program will wait until canceled.\n\n");
    std::exit(USAGE_STATUS);
}

// Closes the port by hand because std::exit does not destroy main's local objects, so the
// unique_ptr there would never run the port's destructor.
[[noreturn]] void close_library_and_exit(LibraryPort& port, int status)
{
    port.close();
    std::fflush(stdout);
    std::exit(status);
}

} // namespace

int main(int argc, char** argv)
{
    const char* program = argv[0];
    const char* library = nullptr;
    int timeout = 0;
    bool verbose = false;
    int option;
    // The leading colon is absent, so getopt reports an unknown option or a missing argument
    // itself and returns '?'. That lands in the default branch together with a literal -?, and
    // both print the help and exit with 22.
    while ((option = getopt(argc, argv, "l:t:vD?")) != -1) {
        switch (option) {
        case 'l':
            if (library != nullptr) {
                std::printf("%s: QOTR special file already specified (-l).\n", program);
                return USAGE_STATUS;
            }
            library = optarg;
            break;
        case 't':
            timeout = std::atoi(optarg);
            break;
        case 'v':
            verbose = true;
            break;
        case 'D':
            std::printf("%s: Invalid command line argument [%c]\n", program, option);
            return USAGE_STATUS;
        default:
            usage(program);
        }
    }
    if (library == nullptr) {
        std::printf("%s: QOTR special file name required (-l).\n", program);
        return USAGE_STATUS;
    }

    const auto port = OpenLibraryPort(library);
    if (!port) {
        // Building the text and flushing may change errno, so it is kept here and put back for
        // perror. It is also the exit status: a missing device file ends the program with ENOENT.
        const int error = errno;
        const std::string text = std::string(program) + ": Unable to open Library " + library;
        std::fflush(stdout);
        errno = error;
        std::perror(text.c_str());
        return error;
    }
    if (verbose) {
        std::printf("Performing Library Event wait - for %u seconds using %s\n", static_cast<unsigned>(timeout),
                    library);
    }
    EventWatcher watcher(*port, program, timeout, stdout);
    // The argument is evaluated before the call, so the whole watch runs first and the port is
    // closed only after run() has returned its status.
    close_library_and_exit(*port, watcher.run());
}
