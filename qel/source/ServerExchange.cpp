/*
 * Carries requests to the media manager and reports failures as negative ZuldResult values. A
 * request passes from processZULDCommand through sendZULDCommand to sendOnce, which connects and
 * says hello when there is no socket; waitForAccepted then reads the accepted and the final answer
 * into the parser. Socket, state, deadline, task id and parser belong to the KOB, so responseType
 * and responseString speak of the last answer read and must be used before the next exchange. Lost
 * connections are retried while sending, unreadable answers in processZULDCommand.
 */
#include "ServerExchange.h"

#include "AgentLog.h"
#include "BufferedInputStream.h"
#include "CharBuffer.h"
#include "CreateSocket.h"
#include "DetailedException.h"
#include "KOB.h"
#include "WinsockErrors.h"

#include <cstdio>
#include <ctime>
#include <strings.h>

using AgentLog::logMessage;

namespace {

// Indexed by Severity, so the order must follow that enum.
const char* const severityWords[] = {"emergency", "alert",       "critical", "error",    "warning",
                                     "notice",    "information", "debug",    "developer"};

// An unset setting reads as empty text; the pointer is good only while the optional lives
// unchanged.
const char* textOf(const std::optional<std::string>& s)
{
    return s ? s->c_str() : "";
}

} // namespace

bool ServerExchange::isSafeValue(const std::string& value)
{
    // Any of these could close the quotes around the value or end the request early, and so change
    // what is asked.
    return value.find_first_of("\"\\;") == std::string::npos;
}

// 1234 milliseconds give "19700101000001234": the date, the time 00:00:01, then 234.
std::string ServerExchange::formatTaskId(std::int64_t millis)
{
    std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc = {};
    const std::tm* t = std::gmtime(&seconds);
    if (t != nullptr) {
        // Copied at once because gmtime returns shared storage; if it fails, the fields stay zero.
        utc = *t;
    }
    char id[64];
    std::snprintf(id, sizeof id, "%04d%02d%02d%02d%02d%02d%ld", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long>(millis % 1000));
    return id;
}

// An expiry of 0 means no deadline. With given 0, a default of 60, expiry 1000 and now 970, the 60
// exceeds the 30 seconds left and becomes 31, so the sleeper wakes just after the deadline. With
// now 1010 the cut gives -9, which is raised to 1.
int ServerExchange::retryInterval(int given, int defaultSeconds, std::int64_t expiry, std::int64_t now)
{
    std::int64_t interval = given != 0 ? given : defaultSeconds;
    if (expiry != 0 && interval > expiry - now) {
        interval = expiry - now + 1;
    }
    return interval < 1 ? 1 : static_cast<int>(interval);
}

// Each call replaces the KOB's task id, and the returned reference follows it. A caller that wants
// one id for several attempts must keep the text built with it.
const std::string& ServerExchange::makeTaskId()
{
    kob.taskId = formatTaskId(kob.platform().clock.nowMillis());
    return kob.taskId;
}

// Zero minutes removes the deadline. An open socket is told as well because it is given the expiry
// separately; a later one gets it in connectToServer.
void ServerExchange::setTimeLimit(int minutes)
{
    kob.expiry = minutes != 0 ? kob.platform().clock.nowSeconds() + static_cast<std::int64_t>(minutes) * 60 : 0;
    if (kob.getSocket() != nullptr) {
        kob.getSocket()->setExpiry(kob.expiry);
    }
}

// Zero seconds selects the configured retry sleep; either way the deadline may shorten it.
void ServerExchange::retrySleep(int seconds)
{
    Platform& p = kob.platform();
    p.sleeper.sleepSeconds(retryInterval(seconds, kob.options().retrySleepTime, kob.expiry, p.clock.nowSeconds()));
}

int ServerExchange::responseType() const
{
    return kob.parser().getType();
}

const char* ServerExchange::responseString(std::size_t n) const
{
    return kob.parser().getString(n);
}

std::optional<std::string> ServerExchange::buildHello() const
{
    const KobOptions& o = kob.options();
    const std::string values[] = {textOf(o.client), textOf(o.instance), o.language, o.version, textOf(o.password)};
    // The check covers all five settings before any text is built, so one bad setting means no
    // hello at all. CLIENT_VERSION is a constant and needs no check.
    for (const std::string& v : values) {
        if (!isSafeValue(v)) {
            return std::nullopt;
        }
    }
    CharBuffer hello;
    hello.append("hello client[\"");
    hello.append(values[0].c_str());
    hello.append("\"] instance[\"");
    hello.append(values[1].c_str());
    hello.append("\"] language[\"");
    hello.append(values[2].c_str());
    hello.append("\"] version[\"");
    hello.append(values[3].c_str());
    hello.append("\"] password[\"");
    hello.append(values[4].c_str());
    hello.append("\"] clientversion[\"");
    hello.append(CLIENT_VERSION);
    hello.append("\"];");
    return std::string(hello.get(), hello.getSize());
}

// Makes up to numRetries attempts and sleeps after each failed one. An exception costs only its
// own attempt; with numRetries 0 nothing is tried and the result is ZULD_ERR_SOCKET.
int ServerExchange::connectToServer()
{
    const KobOptions& o = kob.options();
    logMessage("Creating socket");
    std::unique_ptr<kob::Socket> socket;
    for (int attempt = 1; attempt <= o.numRetries; ++attempt) {
        try {
            socket = createSocket(kob.platform().network, textOf(o.host), o.port);
            if (socket) {
                logMessage("Socket succesfully connected to %s on port %d", textOf(o.host), o.port);
                break;
            }
            logMessage("Socket not connected");
        } catch (const SocketAddressLookupException& e) {
            logMessage("SocketAddressLookupException:%s", e.getMessage());
        } catch (const SocketException& e) {
            logMessage("Error connecting to host:%s", e.getMessage());
        } catch (const std::exception&) {
            logMessage("SystemException while waiting for connection");
        }
        logMessage("sleeping %d seconds because mm is unreachable (%d/%d)", o.retrySleepTime, attempt, o.numRetries);
        retrySleep(0);
    }
    if (!socket) {
        return ZULD_ERR_SOCKET;
    }
    // The deadline may have been set before this socket existed.
    socket->setExpiry(kob.expiry);
    // Read before the move below, which leaves the local pointer empty.
    int handle = socket->getHandle();
    kob.setSocket(std::move(socket));
    logMessage("Socket handle:%d", handle);
    // Callers take a negative result as failure, so a negative handle of a connected socket is
    // reported as 0.
    return handle < 0 ? 0 : handle;
}

// Connects and says hello when there is no connection, then sends; raises
// the socket's exceptions.
int ServerExchange::sendOnce(const std::string& text)
{
    if (kob.getSocket() == nullptr) {
        if (connectToServer() < 0) {
            return ZULD_ERR_CONNECT;
        }
        // In state NEW the request goes out without a hello; in any other state a new connection
        // must be welcomed first.
        if (kob.getState() != KOB::NEW) {
            std::optional<std::string> hello = buildHello();
            if (!hello) {
                logMessage("sendZULDCommand():hello not sent: a setting holds a double quote, backslash or \";\".");
                kob.dropSocket();
                return ZULD_ERR_CONNECT;
            }
            logMessage("Sending hello.");
            // This calls back into sendOnce, which finds the socket already in place and goes
            // straight to the send. The text is not logged because it holds the password.
            if (sendZULDCommand(*hello, false) < 0) {
                logMessage("sendZULDCommand():connection error.");
                kob.dropSocket();
                return ZULD_ERR_CONNECT;
            }
            int read = getZULDResponse();
            if (read == ZULD_OK && responseType() == ZULDParser::WELCOME) {
                // Welcomed: go on with the request.
            } else if (read == ZULD_OK || read == ZULD_ERR_RESPONSE) {
                // An answer that is not a welcome, or cannot be parsed, counts as a refusal. The
                // socket is dropped so that no later request goes out on a connection that was
                // never welcomed.
                logMessage("sendZULDCommand():authentication error.");
                kob.dropSocket();
                return ZULD_ERR_AUTH;
            } else {
                // No answer at all is a failed exchange, not a refusal.
                logMessage("sendZULDCommand():no answer to the hello.");
                kob.dropSocket();
                return read;
            }
        }
    }
    // Exceptions from here pass to sendZULDCommand, which decides whether to reconnect.
    return kob.getSocket()->send(text.data(), text.size());
}

// Repeats sendOnce after a lost connection and turns exceptions into result codes. It only sends;
// the caller must read the answer.
int ServerExchange::sendZULDCommand(const std::string& text, bool log)
{
    if (text.empty()) {
        logMessage("Error sending command: no command text");
        return ZULD_ERR_ERROR;
    }
    const KobOptions& o = kob.options();
    int retries = 0;
    for (;;) {
        if (log) {
            logMessage("sendZULDCommand(%s)", text.c_str());
        }
        try {
            return sendOnce(text);
        } catch (const SocketException& e) {
            logMessage("sendZULDCommand():exception:%s", e.getMessage());
            ++retries;
            // The first send counts too: with numRetries 3 there are at most three sends and two
            // sleeps between them.
            if (!WinsockErrors::isReconnectable(e.getErrorNumber()) || retries >= o.numRetries) {
                return ZULD_ERR_SOCKET;
            }
            // With the socket gone, the next sendOnce connects anew, and the state set below makes
            // it say hello before the request.
            kob.dropSocket();
            kob.setState(KOB::INITIALIZED);
            logMessage("sleeping %d seconds because mm is unreachable (%d/%d)", o.retrySleepTime, retries,
                       o.numRetries);
            retrySleep(0);
        } catch (const TimeoutException& e) {
            logMessage("sendZULDCommand():exception:%s", e.getMessage());
            // The deadline belongs to the whole command, so a timeout is not retried; the
            // connection is given up instead.
            kob.dropSocket();
            kob.setState(KOB::INITIALIZED);
            logMessage("abort command because command timed out.");
            return ZULD_ERR_TIMEOUT;
        } catch (const std::exception&) {
            logMessage("sendZULDCommand():exception:");
            return ZULD_ERR_SYSTEM;
        }
    }
}

// Reads one answer into the parser and returns a code instead of raising. A result of ZULD_OK says
// only that the answer could be parsed; whether it means success is told by responseType.
int ServerExchange::getZULDResponse()
{
    logMessage("Waiting for ZULD response");
    ZULDParser& parser = kob.parser();
    // Cleared before anything can fail, so an error does not leave the previous answer behind.
    // Strings taken from responseString earlier must have been copied by now.
    parser.clear();
    if (kob.getSocket() == nullptr) {
        logMessage("getZULDResponse():Socket exception:no connection");
        return ZULD_ERR_SOCKET;
    }
    try {
        BufferedInputStream* in = kob.getSocket()->getBufferedInputStream();
        parser.setInputStream(in);
        if (!parser.parse()) {
            logMessage("getZULDResponse:Syntax error");
            return ZULD_ERR_RESPONSE;
        }
        std::string text = in->getBuffer();
        if (strncasecmp(text.c_str(), "welcome", 7) == 0) {
            logMessage("Got welcome.");
        } else {
            // Line breaks become blanks to keep the answer on one line of the log.
            for (char& c : text) {
                if (c == '\r' || c == '\n') {
                    c = ' ';
                }
            }
            logMessage("Got response: %s", text.c_str());
        }
        return ZULD_OK;
    } catch (const SocketException& e) {
        logMessage("getZULDResponse():Socket exception:%s", e.getMessage());
        return ZULD_ERR_SOCKET;
    } catch (const TimeoutException& e) {
        logMessage("getZULDCommand():Timeout exception:%s", e.getMessage());
        return ZULD_ERR_TIMEOUT;
    } catch (const std::exception&) {
        logMessage("getZULDResponse():SystemException");
        return ZULD_ERR_SYSTEM;
    }
}

// Reads two answers when the first is an acceptance. Any other readable first answer is left in
// the parser with ZULD_OK returned, so callers that care must still check responseType.
int ServerExchange::waitForAccepted()
{
    logMessage("Waiting for ZULD accepted response");
    int rc = getZULDResponse();
    if (rc == ZULD_OK && responseType() == ZULDParser::ACCEPTED) {
        return getZULDResponse();
    }
    logMessage("Error waiting for accepted response");
    return rc;
}

// Sends a request and reads its outcome, sending the same text again when the answer fails to
// arrive or to parse. With numRetries 3 that is up to three sends, with a sleep after the first
// two.
int ServerExchange::processZULDCommand(const std::string& text)
{
    const KobOptions& o = kob.options();
    logMessage("processZULDCommand:send command %s", text.c_str());
    for (int attempt = 0;;) {
        int rc = sendZULDCommand(text, true);
        // Not retried here, since sendZULDCommand has already made its own reconnects.
        if (rc < 0) {
            return rc;
        }
        rc = waitForAccepted();
        if (rc == ZULD_OK) {
            // A readable answer is final even when it is not success; whether to ask again is left
            // to the caller.
            return responseType() == ZULDParser::SUCCESS ? ZULD_OK : ZULD_ERR_RESPONSE;
        }
        switch (rc) {
        case ZULD_ERR_TIMEOUT:
            logMessage("processZULDCommand:timeout");
            return rc;
        case ZULD_ERR_RESPONSE:
            logMessage("processZULDCommand:Syntax error (ZULD_ERR_RESPONSE)");
            break;
        case ZULD_ERR_SOCKET:
            logMessage("processZULDCommand:Socket error (ZULD_ERR_SOCKET)");
            break;
        case ZULD_ERR_SYSTEM:
            logMessage("processZULDCommand:System error (ZULD_ERR_SYSTEM)");
            break;
        case ZULD_ERR_ERROR:
            logMessage("processZULDCommand:No command error (ZULD_ERR_ERROR)");
            break;
        case ZULD_ERR_CONNECT:
            logMessage("processZULDCommand:Connect error (ZULD_ERR_CONNECT)");
            break;
        default:
            logMessage("processZULDCommand:Authentication error (ZULD_ERR_AUTH)");
            break;
        }
        if (++attempt >= o.numRetries) {
            return rc;
        }
        logMessage("processZULDCommand:sleeping %d seconds and retry (%d/%d).", o.retrySleepTime, attempt,
                   o.numRetries);
        retrySleep(0);
    }
}

int ServerExchange::zuldMessage(const std::string& id, int severity, const std::optional<std::string>& text,
                                const std::vector<std::string>& args)
{
    const KobOptions& o = kob.options();
    // The severity indexes severityWords below, so it must be within the table.
    if (severity < SEVERITY_EMERGENCY || severity > SEVERITY_DEVELOPER) {
        logMessage("zuldMessage():severity %d out of range.", severity);
        return ZULD_ERR_ERROR;
    }
    // All values are checked before the deadline or the task id is touched, so a rejected message
    // changes neither.
    bool safe = isSafeValue(id) && isSafeValue(textOf(o.client)) && isSafeValue(textOf(o.instance)) &&
                (!text || isSafeValue(*text));
    for (const std::string& a : args) {
        safe = safe && isSafeValue(a);
    }
    if (!safe) {
        logMessage("zuldMessage():message %s not sent: a value holds a double quote, backslash or \";\".", id.c_str());
        return ZULD_ERR_ERROR;
    }
    CharBuffer m;
    m.append("message task[\"");
    m.append(makeTaskId().c_str());
    m.append("\"] who[\"MM\"] severity[\"");
    m.append(severityWords[severity]);
    m.append("\"] message[id[\"ORV\" \"Zuld\" \"");
    m.append(id.c_str());
    m.append("\"] arguments[\"App\" \"");
    m.append(textOf(o.client));
    m.append("\" \"AI\" \"");
    m.append(textOf(o.instance));
    m.append("\"");
    for (std::size_t i = 0; i < args.size(); ++i) {
        m.append(" \"arg");
        // Argument names start at arg2: args of "V1" and "busy" become "arg2" "V1" "arg3" "busy".
        m.append(std::to_string(i + 2).c_str());
        m.append("\" \"");
        m.append(args[i].c_str());
        m.append("\"");
    }
    m.append("]");
    if (text) {
        m.append(" loctext[\"EN\" \"");
        m.append(text->c_str());
        m.append("\"]");
    }
    m.append("];");
    std::string request(m.get(), m.getSize());

    // The message gets a deadline of its own, so it can still be sent when the command's time has
    // run out. Each return from here on must go through restore to put the old one back.
    std::int64_t savedExpiry = kob.expiry;
    kob.expiry = kob.platform().clock.nowSeconds() + MESSAGE_TIME_LIMIT;
    if (kob.getSocket() != nullptr) {
        kob.getSocket()->setExpiry(kob.expiry);
    }
    auto restore = [&](int rc) {
        kob.expiry = savedExpiry;
        // The socket is fetched again because sending may have dropped it or put another in its
        // place.
        if (kob.getSocket() != nullptr) {
            kob.getSocket()->setExpiry(kob.expiry);
        }
        return rc;
    };
    int rc = sendZULDCommand(request, true);
    if (rc < 0) {
        logMessage("zuldMessage():error sending message.");
        return restore(rc);
    }
    rc = waitForAccepted();
    // Only a failure to read an answer counts as an error; the type of the answer is not examined.
    if (rc < 0) {
        logMessage("zuldMessage():error waiting for response.");
        return restore(rc);
    }
    return restore(ZULD_OK);
}
