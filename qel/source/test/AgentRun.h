// One run of the agent program against a media-manager server stand-in:
// its options file, its command lines on standard input, then its reply
// lines, exit status, log file and the statements the server received.
#pragma once

#include "MmServer.h"
#include "TempDir.h"

#include <optional>
#include <string>
#include <vector>

struct AgentRunResult {
    std::optional<int> status;
    std::vector<std::string> replies;
    std::string log;
    // The server's statements with every task id written as T.
    std::vector<std::string> statements;
};

// The program, natively or (wine true) a Windows build under Wine.
struct AgentProgram {
    std::vector<std::string> command;
    // How the program spells a folder of this machine, separator at its end.
    bool wine = false;
};

AgentProgram nativeAgent();
// kob.exe, or with fileTape its build with the file-backed tape (labels
// can be written and read back only there: Wine has no tape drives).
AgentProgram wineAgent(bool fileTape);

class AgentRun {
public:
    // options: the lines of kob.cfg after the server's host and port.
    AgentRun(const AgentProgram& program, const MmServer& server, const std::string& options);

    AgentRunResult run(const std::string& input);

    const TempDir& dir() const { return folder; }
    // How the agent spells a path of this folder.
    std::string agentPath(const std::string& name) const;

private:
    AgentProgram program;
    const MmServer& server;
    TempDir folder;
};

// How a Windows program under Wine names a path of this machine (the root
// is drive Z:).
std::string windowsPath(const std::string& path);

// Task ids replaced by T, so statements compare across runs.
std::string withoutTaskIds(const std::string& statement);
