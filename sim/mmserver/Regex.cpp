/*
 * Compiles a pattern once and keeps it for repeated searches; a pattern that fails to compile
 * throws before the object exists.
 */
#include "Regex.h"

#include <stdexcept>

Regex::Regex(const std::string& pattern)
{
    auto compiled = std::make_unique<regex_t>();
    int rc = regcomp(compiled.get(), pattern.c_str(), REG_EXTENDED | REG_NOSUB);
    if (rc != 0) {
        char reason[256];
        regerror(rc, compiled.get(), reason, sizeof reason);
        throw std::invalid_argument(reason);
    }
    // The member takes over only after success, because its deleter calls regfree, which needs a
    // compiled pattern.
    compiled_.reset(compiled.release());
}

bool Regex::search(const std::string& text) const
{
    regmatch_t range[1];
    range[0].rm_so = 0;
    // With REG_STARTEND the length comes from this range, so a NUL does not end the text.
    range[0].rm_eo = static_cast<regoff_t>(text.size());
    return regexec(compiled_.get(), text.c_str(), 1, range, REG_STARTEND) == 0;
}
