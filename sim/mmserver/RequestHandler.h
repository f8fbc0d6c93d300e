#pragma once

#include "Answer.h"
#include "Statement.h"

#include <optional>
#include <vector>

// A source of answers. The server asks its handlers in order for every
// statement of a connection that began with a hello: hellos and statements
// that do not split included (see Statement::wellFormed). The first handler
// that gives answers decides; nullopt passes the statement on, an empty list
// answers with nothing. The answers may go to other connections than the
// statement's own (Answer::connection); those to a connection that has
// closed are dropped.
class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    virtual std::optional<std::vector<Answer>> handle(const Statement& statement) = 0;
};
