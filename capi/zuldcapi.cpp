// Handles, connecting, the hello and the command exchange of the client API.
#include "zuldcapi.h"

#include <netdb.h>
#include <poll.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "BufferedInputStream.h"
#include "CharBuffer.h"
#include "Deadline.h"
#include "ErrorCodes.h"
#include "ResponseParser.h"
#include "Socket.h"
#include "TaskIdKeeper.h"
#include "Trace.h"
#include "zuldInternal.h"

namespace {

constexpr int kDefaultRetries = 12;
constexpr int kDefaultRetrySleep = 20;
constexpr std::size_t kFieldChars = 255;
constexpr std::size_t kErrorChars = 1023;
constexpr int kDefaultAnswerTimeout = 60;

void copyField(char* field, const char* value)
{
    std::snprintf(field, kFieldChars + 1, "%s", value != nullptr ? value : "");
}

const char* connectErrorText(int e)
{
    // Resolver failures reach us as errno 2, for which the resolver's own text
    // says more than the system's.
    return e == ENOENT ? hstrerror(HOST_NOT_FOUND) : std::strerror(e);
}

bool isHello(const char* cmd)
{
    return std::strncmp(cmd, "hello ", 6) == 0;
}

// The traced copy of a hello never carries the password.
std::string traceableText(ZULDHandle h, const char* cmd, std::size_t len)
{
    std::string text(cmd, len);
    if (!isHello(cmd))
        return text;
    const std::string clause = std::string("password[\"") + h->password + "\"]";
    const std::size_t at = text.find(clause);
    if (at == std::string::npos)
        return "hello (password hidden)";
    return text.replace(at, clause.size(), "password[\"\"]");
}

void fileForeignResponse(ZULDHandle h)
{
    ResponseParser* parser = handleParser(h);
    TaskIdKeeper().setTaskIdStatus(parser->getTaskId(), parser->getType(), parser->getResponseData());
}

void traceWait(const char* who, ResponseParser* parser, const char* tid)
{
    Trace::getInstance()->write("[C-API:%s] response \"%s\" received while waiting for \"%s\"", who,
                                parser->getTaskId().c_str(), tid);
}

// A statement without a task clause cannot belong to another task we know
// of; the server refused the request in hand without naming it.
bool belongsToOtherTask(ResponseParser* parser, const char* tid)
{
    return parser->hasTaskClause() && parser->getTaskId() != tid;
}

ApiSleepHook sleepHook = nullptr;

using Clock = std::chrono::steady_clock;

// True once fd has something to read (data, the peer's close or an error),
// false when ms passed first. Without a descriptor a read answers at once,
// so there is nothing to wait for.
bool waitReadable(int fd, int ms)
{
    if (fd < 0)
        return true;
    pollfd ready{fd, POLLIN, 0};
    int n;
    do {
        n = poll(&ready, 1, ms);
    } while (n < 0 && errno == EINTR);
    return n != 0;
}

// A read that yields nothing: errno 0 means the server closed, which the
// system's text for 0 ("Success") would hide.
void readFailed(ZULDHandle h, int e)
{
    const char* cause = e == 0 ? "connection closed by the server" : std::strerror(e);
    Trace::getInstance()->write("[C-API] error %d while waiting for data: %s", e, cause);
    setError(h, e == 0 ? ENOTCONN : e, cause);
}

} // namespace

ResponseParser* handleParser(ZULDHandle h)
{
    return static_cast<ResponseParser*>(h->reserved2);
}
CharBuffer* handleResponseBuffer(ZULDHandle h)
{
    return static_cast<CharBuffer*>(h->reserved1);
}
Socket* handleSocket(ZULDHandle h)
{
    return static_cast<Socket*>(h->reserved3);
}

void apiSleep(unsigned seconds)
{
    if (sleepHook != nullptr) {
        sleepHook(seconds);
        return;
    }
    timespec left{static_cast<time_t>(seconds), 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void setApiSleepHook(ApiSleepHook hook)
{
    sleepHook = hook;
}

char* getTaskId(char* taskId, bool nolog)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    std::snprintf(taskId, TASK_ID_SIZE, "%s%04d%02d%02d%02d%02d%02d%ld", nolog ? "*Log*" : "", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long>(now.tv_usec));
    return taskId;
}

void setError(ZULDHandle h, int e, const char* msg)
{
    std::memset(h->lastErrorString, 0, sizeof h->lastErrorString);
    if (msg != nullptr)
        std::strncpy(h->lastErrorString, msg, kErrorChars);
    h->lastError = e;
}

void resetRetries(ZULDHandle h)
{
    h->triesLeft = h->numRetries;
}

extern "C" ZULDHandle zuldCreateHandle(void)
{
    ZULDHandle h = new (std::nothrow) zuldHandle{};
    if (h == nullptr)
        return nullptr;
    h->numRetries = kDefaultRetries;
    h->retrySleep = kDefaultRetrySleep;
    h->triesLeft = kDefaultRetries;
    h->answerTimeout = kDefaultAnswerTimeout;
    h->reserved1 = new (std::nothrow) CharBuffer();
    h->reserved2 = new (std::nothrow) ResponseParser();
    h->reserved3 = Socket::createSocket();
    if (h->reserved1 == nullptr || h->reserved2 == nullptr || h->reserved3 == nullptr) {
        zuldDeleteHandle(&h);
        return nullptr;
    }
    return h;
}

extern "C" int zuldDeleteHandle(ZULDHandle* ph)
{
    if (ph == nullptr || *ph == nullptr)
        return ZULD_INVALID_HANDLE;
    ZULDHandle h = *ph;
    delete handleResponseBuffer(h);
    delete handleParser(h);
    delete handleSocket(h);
    delete h;
    *ph = nullptr;
    return ZULD_OK;
}

extern "C" int zuldConnect(ZULDHandle h, const char* host, int port, const char* app, const char* ai,
                           const char* password)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    if (host == nullptr || app == nullptr || ai == nullptr)
        return ZULD_INVALID_PARAMETER;
    copyField(h->zuldHost, host);
    h->zuldPort = port;
    copyField(h->client, app);
    copyField(h->instance, ai);
    copyField(h->password, password);

    errno = 0;
    if (handleSocket(h)->connect(h->zuldHost, h->zuldPort) < 0 && errno != EISCONN) {
        const int e = errno;
        setError(h, e, connectErrorText(e));
        return ZULD_COMMUNICATION_FAILURE;
    }

    CharBuffer hello;
    hello.append("hello client[\"");
    hello.append(h->client);
    hello.append("\"] instance[\"");
    hello.append(h->instance);
    hello.append("\"] password[\"");
    hello.append(h->password);
    hello.append("\"] language[\"mmp\"] ");
    if (h->clientversion[0] != '\0') {
        hello.append("clientversion [\"");
        hello.append(h->clientversion);
        hello.append("\"]");
    }
    hello.append(";\n");
    const int sent = sendCommand(h, hello.get(), hello.getSize());
    if (sent != ZULD_OK) {
        zuldDisconnect(h);
        return sent;
    }
    if (getResponse(h, h->answerTimeout) == 0)
        return ZULD_COMMUNICATION_FAILURE;
    return handleParser(h)->getType() == responsetype::TYPE_WELCOME ? ZULD_OK : ZULD_NOT_WELCOME;
}

extern "C" int zuldDisconnect(ZULDHandle h)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    handleSocket(h)->close();
    return ZULD_OK;
}

int zuldReconnect(ZULDHandle h)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    const int triesLeft = h->triesLeft;
    Socket* old = handleSocket(h);
    old->close();
    delete old;
    h->reserved3 = Socket::createSocket();
    h->triesLeft = 1;
    // zuldConnect stores its arguments into these very fields.
    const std::string host = h->zuldHost;
    const std::string client = h->client;
    const std::string instance = h->instance;
    const std::string password = h->password;
    const int result = zuldConnect(h, host.c_str(), h->zuldPort, client.c_str(), instance.c_str(), password.c_str());
    h->triesLeft = triesLeft;
    return result;
}

int sendCommand(ZULDHandle h, const char* cmd, std::size_t len)
{
    Trace::getInstance()->write("[C-API] sending (%s): %s", h->client, traceableText(h, cmd, len).c_str());
    for (;;) {
        errno = 0;
        const int sent = handleSocket(h)->send(cmd, len);
        if (sent > 0 && static_cast<std::size_t>(sent) == len) {
            setError(h, 0, std::strerror(0));
            return ZULD_OK;
        }
        // A socket without a descriptor sends nothing and says nothing.
        const int e = errno != 0 ? errno : ENOTCONN;
        Trace::getInstance()->write("[C-API]: error %d - %s during send. %d tries left on connection: %s:%d", e,
                                    std::strerror(e), h->triesLeft, h->zuldHost, h->zuldPort);
        setError(h, e, std::strerror(e));
        if (--h->triesLeft < 1)
            return ZULD_COMMUNICATION_FAILURE;
        apiSleep(static_cast<unsigned>(h->retrySleep > 0 ? h->retrySleep : 0));
        zuldReconnect(h);
    }
}

std::size_t getResponse(ZULDHandle h, int timeLimit)
{
    Socket* socket = handleSocket(h);
    BufferedInputStream* in = socket->getBufferedInputStream();
    CharBuffer* response = handleResponseBuffer(h);
    response->reset();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeLimit > 0 ? timeLimit : 0);
    for (;;) {
        if (timeLimit > 0 && in->available() == 0 && !waitReadable(socket->getHandle(), msLeft(deadline))) {
            // A late answer would be read as the answer to the next request,
            // so the connection is no use any more; the next send reconnects.
            char text[80];
            std::snprintf(text, sizeof text, "no answer from the server within %d seconds", timeLimit);
            Trace::getInstance()->write("[C-API] %s, connection closed", text);
            setError(h, ETIMEDOUT, text);
            zuldDisconnect(h);
            return 0;
        }
        errno = 0;
        const int c = in->read();
        if (c < 0) {
            readFailed(h, errno);
            return 0;
        }
        if (response->getSize() >= MAX_RESPONSE_SIZE) {
            // The rest of this statement would be read as the next answer, so the
            // connection is no use any more; the next send reconnects.
            Trace::getInstance()->write("[C-API] response longer than %zu bytes, connection closed", MAX_RESPONSE_SIZE);
            zuldDisconnect(h);
            return 0;
        }
        response->append(c);
        if (c == ';')
            break;
    }
    const char* text = response->get();
    Trace::getInstance()->write("[C-API] received (%s): %s", h->client, text);
    handleParser(h)->parse(text);
    return response->getSize();
}

int getAcceptedResponse(ZULDHandle h, const char* tid)
{
    ResponseParser* parser = handleParser(h);
    for (;;) {
        if (getResponse(h, h->answerTimeout) == 0)
            return ZULD_COMMUNICATION_FAILURE;
        traceWait("getAcceptedResponse", parser, tid);
        if (!belongsToOtherTask(parser, tid))
            break;
        fileForeignResponse(h);
    }
    return parser->getType() == responsetype::TYPE_ACCEPTED ? ZULD_OK : ZULD_NOT_ACCEPTED;
}

int getFinalResponse(ZULDHandle h, const char* tid)
{
    if (getAcceptedResponse(h, tid) != ZULD_OK)
        return ZULD_COMMUNICATION_FAILURE;
    ResponseParser* parser = handleParser(h);
    for (;;) {
        if (getResponse(h) == 0)
            return ZULD_COMMUNICATION_FAILURE;
        traceWait("getFinalResponse", parser, tid);
        if (!belongsToOtherTask(parser, tid))
            break;
        fileForeignResponse(h);
    }
    switch (parser->getType()) {
    case responsetype::TYPE_CANCELLED:
        return ZULD_CANCELLED;
    case responsetype::TYPE_SUCCESS:
        return ZULD_OK;
    default:
        setError(h, ZULD_LAST_ERROR_SERVER, parser->getResponseData());
        return translateErrorCode(parser->getResponseData());
    }
}

int checkAsyncResponse(ZULDHandle h, int waitMs, int timeLimit)
{
    Socket* socket = handleSocket(h);
    BufferedInputStream* in = socket->getBufferedInputStream();
    if (!in->hasMore()) {
        if (!waitReadable(socket->getHandle(), waitMs))
            return 0;
        // What is left of the fill are separators between statements (the
        // line feed after a ";" often comes in a segment of its own); taking
        // them for an answer would block the reader until the server's next
        // statement. The socket is readable, so this one receive returns.
        in->reset();
        errno = 0;
        if (in->read() < 0) {
            readFailed(h, errno);
            return ZULD_COMMUNICATION_FAILURE;
        }
        in->unread();
        if (!in->hasMore())
            return 0;
    }
    Trace::getInstance()->write("[C-API] async data waiting to get read");
    if (getResponse(h, timeLimit) == 0)
        return ZULD_COMMUNICATION_FAILURE;
    ResponseParser* parser = handleParser(h);
    if (parser->hasTaskClause()) {
        fileForeignResponse(h);
    } else {
        Trace::getInstance()->write("[C-API] answer without task read while polling: %s", parser->getResponseData());
    }
    return ZULD_OK;
}

int zuldAnswerDescriptor(ZULDHandle h)
{
    return h == nullptr ? -1 : handleSocket(h)->getHandle();
}

bool zuldAnswerBuffered(ZULDHandle h)
{
    return h != nullptr && handleSocket(h)->getBufferedInputStream()->hasMore();
}

int zuldReadWaitingAnswer(ZULDHandle h)
{
    if (h == nullptr)
        return ZULD_INVALID_HANDLE;
    // Without a connection nothing can be waiting; the poll would take the
    // missing descriptor for a readable one.
    if (handleSocket(h)->getHandle() < 0 && !zuldAnswerBuffered(h))
        return 0;
    // The rest of a statement that has begun is waited for within the
    // answer time limit, not without end.
    const int result = checkAsyncResponse(h, 0, h->answerTimeout);
    if (result == ZULD_COMMUNICATION_FAILURE)
        zuldDisconnect(h);
    return result;
}

extern "C" int zuldGetLastError(ZULDHandle h)
{
    return h == nullptr ? 0 : h->lastError;
}

extern "C" const char* zuldGetLastErrorString(ZULDHandle h)
{
    return h == nullptr ? "ZULD_INVALID_HANDLE" : h->lastErrorString;
}

extern "C" void zuldStartTrace(const char* fileName)
{
    if (fileName == nullptr)
        return;
    Trace::getInstance()->start(fileName);
}

extern "C" void zuldStopTrace(void)
{
    Trace::getInstance()->stop();
}
