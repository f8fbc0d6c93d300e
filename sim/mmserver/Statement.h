#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One clause of a statement: its name and the raw text between its outer
// brackets (nested brackets, quotes and backslashes kept as sent).
struct Clause {
    std::string name;
    std::string content;
};

// A statement a client sent, split into verb and clauses. A statement that
// does not split is kept all the same (with its error), so that scripts can
// still match its text.
class Statement {
public:
    // `framed` is one statement as cut by StatementFramer, ";" included;
    // `connection` is the number of the connection it came on.
    static Statement parse(std::string_view framed, int connection = 0);

    // The connection the statement came on, so that a handler can address
    // answers due later to that client (see Answer::connection); 0 when it
    // came on none.
    int connection() const { return connection_; }

    // The statement trimmed of surrounding white space, ";" included.
    const std::string& text() const { return text_; }
    bool wellFormed() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    const std::string& verb() const { return verb_; }
    bool isHello() const { return verb_ == "hello"; }
    const std::vector<Clause>& clauses() const { return clauses_; }
    // The first clause of that name; nullptr when there is none.
    const Clause* clause(std::string_view name) const;
    // The first quoted value of the first clause of that name, raw: a
    // backslash stays in it, as the clients read values.
    std::optional<std::string> value(std::string_view clauseName) const;
    // The value of the task clause.
    std::optional<std::string> taskId() const { return value("task"); }

    // Every quoted value in a clause's content, at any bracket depth, in order.
    static std::vector<std::string> quotedValues(std::string_view content);

private:
    int connection_ = 0;
    std::string text_;
    std::string error_;
    std::string verb_;
    std::vector<Clause> clauses_;
};
