/*
 * Builds one command as text, from the verb and task id through the clauses to the closing
 * semicolon, and sends it. A value that cannot be quoted marks the whole request unusable, which
 * send reports. The waiting variants then fetch the response for the same task id.
 */
#include "Request.h"

#include "Utils.h"

#include <cstdio>

Request::Request(const char* verb, bool nolog)
{
    getTaskId(taskId_, nolog);
    begin(verb);
}

Request::Request(const char* verb, const char* taskId)
{
    if (taskId == nullptr) {
        getTaskId(taskId_, false);
    } else {
        // An id longer than the buffer is cut, and the check runs on the cut text that is really
        // sent.
        std::snprintf(taskId_, sizeof taskId_, "%s", taskId);
        usable_ = Utils::isQuotable(taskId_);
    }
    begin(verb);
}

void Request::begin(const char* verb)
{
    text_.append(verb);
    text_.append(" task[\"");
    text_.append(taskId_);
    text_.append("\"]");
}

Request& Request::append(const char* text)
{
    text_.append(text);
    return *this;
}

Request& Request::append(const char* text, std::size_t n)
{
    for (std::size_t i = 0; i < n && text[i] != '\0'; ++i)
        text_.append(text[i]);
    return *this;
}

Request& Request::append(long value)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", value);
    text_.append(digits);
    return *this;
}

// The value is left out and the failure only remembered, so chained calls can continue; send then
// returns ZULD_INVALID_PARAMETER without sending anything.
Request& Request::appendQuotable(const char* value)
{
    if (!Utils::isQuotable(value)) {
        usable_ = false;
        return *this;
    }
    text_.append(value);
    return *this;
}

Request& Request::clause(const char* name, const char* value)
{
    text_.append(' ');
    text_.append(name);
    text_.append("[\"");
    appendQuotable(value);
    text_.append("\"]");
    return *this;
}

Request& Request::finish(bool newline)
{
    text_.append(newline ? ";\n" : ";");
    return *this;
}

int Request::send(ZULDHandle h)
{
    if (!usable_)
        return ZULD_INVALID_PARAMETER;
    resetRetries(h);
    return sendCommand(h, text_.get(), text_.getSize());
}

int Request::sendAndWait(ZULDHandle h)
{
    const int sent = send(h);
    if (sent != ZULD_OK)
        return sent;
    return getFinalResponse(h, taskId_);
}

int Request::sendAndWaitAccepted(ZULDHandle h)
{
    const int sent = send(h);
    if (sent != ZULD_OK)
        return sent;
    return getAcceptedResponse(h, taskId_);
}
