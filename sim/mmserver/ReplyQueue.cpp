/*
 * Turns answers into items keyed by due time and a running number, and hands them out once that
 * time has come.
 */
#include "ReplyQueue.h"

void ReplyQueue::schedule(const std::vector<Answer>& answers, Clock::time_point now)
{
    // Delays add up: Send, Delay 50 ms, Send, Delay 20 ms, Close gives items at now, now+50 and
    // now+70.
    Clock::time_point at = now;
    for (const auto& answer : answers) {
        switch (answer.kind) {
        case Answer::Kind::Delay:
            at += answer.duration;
            break;
        case Answer::Kind::Send:
        case Answer::Kind::Greet:
            items_.emplace(std::make_pair(at, sequence_++), Item{false, answer.text});
            break;
        case Answer::Kind::Close:
            items_.emplace(std::make_pair(at, sequence_++), Item{true, {}});
            break;
        }
    }
}

std::optional<ReplyQueue::Clock::time_point> ReplyQueue::nextDue() const
{
    if (items_.empty())
        return std::nullopt;
    return items_.begin()->first.first;
}

std::vector<ReplyQueue::Item> ReplyQueue::takeDue(Clock::time_point now)
{
    std::vector<Item> due;
    // The map is sorted by due time, so the first later item ends the loop.
    while (!items_.empty() && items_.begin()->first.first <= now) {
        due.push_back(std::move(items_.begin()->second));
        items_.erase(items_.begin());
    }
    return due;
}
