// zuld6261: answers hosts as the library manager of a tape library and
// carries their orders out on the media-manager server.

#include "Communicator.h"
#include "EmulatorConfig.h"
#include "HostManager.h"
#include "LM6261MessageFactory.h"
#include "ReceiveLoop.h"
#include "Trace.h"
#include "ZULDInterface.h"
#include "zuldcapi.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// A failed start is an error to whoever started the daemon.
constexpr int EXIT_START_FAILED = 2;
constexpr int EXIT_LOOP_ENDED = 1;

// The pause before every exit keeps a supervisor that restarts the daemon
// from spinning. Tests may shorten it through the environment, never
// lengthen it.
constexpr unsigned EXIT_WAIT_SECONDS = 30;
constexpr const char* EXIT_WAIT_VARIABLE = "ZULD6261_EXIT_WAIT";

unsigned exitWaitSeconds()
{
    const char* text = secure_getenv(EXIT_WAIT_VARIABLE);
    if (text == nullptr || *text == '\0') {
        return EXIT_WAIT_SECONDS;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long seconds = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || seconds > EXIT_WAIT_SECONDS) {
        return EXIT_WAIT_SECONDS;
    }
    return static_cast<unsigned>(seconds);
}

int waitAndExit(int status)
{
    struct timespec left = {static_cast<time_t>(exitWaitSeconds()), 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Communicator communicator;
    const LM6261MessageFactory factory;

    parseCommandLine(argc, argv);
    readConfigFile();
    parseCommandLine(argc, argv);

    EmulatorConfig& settings = EmulatorConfig::current();
    zuldStartTrace(settings.getLogFilename());
    const std::string traceProblem = Trace::getInstance()->probe();
    if (!traceProblem.empty()) {
        std::fprintf(stderr, "error: cannot write trace file %s: %s\n", settings.getLogFilename(),
                     traceProblem.c_str());
    }
    Communicator::setPort(settings.getZULDPort6261());
    Communicator::setListenAddress(settings.getListenAddress());
    HostManager::setFileName(settings.getHostFilename());
    const std::string tableProblem = HostManager::checkFile(settings.getHostFilename());
    if (!tableProblem.empty()) {
        std::fprintf(stderr, "error: cannot use host file %s: %s\n", settings.getHostFilename(), tableProblem.c_str());
        Trace::getInstance()->write("Error: cannot use host file %s: %s", settings.getHostFilename(),
                                    tableProblem.c_str());
        return waitAndExit(EXIT_START_FAILED);
    }
    settings.applyPasswordMode();

    ZULDInterface zuld;
    if (!zuld.isConnected()) {
        Trace::getInstance()->write("Error: cannot connect to Zuld server");
        return waitAndExit(EXIT_START_FAILED);
    }
    if (communicator.createServerSocket(nullptr) != 1) {
        Trace::getInstance()->write("Error: cannot establish server socket");
        return waitAndExit(EXIT_START_FAILED);
    }

    runReceiveLoop(communicator, factory, [&zuld, &factory] { zuld.checkWaitRequests(factory); });

    Trace::getInstance()->write("Exiting..");
    return waitAndExit(EXIT_LOOP_ENDED);
}
