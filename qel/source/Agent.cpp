/*
 * Runs the agent as a loop over command lines from the console. run builds the KOB, opens the log,
 * reads the options and enters commandLoop, which looks each line up in a sorted table and
 * executes the command it names. Commands end the program by throwing Stop through stopAgent; run
 * catches it, so cleanup follows that path as well as a loop that returns. cleanup hands back what
 * the KOB still records as mounted, timed out or allocated, and then the network and the log are
 * closed.
 */
#include "Agent.h"

#include "AgentLog.h"
#include "DetailedException.h"
#include "KOB.h"
#include "MountCommand.h"
#include "OptionsFile.h"
#include "PasswordFile.h"
#include "RequestFormat.h"

#include <strings.h>

using AgentLog::logMessage;

namespace Agent {

namespace {

// length must equal the number of characters in word: findCommand compares just that many, which
// lets arguments follow the word.
struct CommandEntry {
    const char* word;
    std::size_t length;
    std::unique_ptr<QELCommand> (*make)(const std::string& line);
};

template <class Command>
std::unique_ptr<QELCommand> make(const std::string& line)
{
    return std::make_unique<Command>(line);
}

// Sorted by word: looked up by binary search.
const CommandEntry commands[] = {
    {"BEGIN", 5, make<BeginBatchCommand>},
    {"DISMOUNT", 8, make<DismountCommand>},
    {"EJECT", 5, make<EjectCommand>},
    {"END", 3, make<EndBatchCommand>},
    {"INITIALIZE", 10, make<InitializeCommand>},
    {"MOUNT", 5, make<MountCommand>},
    {"QUERY", 5, make<QueryCommand>},
    {"RELEASE", 7, make<ReleaseCommand>},
};
constexpr int COMMAND_COUNT = sizeof commands / sizeof commands[0];

bool isBlankOnly(const std::string& s)
{
    return s.find_first_not_of(" \t\f\v") == std::string::npos;
}

// The program name: after the last separator, cut at the last '.'.
std::string programNameOf(const std::string& argv0)
{
    // "C:\kob\agent.v2.exe" gives "agent.v2", and ".agent" stays whole. Cutting the path first
    // keeps dots in folder names out of the search. A path that ends in a separator gives an empty
    // name, which run refuses.
    std::size_t slash = argv0.find_last_of("\\/");
    std::string name = slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Waits for acceptance only if the request went out; after a refused value or a failed send,
// cleanup simply goes on.
void sendAndWait(KOB& kob, const std::optional<std::string>& text)
{
    if (!text) {
        logMessage("cleanup():request not sent: a value holds a double quote, backslash or \";\".");
        return;
    }
    if (kob.exchange().sendZULDCommand(*text, true) >= 0) {
        kob.exchange().waitForAccepted();
    }
}

} // namespace

ReadResult getQELCommand(KOB& kob, std::string& line)
{
    logMessage("Waiting for QEL command...");
    bool tooLong = false;
    // The limit leaves room for the line feed: 1022 characters plus "\n" make 1023 and pass, while
    // 1023 characters without one are refused below.
    if (!kob.platform().console.readLine(line, MAX_LINE + 1, tooLong)) {
        logMessage("QEL closed stdin");
        return END_OF_INPUT;
    }
    if (tooLong || (line.size() > MAX_LINE && line.back() != '\n')) {
        logMessage("getQELCommand: refused a command line of more than %d characters", static_cast<int>(MAX_LINE));
        return TOO_LONG;
    }
    // Pops from the end until no line end is left anywhere, so an earlier carriage return cuts the
    // line there: "END\rX\n" becomes "END".
    while (line.find_first_of("\r\n") != std::string::npos) {
        line.pop_back();
    }
    logMessage("Received: -%s-", line.c_str());
    // A bare line end gives EMPTY, which stops the agent in commandLoop, whereas a line of spaces
    // is a LINE and is skipped there.
    return line.empty() ? EMPTY : LINE;
}

int sendQELResponse(KOB& kob, const std::string& reply)
{
    if (kob.getSocket() != nullptr) {
        logMessage("Closing socket");
        kob.dropSocket();
    }
    logMessage("Sending response: %s", reply.c_str());
    if (!kob.platform().console.write(reply + "\n")) {
        logMessage("Error sending response: %s", "standard output cannot be written");
        return -1;
    }
    return 0;
}

// Binary search between exclusive bounds, ignoring case. "mount ..." first meets END at index 3,
// sorts after it, then meets MOUNT at (3 + 8) / 2 = 5. Because only the leading characters are
// compared, the table must stay sorted and no word may be the beginning of another.
std::unique_ptr<QELCommand> findCommand(const std::string& line)
{
    int low = -1;
    int high = COMMAND_COUNT;
    while (high - low > 1) {
        int middle = (low + high) / 2;
        const CommandEntry& e = commands[middle];
        int c = strncasecmp(line.c_str(), e.word, e.length);
        if (c == 0) {
            return e.make(line);
        }
        if (c < 0) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return nullptr;
}

void stopAgent()
{
    logMessage("Stopping KOB");
    // Stop does not derive from std::exception, so handlers for that type let it pass up to run.
    throw Stop();
}

void commandLoop(KOB& kob)
{
    logMessage("Starting command processing");
    for (;;) {
        std::string line;
        ReadResult r = getQELCommand(kob, line);
        if (r == EMPTY || r == END_OF_INPUT) {
            stopAgent();
        }
        if (r == TOO_LONG) {
            // No piece of an over-long line runs: it ends the loop like a
            // line that names no command.
            logMessage("Unrecognized command:%s", "(over-long line)");
            break;
        }
        std::unique_ptr<QELCommand> command = findCommand(line);
        if (command) {
            command->execute(kob);
            continue;
        }
        if (!isBlankOnly(line)) {
            logMessage("Unrecognized command:%s", line.c_str());
            break;
        }
    }
    logMessage("Stopping command processing");
}

void cleanup(KOB& kob)
{
    ServerExchange& x = kob.exchange();
    try {
        // A timed-out mount is matched by its stored task id instead of a volume name, and takes
        // precedence over a recorded mounted volume.
        if (kob.getTimedOutMountTask()) {
            x.setTimeLimit(kob.cleanupTimeLimit);
            std::string task = x.makeTaskId();
            sendAndWait(kob, formatRequest("unmount task[\"%s\"]  type[CLIENTTASK] match [streq(Task.\"ClientTaskID\" "
                                           "\"%s\")];",
                                           {task, *kob.getTimedOutMountTask()}));
            x.zuldMessage("VRZ4106I", SEVERITY_NOTICE, std::nullopt, {*kob.getTimedOutMountTask()});
        } else if (kob.getMountedVolume()) {
            x.setTimeLimit(kob.cleanupTimeLimit);
            std::string task = x.makeTaskId();
            sendAndWait(kob, formatRequest("unmount task[\"%s\"] volname[\"%s\"];", {task, *kob.getMountedVolume()}));
            x.zuldMessage("VRZ4102I", SEVERITY_NOTICE, std::nullopt, {*kob.getMountedVolume()});
        }
        // Tested apart from the mount, so one cleanup can send both an unmount and a deallocate,
        // in that order, with the time limit set anew for the second.
        if (kob.getAllocatedVolume()) {
            x.setTimeLimit(kob.cleanupTimeLimit);
            std::string task = x.makeTaskId();
            sendAndWait(kob,
                        formatRequest("deallocate task[\"%s\"] volname[\"%s\"];", {task, *kob.getAllocatedVolume()}));
            x.zuldMessage("VRZ4103I", SEVERITY_NOTICE, std::nullopt, {*kob.getAllocatedVolume()});
        }
        kob.dropSocket();
        logMessage("KOB cleanup done");
    } catch (const std::exception& e) {
        // An exception skips the remaining steps but must not leave here, since run still has the
        // network to stop and the log to close.
        logMessage("cleanup():exception:%s", e.what());
    }
}

int run(const char* argv0, const char* kobDir, const char* passwordFile, Platform& platform)
{
    if (argv0 == nullptr || kobDir == nullptr) {
        std::fprintf(stderr, "kob: ORVKOBDIR is not set\n");
        return 1;
    }
    std::string program = programNameOf(argv0);
    // The folder is joined as it stands, so kobDir must end in a separator: "/kob/" and "agent"
    // give "/kob/agent.cfg".
    std::string configPath = std::string(kobDir) + program + ".cfg";
    std::string logBase = std::string(kobDir) + program;
    // The 4 is the length of ".log", which openLog appends. Errors up to here go to stderr because
    // the log is not open yet.
    if (program.empty() || configPath.size() > 255 || logBase.size() + 4 > 255) {
        std::fprintf(stderr, "kob: the path of the options file or the log is missing or longer than 255 characters\n");
        return 1;
    }
    KOB kob(configPath, logBase, program, platform);
    AgentLog::openLog(true, logBase, 0);
    logMessage("KOB started");
    int status = 0;
    switch (OptionsFile::readConfiguration(kob)) {
    case OptionsFile::READ_FAILED:
        status = 2;
        break;
    case OptionsFile::NETWORK_FAILED:
        status = 3;
        break;
    case OptionsFile::READ_OK:
        break;
    }
    if (status == 0) {
        KobOptions& o = kob.options();
        // Must follow the reading of the options, which supply the client, instance and mask for
        // the lookup.
        if (o.authMethod && strcasecmp(o.authMethod->c_str(), "pwenc") == 0 && o.client && o.instance) {
            if (passwordFile == nullptr) {
                logMessage("ORVZULDPWF is not set: no password from the password file");
                o.password = "";
            } else {
                o.password = PasswordFile::lookupPassword(passwordFile, *o.client, *o.instance, o.passwordMask);
            }
        }
        try {
            commandLoop(kob);
        } catch (const Stop&) {
        } catch (const std::exception& e) {
            logMessage("main():exception:%s", e.what());
        }
        cleanup(kob);
    }
    // Depends on the flag and not on status, so a started network is stopped even when the
    // configuration failed.
    if (kob.networkStarted) {
        try {
            platform.network.stop();
        } catch (const WINSockException& e) {
            logMessage("Error during KOB termination. Exception:%s", e.getMessage());
        }
    }
    AgentLog::closeLog();
    return status;
}

} // namespace Agent
