/*
 * Picks the fallback answer by the statement's kind and returns one in every case, so nothing it
 * is given remains unserved.
 */
#include "DefaultHandler.h"

std::optional<std::vector<Answer>> DefaultHandler::handle(const Statement& statement)
{
    if (statement.isHello())
        return std::vector<Answer>{Answer::greet()};
    auto task = statement.taskId();
    if (!statement.wellFormed() || !task)
        return std::vector<Answer>{Answer::send(unacceptableNoTaskResponse())};
    return std::vector<Answer>{Answer::send(acceptedResponse(*task)), Answer::send(successResponse(*task, ""))};
}
