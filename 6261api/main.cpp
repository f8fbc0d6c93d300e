// zuld6261: answers hosts as the library manager of a tape library and
// carries their orders out on the media-manager server.

#include "Communicator.h"
#include "Daemon.h"
#include "EmulatorConfig.h"
#include "HostManager.h"
#include "LM6261MessageFactory.h"
#include "ReceiveLoop.h"
#include "ZULDInterface.h"
#include "zuldService.h"
#include "zuldcapi.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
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

// Whoever started the daemon by hand learns at once why it is ending and
// that it only ends after the pause; the trace file may lie in a folder
// that does not exist. A detached daemon's standard error is /dev/null.
void reportFailedStart(const std::string& reason, const EmulatorConfig& settings)
{
    std::fprintf(stderr, "zuld6261: %s; exiting in %u s (trace file %s)\n", reason.c_str(), exitWaitSeconds(),
                 settings.getLogFilename());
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

    // Only the first pass names unknown options, so each is named once.
    EmulatorConfig::current().parseCommandLine(argc, argv, std::cout, daemonize, &std::cerr);
    readConfigFile();
    parseCommandLine(argc, argv);

    EmulatorConfig& settings = EmulatorConfig::current();
    zuldStartTrace(settings.getLogFilename());
    const std::string traceProblem = Trace::getInstance()->probe();
    if (!traceProblem.empty()) {
        std::fprintf(stderr, "zuld6261: cannot write trace file %s: %s\n", settings.getLogFilename(),
                     traceProblem.c_str());
    }
    Communicator::setPort(settings.getZULDPort6261());
    Communicator::setListenAddress(settings.getListenAddress());
    HostManager::setFileName(settings.getHostFilename());
    const std::string tableProblem = HostManager::checkFile(settings.getHostFilename());
    if (!tableProblem.empty()) {
        const std::string reason =
            "cannot use host file " + std::string(settings.getHostFilename()) + ": " + tableProblem;
        Trace::getInstance()->write("Error: %s", reason.c_str());
        reportFailedStart(reason, settings);
        return waitAndExit(EXIT_START_FAILED);
    }
    settings.applyPasswordMode();

    ZULDInterface zuld;
    if (!zuld.isConnected()) {
        Trace::getInstance()->write("Error: cannot connect to Zuld server");
        reportFailedStart("cannot connect to Zuld server " + std::string(settings.getZULDHost()) + " port " +
                              std::to_string(settings.getZULDPort()),
                          settings);
        return waitAndExit(EXIT_START_FAILED);
    }
    const int listening = communicator.createServerSocket(nullptr);
    if (listening != 1) {
        Trace::getInstance()->write("Error: cannot establish server socket");
        const std::string address =
            *settings.getListenAddress() != '\0' ? settings.getListenAddress() : "every address";
        reportFailedStart("cannot establish server socket on port " + std::to_string(settings.getZULDPort6261()) +
                              " (" + address + ")" +
                              (listening < 0 ? ": " + std::string(std::strerror(-listening)) : ""),
                          settings);
        return waitAndExit(EXIT_START_FAILED);
    }

    const WaitListWalk waitList{[&zuld, &factory](HostLink& link) { zuld.checkWaitRequests(factory, link, 0); },
                                [&zuld] { return zuld.answerDescriptor(); }, [&zuld] { return zuld.walkDue(); }};
    runReceiveLoop(communicator, factory, waitList);

    Trace::getInstance()->write("Exiting..");
    return waitAndExit(EXIT_LOOP_ENDED);
}
