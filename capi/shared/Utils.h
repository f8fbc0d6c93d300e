// Helpers for blank-separated and name/value text; every function cuts or
// scans the caller's string in place.
#pragma once

class Utils {
public:
    Utils() = delete;

    // First character that is not white space, or the terminating NUL.
    static const char* skipBlanks(const char* line);
    static char* skipBlanks(char* line);
    // First white-space character, or the terminating NUL.
    static char* skipToken(char* line);
    // 1 with *name and *value pointing into the cut line when it holds
    // "name = value" (value possibly double-quoted or empty); 0 for a
    // comment, an empty name or a line without "=", with *name and *value
    // null.
    static int getNameValue(char* line, char** name, char** value);
    // Removes every occurrence of needle, including those a removal forms.
    static char* strdel(char* haystack, const char* needle);

    // White space as the server's texts and every file line know it: the
    // six characters of the "C" locale (no program sets another), tested in
    // line because every value of a response is preceded by it.
    static bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    // A text put between double quotes in a media-manager request must not
    // be able to end the value or the statement early: false for NULL or a
    // text holding a double quote, a backslash or ';'.
    static bool isQuotable(const char* text);
};
