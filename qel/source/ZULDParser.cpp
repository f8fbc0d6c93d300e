/*
 * Turns the next statement on the stream into a type and a list of strings. The lexer makes tokens
 * out of characters, and the grammar, holding one token ahead, checks them and writes straight
 * into the parser that owns both. String tokens pile up in tokenTexts; those worth keeping are
 * copied to collected, which getString walks. Parsing empties neither buffer, so a caller that
 * wants one statement's strings alone must call clear or reset first. After a refused statement
 * the stream is moved past its ";" so the next parse starts on a new one.
 */
#include "ZULDParser.h"

#include "BufferedInputStream.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// Named tokens start above 255 because the lexer hands back an unrecognised character as its own
// code. TOK_END and TOK_NOT_KEYWORD both end a statement.
enum Token {
    TOK_END = 0,
    TOK_NOT_KEYWORD = -1,
    TOK_CLOSE = 257,
    TOK_DOT,
    TOK_DOUBLEDOT,
    TOK_OPEN,
    TOK_INTEGER,
    TOK_LEFT,
    TOK_RIGHT,
    TOK_STRING,
    TOK_ACCEPTED,
    TOK_CANCELLED,
    TOK_ERROR,
    TOK_LANGUAGE,
    TOK_PASSWORD,
    TOK_RESPONSE,
    TOK_SERVERNAME,
    TOK_SUCCESS,
    TOK_TASK,
    TOK_TEXT,
    TOK_UNACCEPTABLE,
    TOK_UNWELCOME,
    TOK_WELCOME,
    TOK_MESSAGE,
    TOK_ARGUMENTS,
    TOK_ID,
    TOK_LOCTEXT,
};

struct Keyword {
    const char* word;
    Token token;
};

// Sorted: looked up by binary search.
const Keyword keywords[] = {
    {"accepted", TOK_ACCEPTED},
    {"arguments", TOK_ARGUMENTS},
    {"cancelled", TOK_CANCELLED},
    {"error", TOK_ERROR},
    {"id", TOK_ID},
    {"language", TOK_LANGUAGE},
    {"loctext", TOK_LOCTEXT},
    {"message", TOK_MESSAGE},
    {"password", TOK_PASSWORD},
    {"response", TOK_RESPONSE},
    {"servername", TOK_SERVERNAME},
    {"success", TOK_SUCCESS},
    {"task", TOK_TASK},
    {"text", TOK_TEXT},
    {"unacceptable", TOK_UNACCEPTABLE},
    {"unwelcome", TOK_UNWELCOME},
    {"welcome", TOK_WELCOME},
};
constexpr int KEYWORD_COUNT = sizeof keywords / sizeof keywords[0];

// Both bounds are exclusive, so the search ends when they are neighbours. For "id" among the 17
// words the middle goes 8 (password), 3 (error), 5 (language), 4 (id).
int lookupKeyword(const char* word)
{
    int low = -1;
    int high = KEYWORD_COUNT;
    while (high - low > 1) {
        int middle = (low + high) / 2;
        int c = strcasecmp(word, keywords[middle].word);
        if (c == 0) {
            return keywords[middle].token;
        }
        if (c < 0) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return TOK_NOT_KEYWORD;
}

// Takes the result of a read as it is: the negative end value is simply no letter, and the locale
// plays no part.
bool isAsciiLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// One token per call; a string token's text is appended, NUL-terminated, to
// the token texts and its value is the offset of its first character, so
// the value survives the buffer's growth.
class ZULDParser::Lexer {
public:
    Lexer(BufferedInputStream& in, CharBuffer& texts) : in(in), texts(texts) {}

    int next()
    {
        value = 0;
        // Cleared on each call, so the flag describes the latest token and not an earlier one.
        endWasSemicolon = false;
        for (;;) {
            int c = in.read();
            if (c < 0 || c == '\0') {
                return TOK_END;
            }
            if (c == ';') {
                endWasSemicolon = true;
                return TOK_END;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                continue;
            }
            if (c == '"' || c == '\'') {
                return quoted(c);
            }
            switch (c) {
            case '[':
                return TOK_OPEN;
            case ']':
                return TOK_CLOSE;
            case '(':
                return TOK_LEFT;
            case ')':
                return TOK_RIGHT;
            case '.':
                if (in.read() == '.') {
                    return TOK_DOUBLEDOT;
                }
                in.unread();
                return TOK_DOT;
            default:
                break;
            }
            if (c >= '0' && c <= '9') {
                // The digits are read past and their value is dropped, since no grammar rule takes
                // an integer.
                while ((c = in.read()) >= '0' && c <= '9') {
                }
                putBack(c);
                return TOK_INTEGER;
            }
            if (isAsciiLetter(c)) {
                return word(c);
            }
            // No rule accepts a bare character, so the grammar refuses the statement when it
            // reaches one.
            return c;
        }
    }

    // Offset of the latest string token in the token texts. Each call of next overwrites it, so it
    // must be used or saved before advancing.
    size_t value = 0;
    // Whether the last end token was the statement's own ";".
    bool endWasSemicolon = false;
    // Stays set once raised: the lexer reports the overflow as a plain end token, which the
    // grammar alone could take for a proper end.
    bool tooLong = false;

private:
    // Copies the characters between the quotes, where a backslash makes the next one literal: \"
    // puts a quote into the text instead of closing it.
    int quoted(int quote)
    {
        size_t start = texts.getSize();
        for (;;) {
            int c = in.read();
            if (c == '\\') {
                c = in.read();
                if (c < 0 || c == '\0') {
                    return TOK_END;
                }
            } else if (c == quote) {
                texts.append('\0');
                value = start;
                return TOK_STRING;
            } else if (c < 0 || c == '\0' || c == '\r' || c == '\n') {
                return TOK_END;
            }
            // The size counts the texts and NULs of earlier strings too, so the limit holds for
            // their sum and not per string.
            if (texts.getSize() >= MAX_STATEMENT_TEXT) {
                tooLong = true;
                return TOK_END;
            }
            texts.append(c);
        }
    }

    // Starts with a letter already read. Letters past the fifteenth are counted but not stored, so
    // an overlong word is still consumed whole and its tail is not taken for another word.
    int word(int c)
    {
        // No keyword is longer than this; a longer word is none of them.
        char text[16];
        size_t n = 0;
        for (; isAsciiLetter(c); c = in.read()) {
            if (n < sizeof text - 1) {
                text[n] = static_cast<char>(std::tolower(c));
            }
            ++n;
        }
        putBack(c);
        if (n >= sizeof text) {
            return TOK_NOT_KEYWORD;
        }
        text[n] = '\0';
        return lookupKeyword(text);
    }

    void putBack(int c)
    {
        // The end of the stream is not a character, so there is nothing to give back.
        if (c >= 0) {
            in.unread();
        }
    }

    BufferedInputStream& in;
    CharBuffer& texts;
};

// The statement grammar, one function per rule group, with one token of
// look-ahead. A word that is no keyword ends the statement like ";".
class ZULDParser::Grammar {
public:
    // Reads the first token at once, as every rule expects the look-ahead to be filled.
    Grammar(ZULDParser& p, Lexer& lexer) : p(p), lexer(lexer) { advance(); }

    bool commands()
    {
        switch (take()) {
        case TOK_WELCOME:
            return welcome();
        case TOK_UNWELCOME:
            return unwelcome();
        case TOK_RESPONSE:
            return response();
        default:
            return false;
        }
    }

private:
    bool welcome()
    {
        // The body runs before the end test, so a welcome without a single clause is refused.
        do {
            int name = take();
            if (name != TOK_LANGUAGE && name != TOK_SERVERNAME && name != TOK_PASSWORD) {
                return false;
            }
            if (!expect(TOK_OPEN) || !expect(TOK_STRING) || !expect(TOK_CLOSE)) {
                return false;
            }
        } while (!atEnd());
        p.type = WELCOME;
        return true;
    }

    bool unwelcome()
    {
        do {
            if (!expect(TOK_STRING)) {
                return false;
            }
        } while (!atEnd());
        p.type = UNWELCOME;
        return true;
    }

    bool response()
    {
        do {
            if (!responseArgs()) {
                return false;
            }
        } while (!atEnd());
        return true;
    }

    bool responseArgs()
    {
        // Clauses set the type as they are met, so the last one wins: task["T"] accepted gives
        // ACCEPTED. A response with just a task clause leaves the type unchanged, and an error
        // further on does not undo a type already set.
        switch (take()) {
        case TOK_TASK:
            return expect(TOK_OPEN) && expect(TOK_STRING) && expect(TOK_CLOSE);
        case TOK_UNACCEPTABLE:
            p.type = UNACCEPTABLE;
            return true;
        case TOK_ACCEPTED:
            p.type = ACCEPTED;
            return true;
        case TOK_SUCCESS:
            return success();
        case TOK_ERROR:
            return error();
        case TOK_CANCELLED:
            p.type = CANCELLED;
            return true;
        default:
            return false;
        }
    }

    bool success()
    {
        // Strings of several text clauses join one list without a mark between clauses. For
        // text["V1" "LIB1"], getString(0) is V1 and getString(1) is LIB1.
        while (lookahead == TOK_TEXT) {
            advance();
            if (!expect(TOK_OPEN) || lookahead != TOK_STRING) {
                return false;
            }
            while (lookahead == TOK_STRING) {
                collect(lexer.value);
                advance();
            }
            if (!expect(TOK_CLOSE)) {
                return false;
            }
        }
        p.type = SUCCESS;
        return true;
    }

    bool error()
    {
        if (!expect(TOK_OPEN) || !expect(TOK_STRING) || lookahead != TOK_STRING) {
            return false;
        }
        // Of the two strings the second is kept. Its offset is saved here because advance
        // overwrites it, and it is collected after the rest of the clause has been checked.
        size_t text = lexer.value;
        advance();
        if (!expect(TOK_CLOSE)) {
            return false;
        }
        if (lookahead == TOK_MESSAGE) {
            advance();
            if (!isMessageToken(lookahead)) {
                return false;
            }
            // The message part is checked by token kind alone; its brackets need not pair up.
            while (isMessageToken(lookahead)) {
                advance();
            }
        }
        p.type = ERROR;
        collect(text);
        return true;
    }

    static bool isMessageToken(int token)
    {
        return token == TOK_ID || token == TOK_OPEN || token == TOK_STRING || token == TOK_CLOSE ||
               token == TOK_ARGUMENTS || token == TOK_LOCTEXT || token == TOK_MESSAGE;
    }

    void collect(size_t offset)
    {
        p.collected.append(p.tokenTexts.get() + offset);
        p.collected.append('\0');
    }

    bool atEnd() const { return lookahead == TOK_END || lookahead == TOK_NOT_KEYWORD; }

    void advance() { lookahead = lexer.next(); }

    int take()
    {
        int token = lookahead;
        // Reading on from an end token would eat the start of the next statement.
        if (!atEnd()) {
            advance();
        }
        return token;
    }

    bool expect(int token)
    {
        if (lookahead != token) {
            return false;
        }
        advance();
        return true;
    }

    ZULDParser& p;
    Lexer& lexer;
    int lookahead = TOK_END;
};

ZULDParser::ZULDParser() : type(NONE), in(nullptr), tokenTexts(), collected()
{
}

void ZULDParser::reset()
{
    tokenTexts.reset();
    collected.reset();
}

void ZULDParser::clear()
{
    reset();
    type = NONE;
}

void ZULDParser::setInputStream(BufferedInputStream* stream)
{
    in = stream;
}

bool ZULDParser::parse()
{
    if (in == nullptr) {
        return false;
    }
    // Lexer and grammar last for one call. No token is lost between calls, because an accepted
    // statement leaves an end token as the look-ahead.
    Lexer lexer(*in, tokenTexts);
    Grammar grammar(*this, lexer);
    // The extra test matters for a statement such as unwelcome "a" "b" whose second string is too
    // long: the rule sees an end after "a" and accepts.
    if (grammar.commands() && !lexer.tooLong) {
        return true;
    }
    // Skipping past a ";" already read would swallow the next statement.
    if (!lexer.endWasSemicolon) {
        in->skipCommand();
    }
    return false;
}

// Steps over n terminated strings. With V1 and LIB1 collected, 8 bytes in all, n = 1 moves 3 bytes
// to LIB1, and n = 2 reaches the end and gives null. The pointer leads into the collected buffer,
// so it must not be kept across a reset or another parse.
const char* ZULDParser::getString(size_t n)
{
    const char* s = collected.get();
    const char* end = s + collected.getSize();
    for (; n > 0 && s < end; --n) {
        s += std::strlen(s) + 1;
    }
    return s < end ? s : nullptr;
}
