// The agent's program: reading command lines, the command table, replies,
// stopping, the exit-time cleanup and the start-up.
#pragma once

#include "QELCommand.h"

#include <memory>
#include <string>

class KOB;
struct Platform;

namespace Agent {

// Raised by stopAgent and caught by run, which then cleans up once and
// ends with status 0.
struct Stop {};

// Lines longer than this are refused whole.
constexpr std::size_t MAX_LINE = 1022;

enum ReadResult { LINE, EMPTY, END_OF_INPUT, TOO_LONG };

// One command line, line ends removed.
ReadResult getQELCommand(KOB& kob, std::string& line);
// Closes the server connection, then writes the reply and a line feed; -1
// when writing fails.
int sendQELResponse(KOB& kob, const std::string& reply);
std::unique_ptr<QELCommand> findCommand(const std::string& line);
void commandLoop(KOB& kob);
// Logs "Stopping KOB" and raises Stop.
[[noreturn]] void stopAgent();
// Gives back what the agent still holds.
void cleanup(KOB& kob);

// The whole program: argv0 names it, kobDir and passwordFile are the values
// of ORVKOBDIR and ORVZULDPWF (null when unset). The exit status.
int run(const char* argv0, const char* kobDir, const char* passwordFile, Platform& platform);

} // namespace Agent
