#pragma once

#include "StatementFramer.h"

#include <chrono>
#include <optional>
#include <string>

// A raw TCP client that speaks to the server byte by byte, with a bound on
// every wait, so that a test sees exactly what the server writes.
class TestClient {
public:
    TestClient(const std::string& host, int port);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    void send(const std::string& bytes);
    // The next statement the server wrote, trimmed; nullopt when the server
    // closed or the bound passed first.
    std::optional<std::string> statement(std::chrono::milliseconds bound = std::chrono::seconds(10));
    // True when the server closes the connection within the bound; what it
    // writes meanwhile is dropped.
    bool closedByServer(std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Nothing arrives within the bound (the connection stays open and silent).
    bool silentFor(std::chrono::milliseconds bound);
    // Number of reads that returned data so far.
    int reads() const { return reads_; }

private:
    enum class Got { Data, Closed, Timeout };
    Got receive(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    StatementFramer framer_;
    int reads_ = 0;
};
