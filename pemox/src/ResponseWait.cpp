/*
 * Turns the response wait setting into a checked number of seconds, with RESPONSE_SECONDS as both
 * default and upper limit.
 */
#include "ResponseWait.h"

#include "TimerList.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

int ParseResponseWait(const char* text, int* seconds)
{
    if (text == nullptr || *text == '\0') {
        *seconds = RESPONSE_SECONDS;
        return 0;
    }
    // strtol would also take blanks and a sign in front.
    if (std::isdigit(static_cast<unsigned char>(*text)) == 0) {
        return EINVAL;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success. Text such as "12s" is caught
    // by *end.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > RESPONSE_SECONDS) {
        errno = 0;
        return EINVAL;
    }
    *seconds = static_cast<int>(value);
    return 0;
}

int ResponseWaitSetting(int* seconds, const char** text)
{
    *text = secure_getenv(RESPONSE_WAIT_VARIABLE);
    return ParseResponseWait(*text, seconds);
}
