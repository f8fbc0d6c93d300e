#pragma once

#include <chrono>
#include <string>

// One step of the server's reaction to a statement. The steps of one
// statement run in order; a delay holds back the steps after it, whichever
// connection they go to, without holding up other statements or connections.
struct Answer {
    enum class Kind {
        Send,  // write `text` as it is
        Delay, // the steps after it go out `duration` later
        Greet, // the server's own answer to a hello: welcome or unwelcome by the credentials
        Close, // close the connection once the earlier steps are written
    };

    Kind kind = Kind::Send;
    std::string text;
    std::chrono::milliseconds duration{0};
    // The number of the connection the step goes to; 0 is the one the
    // statement came on. A task that another client's statement ends gets
    // its answer on its own client's connection.
    int connection = 0;

    static Answer send(std::string text, int connection = 0) { return {Kind::Send, std::move(text), {}, connection}; }
    static Answer delay(std::chrono::milliseconds d) { return {Kind::Delay, {}, d}; }
    static Answer greet() { return {Kind::Greet, {}, {}}; }
    static Answer close() { return {Kind::Close, {}, {}}; }

    bool operator==(const Answer& o) const
    {
        return kind == o.kind && text == o.text && duration == o.duration && connection == o.connection;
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
