/* Media-manager client API: handles, connecting and the command exchange.
 * Callable from C and C++. Every function returns an int status (see
 * zuldStatus.h) unless its comment says otherwise. */
#ifndef ZULDCAPI_H
#define ZULDCAPI_H

#include "zuldCatalogue.h"
#include "zuldMount.h"
#include "zuldPRSD5.h"
#include "zuldRecords.h"
#include "zuldStatus.h"
#include "zuldStatusRequests.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zuldHandle {
    char zuldHost[256];
    int zuldPort;
    char client[256];
    char instance[256];
    char password[256];
    int numRetries;
    int retrySleep;
    int triesLeft;
    char lastErrorString[1025];
    int lastError;
    char clientversion[33];
    void* reserved1; /* response CharBuffer */
    void* reserved2; /* ResponseParser */
    void* reserved3; /* Socket */
    /* Seconds the hello's answer and a request's first answer may take; 0 or
       less waits without limit. 60 on creation. Final answers are always
       waited for without limit: blocking mounts may take long. */
    int answerTimeout;
} zuldHandle;

typedef zuldHandle* ZULDHandle;

ZULDHandle zuldCreateHandle(void);
int zuldDeleteHandle(ZULDHandle* ph);
int zuldConnect(ZULDHandle h, const char* host, int port, const char* app, const char* ai, const char* password);
int zuldDisconnect(ZULDHandle h);
int zuldGetLastError(ZULDHandle h);
const char* zuldGetLastErrorString(ZULDHandle h);
void zuldStartTrace(const char* fileName);
void zuldStopTrace(void);

#ifdef __cplusplus
}
#endif

#endif
