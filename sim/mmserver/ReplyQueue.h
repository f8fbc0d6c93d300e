#pragma once

#include "Answer.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The answers of one connection that are not due yet. Items go out in the
// order of their due time; items due at the same time in the order they
// were scheduled, so the answers of one statement never overtake each other.
class ReplyQueue {
public:
    using Clock = std::chrono::steady_clock;

    struct Item {
        bool close = false; // close the connection instead of writing
        std::string text;
    };

    // Lays out one statement's answers from `now` on, each delay moving the
    // rest later. Greet answers must have been resolved to Send before.
    void schedule(const std::vector<Answer>& answers, Clock::time_point now);
    std::optional<Clock::time_point> nextDue() const;
    std::vector<Item> takeDue(Clock::time_point now);
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }

private:
    std::map<std::pair<Clock::time_point, std::uint64_t>, Item> items_;
    std::uint64_t sequence_ = 0;
};
