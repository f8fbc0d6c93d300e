// Reads one statement of the media-manager server from the buffered socket
// stream and keeps what the commands act on: the response type and the
// strings of the success text clauses or of the error clause.
#pragma once

#include "CharBuffer.h"

#include <cstddef>

class BufferedInputStream;

class ZULDParser {
public:
    enum Type {
        NONE = 0,
        WELCOME = 1,
        UNWELCOME = 2,
        ACCEPTED = 3,
        UNACCEPTABLE = 4,
        SUCCESS = 5,
        ERROR = 6,
        CANCELLED = 7,
    };

    // Token texts of one statement beyond this make it a syntax error, so a
    // peer cannot grow the buffers without bound.
    static constexpr size_t MAX_STATEMENT_TEXT = 1 << 20;

    ZULDParser();
    virtual ~ZULDParser() = default;

    ZULDParser(const ZULDParser&) = delete;
    ZULDParser& operator=(const ZULDParser&) = delete;

    // Empties the token texts and the collected strings; the type stays.
    void reset();
    // reset, and the type back to NONE: before each response read.
    void clear();
    void setInputStream(BufferedInputStream* in);
    // True when one statement was accepted. On a syntax error the stream
    // skips through the statement's ";" (unless that ";" was already read)
    // and false is returned. Exceptions of the stream pass through.
    bool parse();

    int getType() const { return type; }
    // The n-th collected string (from 0), or null when there are fewer.
    const char* getString(size_t n);

private:
    class Lexer;
    class Grammar;

    int type;
    BufferedInputStream* in;
    CharBuffer tokenTexts;
    CharBuffer collected;
};
