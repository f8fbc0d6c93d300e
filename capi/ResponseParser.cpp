#include "ResponseParser.h"

#include <cstring>

#include "ResponseText.h"

using responsetext::isBlank;
using responsetext::isWordAt;
using responsetext::skipBlanks;

namespace {

// "welcome" and "unwelcome" must be followed by white space, not merely by
// a non-word character: "welcome;" is no greeting.
bool wordThenBlank(const char* p, const char* word) {
  const std::size_t len = std::strlen(word);
  return std::strncmp(p, word, len) == 0 && isBlank(p[len]);
}

}  // namespace

int ResponseParser::parse(const char* text) {
  status = TYPE_UNRECOGNISED;
  data = text;
  taskClause = false;
  if (text == nullptr) return 0;
  const char* p = skipBlanks(text);
  if (wordThenBlank(p, "response")) return response(p + std::strlen("response")) ? 1 : 0;
  if (welcome(p)) {
    status = TYPE_WELCOME;
    return 1;
  }
  if (unwelcome(p)) {
    status = TYPE_UNWELCOME;
    return 1;
  }
  return 0;
}

bool ResponseParser::response(const char* p) {
  const char* after = task(p);
  if (after != nullptr) return type(after);
  return unacceptable(p);
}

const char* ResponseParser::task(const char* p) {
  p = skipBlanks(p);
  if (std::strncmp(p, "task", 4) != 0) return nullptr;
  p = skipBlanks(p + 4);
  if (*p != '[') return nullptr;
  p = skipBlanks(p + 1);
  const char quote = *p;
  if (quote != '"' && quote != '\'') return nullptr;
  const char* idStart = p + 1;
  const char* idEnd = std::strchr(idStart, quote);
  if (idEnd == nullptr) return nullptr;
  p = skipBlanks(idEnd + 1);
  if (*p != ']') return nullptr;
  taskId.assign(idStart, idEnd);
  taskClause = true;
  return p + 1;
}

bool ResponseParser::type(const char* p) {
  static const struct {
    const char* word;
    int status;
  } results[] = {
      {"error", TYPE_ERROR},
      {"success", TYPE_SUCCESS},
      {"cancelled", TYPE_CANCELLED},
      {"accepted", TYPE_ACCEPTED},
  };
  p = skipBlanks(p);
  for (const auto& result : results) {
    if (isWordAt(p, result.word)) {
      status = result.status;
      return true;
    }
  }
  return false;
}

bool ResponseParser::unacceptable(const char* p) {
  return isWordAt(skipBlanks(p), "unacceptable");
}

bool ResponseParser::welcome(const char* p) { return wordThenBlank(p, "welcome"); }

bool ResponseParser::unwelcome(const char* p) { return wordThenBlank(p, "unwelcome"); }
