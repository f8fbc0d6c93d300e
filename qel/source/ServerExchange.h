// The agent's side of the media-manager text protocol: one connection per
// command, the hello, requests with reconnects and retries, the accepted
// and final answers, event messages, task ids and the command's deadline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KOB;

// Negative results of the request functions.
enum ZuldResult {
    ZULD_OK = 0,
    ZULD_ERR_ERROR = -1,
    ZULD_ERR_TIMEOUT = -2,
    ZULD_ERR_SYSTEM = -3,
    ZULD_ERR_CONNECT = -4,
    ZULD_ERR_SOCKET = -5,
    ZULD_ERR_AUTH = -6,
    ZULD_ERR_RESPONSE = -7,
};

enum Severity {
    SEVERITY_EMERGENCY = 0,
    SEVERITY_ALERT,
    SEVERITY_CRITICAL,
    SEVERITY_ERROR,
    SEVERITY_WARNING,
    SEVERITY_NOTICE,
    SEVERITY_INFORMATION,
    SEVERITY_DEBUG,
    SEVERITY_DEVELOPER,
};

class ServerExchange {
public:
    static constexpr const char* CLIENT_VERSION = "1.3.2.10";
    // The deadline of an event message, in seconds from its start.
    static constexpr int MESSAGE_TIME_LIMIT = 300;

    explicit ServerExchange(KOB& kob) : kob(kob) {}

    // The socket handle (0 or more), or ZULD_ERR_SOCKET.
    int connectToServer();
    // Bytes sent or a negative result; log false keeps the text out of the
    // log (hellos).
    int sendZULDCommand(const std::string& text, bool log);
    int getZULDResponse();
    int waitForAccepted();
    // 0 when the final response is success.
    int processZULDCommand(const std::string& text);
    int zuldMessage(const std::string& id, int severity, const std::optional<std::string>& text,
                    const std::vector<std::string>& args);

    // The hello of this agent's settings; none when a setting holds a
    // character a quoted value may not carry.
    std::optional<std::string> buildHello() const;
    const std::string& makeTaskId();
    void setTimeLimit(int minutes);
    void retrySleep(int seconds);

    int responseType() const;
    const char* responseString(std::size_t n) const;

    // A request value may not carry a double quote, a backslash or ";".
    static bool isSafeValue(const std::string& value);
    // The task id format: UTC date and time, then the milliseconds.
    static std::string formatTaskId(std::int64_t millis);
    // The retry sleep in seconds: given (or the default when 0), cut to the
    // time left plus 1 when a deadline is set, at least 1.
    static int retryInterval(int given, int defaultSeconds, std::int64_t expiry, std::int64_t now);

private:
    int sendOnce(const std::string& text);

    KOB& kob;
};
