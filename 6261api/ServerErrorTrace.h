// The server's own account of a failed request, traced next to what the
// emulator asked for: one line form for every order and request.
#pragma once

#include "zuldcapi.h"

#include <string>

// Traces "Error (result) what: code - text" with the handle's last error.
void traceServerError(ZULDHandle handle, int result, const std::string& what);
