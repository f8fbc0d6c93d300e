// What the backup-server commands share: the state check, the error text
// they look at and the reply that ends a run.
#pragma once

#include <string>

class KOB;

namespace CommandHelpers {

// The first 31 characters of the last response's first string (the
// server's error text), or empty.
std::string errorText(KOB& kob);
// The reply, then the agent stops.
[[noreturn]] void replyAndStop(KOB& kob, const std::string& reply);
// Logs "<name>::execute():wrong state", replies and stops unless the agent
// is initialised.
void requireInitialized(KOB& kob, const char* name, const std::string& failureReply);

} // namespace CommandHelpers
