// A request the caller has built, sent as it is.
#include <cstring>
#include <string>
#include <string_view>

#include "Trace.h"
#include "zuldInternal.h"
#include "zuldMount.h"

namespace {

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// The caller's text is only ever an argument of the trace format.
void traceNotFound(const char* what, std::string_view rest)
{
    Trace::getInstance()->write("[C-API] IEEE command: cannot find %s: %s", what, std::string(rest).c_str());
}

} // namespace

extern "C" int zuldIEEECommand(ZULDHandle h, const char* cmd, size_t cmdlen)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (cmd == nullptr || cmdlen == 0)
        return ZULD_INVALID_PARAMETER;
    char taskId[TASK_ID_SIZE] = {};
    // The command need not be terminated within cmdlen, and nothing past a
    // terminator is the caller's.
    const std::string_view text(cmd, strnlen(cmd, cmdlen));

    const std::size_t clause = text.find(" task");
    if (clause == std::string_view::npos) {
        Trace::getInstance()->write("[C-API] IEEE command: cannot find task clause");
        return ZULD_INVALID_PARAMETER;
    }
    // A failed search shows the text it ran over.
    const std::size_t afterName = clause + std::strlen(" task");
    const std::size_t bracket = text.find('[', afterName);
    if (bracket == std::string_view::npos) {
        traceNotFound("'['", text.substr(afterName));
        return ZULD_INVALID_PARAMETER;
    }
    std::size_t at = bracket;
    while (at < text.size() && !isQuote(text[at]))
        ++at;
    if (at == text.size()) {
        traceNotFound("opening quote", text.substr(bracket));
        return ZULD_INVALID_PARAMETER;
    }
    ++at;
    for (std::size_t n = 0; at < text.size() && !isQuote(text[at]) && n < TASK_ID_SIZE - 1; ++n) {
        taskId[n] = text[at++];
    }

    resetRetries(h);
    const int sent = sendCommand(h, text.data(), text.size());
    if (sent != ZULD_OK)
        return sent;
    return getFinalResponse(h, taskId);
}
