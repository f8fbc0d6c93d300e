#pragma once

#include "ConfigError.h"
#include "Regex.h"
#include "RequestHandler.h"

#include <chrono>
#include <string>
#include <vector>

// Rules that tell the server how to answer chosen statements. The first rule
// whose pattern is found in a statement's text answers it; a rule marked
// once is used up by the statement it answers.
//
//   on <POSIX extended regex searched in the statement text>
//     once                   answer one statement only
//     accept                 first answer (the default): accepted; the greeting for a hello
//     unacceptable           first answer: unacceptable; unwelcome for a hello
//     unacceptable-notask    first answer: "response unacceptable;"
//     silent                 no first answer
//     send <statement>       written as it is
//     delay <milliseconds>   what follows goes out that much later
//     success [<data>]       response task["$TASK"] success <data>;
//     error [<text>]         response task["$TASK"] error <text>;
//     cancelled              response task["$TASK"] cancelled;
//     close                  close the connection here
//   end
//
// $TASK anywhere stands for the statement's task id. Lines whose first
// non-blank character is "#" are comments; a line without an argument may
// end in a "#" comment.
class Script : public RequestHandler {
public:
    // Throws ConfigError naming file and line.
    static Script parse(const std::string& text, const std::string& fileName);
    static Script load(const std::string& path);

    std::optional<std::vector<Answer>> handle(const Statement& statement) override;

    static constexpr std::chrono::milliseconds maxDelay{3600 * 1000};

private:
    struct Step {
        enum class Kind { Accept, Unacceptable, UnacceptableNoTask, Send, Delay, Success, Error, Cancelled, Close };
        Kind kind;
        std::string text;
        std::chrono::milliseconds duration{0};
    };
    struct Rule {
        Regex pattern;
        bool once = false;
        bool used = false;
        std::vector<Step> steps;
    };

    static std::vector<Answer> answersFor(const Rule& rule, const Statement& statement);

    std::vector<Rule> rules_;
};
