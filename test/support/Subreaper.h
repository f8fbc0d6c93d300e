#pragma once

#include <chrono>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

// Makes the test process the reaper of its orphaned descendants, so that a
// program that detaches from its starter (a double fork) can still be waited
// for and its real exit status read.
class Subreaper {
public:
    // Throws std::system_error when the process cannot become a subreaper.
    Subreaper();

    // Exit status (or 128 + signal number) of the descendant pid, which is
    // reaped; nullopt when it still runs after `bound` or is no child.
    static std::optional<int> waitFor(pid_t pid, std::chrono::milliseconds bound);
    // Waits, at most `bound`, until every child of this process except those
    // in `keep` has ended, reaping each; their pids and statuses in the
    // order they ended. Children that appear meanwhile (orphans handed over
    // when their parent ends) are waited for too.
    static std::vector<std::pair<pid_t, int>> reapChildren(const std::vector<pid_t>& keep,
                                                           std::chrono::milliseconds bound, bool* allEnded = nullptr);
    // The current children of this process.
    static std::vector<pid_t> children();
};
