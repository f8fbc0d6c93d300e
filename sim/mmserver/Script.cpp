/*
 * Parses a text of rules into patterns with steps, and answers a statement with the steps of the
 * first unused rule whose pattern it matches. Parsing goes line by line and holds at most one open
 * rule, from "on" to "end"; a mistake in a line throws, so no partly read script is returned.
 * Stored steps become answers only when a statement arrives, because its task id and whether it is
 * a hello are known only then. After parsing, the used mark is the one thing that changes.
 */
#include "Script.h"

#include "TextFile.h"

#include <cctype>
#include <optional>
#include <sstream>

namespace {

bool isBlank(char c)
{
    // The cast matters because isspace is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A text of blanks only gives an empty string: the first loop moves b up to e, and the second then
// has nothing to do.
std::string trimmed(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Copies the text piece by piece and puts the task in place of each marker. The search goes on
// behind the marker in the source text, so a task that itself holds "$TASK" is not expanded again.
// With task 7, "a $TASK b $TASK" becomes "a 7 b 7".
std::string replaceTask(const std::string& text, const std::string& task)
{
    static const std::string marker = "$TASK";
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(marker, pos);
        if (hit == std::string::npos)
            return out + text.substr(pos);
        out += text.substr(pos, hit - pos) + task;
        pos = hit + marker.size();
    }
}

} // namespace

Script Script::parse(const std::string& text, const std::string& fileName)
{
    Script script;
    std::istringstream in(text);
    std::string raw;
    std::optional<Rule> rule;
    int ruleLine = 0;
    bool firstAnswerGiven = false;
    int number = 0;
    // Only builds the error; the callers throw it, so the compiler can see that control ends
    // there.
    auto fail = [&](int line, const std::string& message) {
        return ConfigError(fileName + ":" + std::to_string(line) + ": " + message);
    };

    while (std::getline(in, raw)) {
        ++number;
        std::string line = trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        std::size_t wordEnd = 0;
        while (wordEnd < line.size() && !isBlank(line[wordEnd]))
            ++wordEnd;
        std::string word = line.substr(0, wordEnd);
        std::string argument = trimmed(line.substr(wordEnd));

        if (word == "on") {
            if (rule)
                throw fail(number,
                           "\"on\" inside the rule of line " + std::to_string(ruleLine) + " (missing \"end\"?)");
            if (argument.empty())
                throw fail(number, "\"on\" needs a regular expression");
            try {
                // Regex reports a bad pattern as invalid_argument without knowing where it stood;
                // the handler below adds file and line.
                rule.emplace(Rule{Regex(argument), false, false, {}});
            } catch (const std::invalid_argument& e) {
                throw fail(number, "bad regular expression \"" + argument + "\": " + e.what());
            }
            ruleLine = number;
            firstAnswerGiven = false;
            continue;
        }
        if (!rule)
            throw fail(number, "\"" + word + "\" outside a rule (rules begin with \"on\")");

        using K = Step::Kind;
        // For these four words a "#" stays in the argument, as it may belong to the statement or
        // data to send; "delay" sorts out its own comment below. After other words only a "#"
        // comment may follow.
        bool takesArgument = word == "send" || word == "success" || word == "error" || word == "delay";
        if (!takesArgument && !argument.empty() && argument.front() != '#')
            throw fail(number, "\"" + word + "\" takes no argument");

        if (word == "end") {
            // A rule without a first answer gets the default one, put in front of the steps
            // already read: "delay 500" and "send x" become Accept, Delay 500, Send x. A written
            // "accept" keeps its own place instead, so it can come after a delay.
            if (!firstAnswerGiven)
                rule->steps.insert(rule->steps.begin(), Step{K::Accept, {}, {}});
            script.rules_.push_back(std::move(*rule));
            rule.reset();
        } else if (word == "once") {
            rule->once = true;
        } else if (word == "accept" || word == "unacceptable" || word == "unacceptable-notask" || word == "silent") {
            // "silent" sets the flag too but adds no step, which is how it suppresses the default
            // answer at "end".
            if (firstAnswerGiven)
                throw fail(number, "a second first answer (\"" + word + "\") in one rule");
            firstAnswerGiven = true;
            if (word == "accept")
                rule->steps.push_back({K::Accept, {}, {}});
            else if (word == "unacceptable")
                rule->steps.push_back({K::Unacceptable, {}, {}});
            else if (word == "unacceptable-notask")
                rule->steps.push_back({K::UnacceptableNoTask, {}, {}});
        } else if (word == "send") {
            if (argument.empty())
                throw fail(number, "\"send\" needs the statement to send");
            rule->steps.push_back({K::Send, argument, {}});
        } else if (word == "delay") {
            std::size_t digits = 0;
            while (digits < argument.size() && std::isdigit(static_cast<unsigned char>(argument[digits])))
                ++digits;
            std::string rest = trimmed(argument.substr(digits));
            // Seven digits are enough for the maximum of 3600000 and keep stol from overflowing;
            // the exact limit is checked after the conversion. "500 # half" passes, while "500ms"
            // fails because its rest is neither empty nor a comment.
            if (digits == 0 || digits > 7 || (!rest.empty() && rest.front() != '#'))
                throw fail(number, "\"delay\" needs a number of milliseconds, found \"" + argument + "\"");
            std::chrono::milliseconds d(std::stol(argument.substr(0, digits)));
            if (d > maxDelay)
                throw fail(number, "delay " + argument.substr(0, digits) + " is longer than " +
                                       std::to_string(maxDelay.count()) + " ms");
            rule->steps.push_back({K::Delay, {}, d});
        } else if (word == "success") {
            rule->steps.push_back({K::Success, argument, {}});
        } else if (word == "error") {
            rule->steps.push_back({K::Error, argument, {}});
        } else if (word == "cancelled") {
            rule->steps.push_back({K::Cancelled, {}, {}});
        } else if (word == "close") {
            rule->steps.push_back({K::Close, {}, {}});
        } else {
            throw fail(number, "unknown keyword \"" + word + "\"");
        }
    }
    // The text ended inside a rule; the error names the line of its "on", since the last line
    // would say little about which rule is open.
    if (rule)
        throw fail(ruleLine, "rule has no \"end\"");
    return script;
}

Script Script::load(const std::string& path)
{
    return parse(readTextFile(path), path);
}

// Rules are tried in file order, so a narrow pattern must stand before a wider one that also
// matches. A used rule is skipped, which lets a later rule answer the next statement of the same
// kind. No match gives nullopt, whereas a "silent" rule without other steps gives an empty list
// and still ends the search.
std::optional<std::vector<Answer>> Script::handle(const Statement& statement)
{
    for (auto& rule : rules_) {
        if (rule.used || !rule.pattern.search(statement.text()))
            continue;
        if (rule.once)
            rule.used = true;
        return answersFor(rule, statement);
    }
    return std::nullopt;
}

// Translates steps one to one and in order, so the delays keep their place between the answers.
// Accept and Unacceptable depend on the statement: a hello gets a greeting or an unwelcome, a
// statement without a task id the answer that names no task, and others the answer with their
// task.
std::vector<Answer> Script::answersFor(const Rule& rule, const Statement& statement)
{
    auto taskId = statement.taskId();
    std::string task = taskId.value_or("");
    std::vector<Answer> answers;
    for (const auto& step : rule.steps) {
        using K = Step::Kind;
        switch (step.kind) {
        case K::Accept:
            // Whether the client is welcome is not decided here; the server replaces this
            // placeholder before the answers are queued.
            if (statement.isHello())
                answers.push_back(Answer::greet());
            else if (!taskId)
                answers.push_back(Answer::send(unacceptableNoTaskResponse()));
            else
                answers.push_back(Answer::send(acceptedResponse(task)));
            break;
        case K::Unacceptable:
            if (statement.isHello())
                answers.push_back(Answer::send(unwelcomeStatement()));
            else if (!taskId)
                answers.push_back(Answer::send(unacceptableNoTaskResponse()));
            else
                answers.push_back(Answer::send(unacceptableResponse(task)));
            break;
        case K::UnacceptableNoTask:
            answers.push_back(Answer::send(unacceptableNoTaskResponse()));
            break;
        case K::Send:
            answers.push_back(Answer::send(replaceTask(step.text, task)));
            break;
        case K::Delay:
            answers.push_back(Answer::delay(step.duration));
            break;
        case K::Success:
            answers.push_back(Answer::send(successResponse(task, replaceTask(step.text, task))));
            break;
        case K::Error:
            answers.push_back(Answer::send(errorResponse(task, replaceTask(step.text, task))));
            break;
        case K::Cancelled:
            answers.push_back(Answer::send(cancelledResponse(task)));
            break;
        case K::Close:
            answers.push_back(Answer::close());
            break;
        }
    }
    return answers;
}
