// Internal functions of the client API shared by every request family.
#pragma once

#include <cstddef>

#include "zuldService.h"
#include "zuldcapi.h"

class CharBuffer;
class ResponseParser;
class Socket;

constexpr std::size_t TASK_ID_SIZE = 512;

// Fills taskId (TASK_ID_SIZE bytes) with a fresh id; quiet requests get "*Log*".
char* getTaskId(char* taskId, bool nolog);
void setError(ZULDHandle h, int e, const char* msg);
void resetRetries(ZULDHandle h);
int sendCommand(ZULDHandle h, const char* cmd, std::size_t len);
int zuldReconnect(ZULDHandle h);
// One statement, up to and including its ";". With a timeLimit above 0 the
// whole statement must arrive within that many seconds, else the connection
// is closed and 0 returned with ETIMEDOUT in the last error.
std::size_t getResponse(ZULDHandle h, int timeLimit = 0);
int getAcceptedResponse(ZULDHandle h, const char* tid);
int getFinalResponse(ZULDHandle h, const char* tid);
int checkAsyncResponse(ZULDHandle h, int waitMs = 1000, int timeLimit = 0);

ResponseParser* handleParser(ZULDHandle h);
CharBuffer* handleResponseBuffer(ZULDHandle h);
Socket* handleSocket(ZULDHandle h);

// Longest response text getResponse accepts; a longer one is a read failure.
constexpr std::size_t MAX_RESPONSE_SIZE = 16 * 1024 * 1024;
