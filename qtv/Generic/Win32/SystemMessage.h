#pragma once

#include <string>

// The system's message text for a Windows error code in the default
// language, without the line end the message table puts after it, so that
// callers can place it inside a line of their own. An unknown code gives an
// empty text.
std::string systemMessageText(unsigned long errorCode);
