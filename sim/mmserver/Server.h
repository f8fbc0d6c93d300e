#pragma once

#include "Connection.h"
#include "Credentials.h"
#include "RequestHandler.h"
#include "StatementLog.h"

#include <memory>
#include <string>
#include <vector>

struct ServerConfig {
    std::string listen = "127.0.0.1:6740"; // ADDR:PORT; [ADDR]:PORT for IPv6; port 0 = any free one
    std::string portFile;                  // gets the bound port and a line feed once listening
    std::string logPath;                   // statement log
    std::string rawDir;                    // raw bytes per connection
    bool refuse = false;                   // close every connection at once
    bool unwelcome = false;                // answer every greeting with unwelcome
    bool splitWrites = false;              // write answers in chunks of 1 to 3 bytes
    unsigned closeAfter = 0;               // close a connection on its N-th statement, unanswered
    unsigned stallAfter = 0;               // stop reading and answering on the N-th statement
};

// The poll loop: accepts connections, frames and logs statements, asks the
// handlers, writes the answers when they are due and applies the faults.
// Single-threaded; SIGTERM and SIGINT end it cleanly.
class Server {
public:
    Server(ServerConfig config, Credentials credentials);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Asked in the order added; the handler must outlive the server.
    void addHandler(RequestHandler& handler) { handlers_.push_back(&handler); }

    // Listens and serves until a signal; returns the exit status. Throws
    // std::system_error when it cannot listen or write the port file.
    int run();

private:
    using Clock = Connection::Clock;

    void listen();
    void writePortFile(int port) const;
    void acceptAll(Clock::time_point now);
    void readFrom(Connection& c);
    void process(Connection& c, const std::string& framed);
    std::vector<Answer> resolveGreeting(const std::vector<Answer>& answers, const Statement& hello) const;
    // Puts each step into the queue of the connection it is addressed to.
    void deliver(const Connection& origin, const std::vector<Answer>& answers);
    void service(Connection& c, Clock::time_point now);
    int pollTimeout(Clock::time_point now) const;
    void closeConnection(Connection& c, const char* why);

    ServerConfig config_;
    Credentials credentials_;
    StatementLog log_;
    std::vector<RequestHandler*> handlers_;
    std::vector<std::unique_ptr<Connection>> connections_;
    int listener_ = -1;
    int signals_ = -1;
    int nextNumber_ = 1;
    Clock::time_point acceptPausedUntil_{};
};
