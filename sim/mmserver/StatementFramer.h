#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Cuts a byte stream into statements: each ends at a ";" that stands outside
// double or single quotes; inside quotes a backslash takes the next byte
// literally. The scan state is kept between calls, so a statement that
// arrives in many pieces is scanned once.
class StatementFramer {
public:
    static constexpr std::size_t defaultLimit = 16u * 1024u * 1024u;

    explicit StatementFramer(std::size_t limit = defaultLimit) : limit_(limit) {}

    void append(std::string_view bytes);
    // The next complete statement as received (white space before it
    // included, the ";" last), or nullopt when none is complete yet.
    std::optional<std::string> next();
    // The statement in hand has grown past the limit without ending (or
    // ended past it); the stream cannot be framed any further.
    bool overLimit() const { return overLimit_; }
    // Bytes of a statement that has not ended yet.
    std::string_view pending() const { return std::string_view(buffer_).substr(start_); }

private:
    std::size_t limit_;
    std::string buffer_;
    std::size_t start_ = 0; // first byte of the statement in hand
    std::size_t scan_ = 0;  // first byte not yet scanned
    char quote_ = 0;        // the open quote character, 0 outside quotes
    bool escaped_ = false;  // the previous byte was a backslash inside quotes
    bool overLimit_ = false;
};
