#pragma once

#include <chrono>
#include <string>

// One step of the server's reaction to a statement. The steps of one
// statement run in order; a delay holds back the steps after it without
// holding up other statements or connections.
struct Answer {
    enum class Kind {
        Send,   // write `text` as it is
        Delay,  // the steps after it go out `duration` later
        Greet,  // the server's own answer to a hello: welcome or unwelcome by the credentials
        Close,  // close the connection once the earlier steps are written
    };

    Kind kind = Kind::Send;
    std::string text;
    std::chrono::milliseconds duration{0};

    static Answer send(std::string text) { return {Kind::Send, std::move(text), {}}; }
    static Answer delay(std::chrono::milliseconds d) { return {Kind::Delay, {}, d}; }
    static Answer greet() { return {Kind::Greet, {}, {}}; }
    static Answer close() { return {Kind::Close, {}, {}}; }

    bool operator==(const Answer& o) const
    {
        return kind == o.kind && text == o.text && duration == o.duration;
    }
};

// The statements the server writes itself, each ended by ";" and a line
// feed. Both client grammars read them: the agent's needs an argument after
// welcome and a string after unwelcome.
std::string welcomeStatement();
std::string unwelcomeStatement();
std::string acceptedResponse(const std::string& task);
std::string unacceptableResponse(const std::string& task);
std::string unacceptableNoTaskResponse();
// `data` is zero or more data clauses written as they are (text["a" "b"] ...).
std::string successResponse(const std::string& task, const std::string& data);
std::string errorResponse(const std::string& task, const std::string& errorText);
std::string cancelledResponse(const std::string& task);
