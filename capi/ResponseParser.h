// Reads the statements the media-manager server answers with: the statement
// kind and task id first, then, on request, the data of a final response.
#pragma once

#include <string>

class ResponseParser {
public:
  // Kinds of statement that getType answers.
  enum Type {
    TYPE_UNRECOGNISED = 0,
    TYPE_WELCOME = 1,
    TYPE_UNWELCOME = 2,
    TYPE_ACCEPTED = 3,
    TYPE_SUCCESS = 5,
    TYPE_ERROR = 6,
    TYPE_CANCELLED = 7
  };

  ResponseParser() = default;

  // 1 when the statement is one the client knows, 0 otherwise. text must
  // stay alive while its data is read: the parser keeps only the pointer.
  int parse(const char* text);
  int getType() const { return status; }
  std::string getTaskId() const { return taskId; }
  const char* getResponseData() const { return data; }

  // An "unacceptable" answer carries no task clause and leaves the previous
  // task id in place; callers that file answers by task must ask this first.
  bool hasTaskClause() const { return taskClause; }

private:
  bool response(const char* p);
  const char* task(const char* p);
  bool type(const char* p);
  static bool unacceptable(const char* p);
  static bool welcome(const char* p);
  static bool unwelcome(const char* p);

  int status = TYPE_UNRECOGNISED;
  std::string taskId;
  const char* data = nullptr;
  bool taskClause = false;
};
