// printf-style formatting into a string, for the test host's frame decoders.
#pragma once

#include <string>

__attribute__((format(printf, 1, 2))) std::string format(const char* fmt, ...);
