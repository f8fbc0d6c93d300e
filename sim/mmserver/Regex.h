#pragma once

#include <memory>
#include <regex.h>
#include <string>

// A POSIX extended regular expression, searched anywhere in a text; the
// text may hold NUL bytes.
class Regex {
public:
    // Throws std::invalid_argument with the library's reason.
    explicit Regex(const std::string& pattern);

    bool search(const std::string& text) const;

private:
    struct Free {
        void operator()(regex_t* r) const
        {
            regfree(r);
            delete r;
        }
    };
    // On the heap so that moving a Regex never moves a compiled pattern.
    std::unique_ptr<regex_t, Free> compiled_;
};
