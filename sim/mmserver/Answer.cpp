/*
 * Builds the server's statements by joining strings: response() puts the task clause and the
 * ending around an outcome, and withData() adds the data. Nothing is escaped here, so task names
 * and data must come in already fit to stand in a statement.
 */
#include "Answer.h"

namespace {

std::string response(const std::string& task, const std::string& rest)
{
    return "response task[\"" + task + "\"] " + rest + ";\n";
}

// Empty data gives the bare word with no space after it, so the statement ends in "success;".
std::string withData(const char* word, const std::string& data)
{
    return data.empty() ? std::string(word) : std::string(word) + " " + data;
}

} // namespace

std::string welcomeStatement()
{
    return "welcome language[\"mmp\"] servername[\"mmserver\"];\n";
}

std::string unwelcomeStatement()
{
    return "unwelcome \"client, instance or password not known\";\n";
}

std::string acceptedResponse(const std::string& task)
{
    return response(task, "accepted");
}

std::string unacceptableResponse(const std::string& task)
{
    return response(task, "unacceptable");
}

std::string unacceptableNoTaskResponse()
{
    return "response unacceptable;\n";
}

std::string successResponse(const std::string& task, const std::string& data)
{
    return response(task, withData("success", data));
}

std::string errorResponse(const std::string& task, const std::string& errorText)
{
    return response(task, withData("error", errorText));
}

std::string cancelledResponse(const std::string& task)
{
    return response(task, "cancelled");
}
