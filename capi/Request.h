// One request of the media-manager text protocol, from its verb to the
// answer: every request function builds its text here, so the task id, the
// quoting rule and the send-and-wait steps are written once.
#pragma once

#include <cstddef>

#include "CharBuffer.h"
#include "zuldInternal.h"

class Request {
public:
    // Starts the text with the verb, a blank and the task clause with a fresh
    // task id ("*Log*" id when nolog).
    explicit Request(const char* verb, bool nolog = false);
    // As above with the caller's task id (cut to fit the task-id buffer) when
    // taskId is not NULL; an id that cannot be quoted makes the request
    // unusable.
    Request(const char* verb, const char* taskId);

    // Appends text exactly as given (blanks included): bare expressions,
    // clause names, fixed words.
    Request& append(const char* text);
    Request& append(const char* text, std::size_t n);
    Request& append(long value);
    // Appends a value that goes between double quotes the caller writes; a
    // value that could end the quotes or the statement early (or NULL) makes
    // the whole request unusable, so it is never sent.
    Request& appendQuotable(const char* value);
    // " name[\"value\"]" with the value checked as by appendQuotable.
    Request& clause(const char* name, const char* value);

    // Ends the text with ";" and, unless told otherwise, a line feed.
    Request& finish(bool newline = true);

    bool usable() const { return usable_; }
    const char* taskId() const { return taskId_; }
    const char* text() { return text_.get(); }
    std::size_t size() { return text_.getSize(); }

    // resetRetries and sendCommand: 1 sent, 2 unusable text (nothing sent), 3.
    int send(ZULDHandle h);
    // send, then getFinalResponse for the task: 1, 2, 3, 7 or a translated code.
    int sendAndWait(ZULDHandle h);
    // send, then getAcceptedResponse: 1, 2, 3 or 6.
    int sendAndWaitAccepted(ZULDHandle h);

private:
    void begin(const char* verb);

    CharBuffer text_;
    char taskId_[TASK_ID_SIZE];
    bool usable_ = true;
};
