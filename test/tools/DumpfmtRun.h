// One run of the real dumpfmt under a root prefix: its exit status and
// everything it wrote.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct DumpfmtRun {
    std::optional<int> status; // nullopt: still running after the bound
    std::string out;
    std::string err;

    static DumpfmtRun run(const std::string& root, const std::vector<std::string>& args);

    // The record texts printed (what follows the time and the delta), in order.
    std::vector<std::string> records() const;
    // How often text occurs in the output.
    int occurrences(const std::string& text) const;
};
