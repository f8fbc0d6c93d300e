/*
 * Collects received bytes and gives them back as whole statements. After an append, next() is
 * called until it returns nullopt; it goes on at the byte where it stopped, with the quote state
 * it had there.
 */
#include "StatementFramer.h"

void StatementFramer::append(std::string_view bytes)
{
    // Dropping the consumed prefix only once it is large keeps appends cheap.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        // scan_ is at least start_, so this cannot wrap below zero.
        scan_ -= start_;
        start_ = 0;
    }
    buffer_.append(bytes);
}

std::optional<std::string> StatementFramer::next()
{
    if (overLimit_)
        return std::nullopt;
    for (; scan_ < buffer_.size(); ++scan_) {
        char c = buffer_[scan_];
        if (quote_ != 0) {
            if (escaped_)
                escaped_ = false;
            else if (c == '\\')
                escaped_ = true;
            else if (c == quote_)
                quote_ = 0;
        } else if (c == '"' || c == '\'') {
            quote_ = c;
        } else if (c == ';') {
            std::size_t length = scan_ + 1 - start_;
            // A statement of exactly limit_ bytes still passes.
            if (length > limit_) {
                overLimit_ = true;
                return std::nullopt;
            }
            std::string statement = buffer_.substr(start_, length);
            start_ = ++scan_;
            return statement;
        }
    }
    if (buffer_.size() - start_ > limit_)
        overLimit_ = true;
    return std::nullopt;
}
