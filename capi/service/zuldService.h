// What programs built on the client API share with it beyond the public
// functions: the process-wide trace, the memory of tasks nobody waits for,
// the kinds of statement the server answers with, and the seam through which
// the API's long waits sleep. Nothing else of the API's inside is reachable
// from here.
#pragma once

#include "TaskIdKeeper.h"
#include "Trace.h"
#include "zuldcapi.h"

namespace responsetype {

// The statement kinds, as the parser reports them and as the task-status
// functions answer a task's last statement.
enum Type {
    TYPE_UNRECOGNISED = 0,
    TYPE_WELCOME = 1,
    TYPE_UNWELCOME = 2,
    TYPE_ACCEPTED = 3,
    TYPE_SUCCESS = 5,
    TYPE_ERROR = 6,
    TYPE_CANCELLED = 7
};

} // namespace responsetype

// Every long internal wait of the API (reconnect pauses, recovery waits,
// cancel polls) sleeps through here, so tests can shorten them; production
// sleeps the full time.
void apiSleep(unsigned seconds);
using ApiSleepHook = void (*)(unsigned seconds);
void setApiSleepHook(ApiSleepHook hook);

// For a program that waits for the server's answers to tasks nobody waits
// for among descriptors of its own, instead of the API's one-second poll:
// the descriptor of h's connection (-1 when it has none), whether a statement
// of such an answer has already been read into h's buffer, reading and
// filing one waiting answer without waiting for it (1 when one was filed,
// 0 when none was waiting, else a failure status; a failed connection is
// closed, since its end would stay readable, and the next request
// reconnects), and a task's status as the task-id keeper holds it, without
// reading (errorCode receives the API status of a failed task).
int zuldAnswerDescriptor(ZULDHandle h);
bool zuldAnswerBuffered(ZULDHandle h);
int zuldReadWaitingAnswer(ZULDHandle h);
int zuldGetFiledTaskStatus(ZULDHandle h, const char* taskId, int* errorCode, int* operation);
