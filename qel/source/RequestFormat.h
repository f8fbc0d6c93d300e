// Request texts from a template: each "%s" takes the next value, which must
// be fit to stand between double quotes; each "%r" takes the next value as
// it is (clauses the agent builds itself).
#pragma once

#include <optional>
#include <string>
#include <vector>

// None when a "%s" value holds a double quote, a backslash or ";", so the
// request is never sent.
std::optional<std::string> formatRequest(const char* format, const std::vector<std::string>& values);
