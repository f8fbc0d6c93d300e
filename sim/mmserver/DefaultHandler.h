#pragma once

#include "RequestHandler.h"

// The answer when no script rule and no catalogue answers: the greeting for
// a hello; accepted and then success without data for a request with a task
// id; an unacceptable without task for anything else.
class DefaultHandler : public RequestHandler {
public:
    std::optional<std::vector<Answer>> handle(const Statement& statement) override;
};
