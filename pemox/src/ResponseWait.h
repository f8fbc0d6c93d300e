// The time limit of a library's answer. Tests shorten it through the
// environment so that a silent library runs into its time-outs in seconds;
// nothing can lengthen it.
#pragma once

constexpr const char* RESPONSE_WAIT_VARIABLE = "QOTRD_RESPONSE_WAIT";

// From text: whole seconds, 1 to RESPONSE_SECONDS, digits only; null or
// empty text gives RESPONSE_SECONDS. 0 with *seconds, or EINVAL (and
// *seconds unchanged) for anything else.
int ParseResponseWait(const char* text, int* seconds);
// The same for the environment variable, read with secure_getenv; *text
// is the value read, for the error.
int ResponseWaitSetting(int* seconds, const char** text);
