// A stand-in for the daemon's client socket under a temporary root, served
// by a thread: each connection's header is kept, answered with a scripted
// reply, and an accepted record is read and sent back with a scripted cc.
#pragma once

#include "TempDir.h"
#include "orvatl.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeDaemon {
public:
    enum class Answer {
        Reply,          // the reply; then, when it is 0 and a record follows, the record back
        CloseAtOnce,    // close without reading anything
        CloseAfterHead, // read the header, close without a reply
        ShortRecord,    // reply 0, read the record, send half of it back
    };
    struct Script {
        Answer answer = Answer::Reply;
        HeaderReply reply = 0;
        std::size_t recordLength = 0; // bytes read after reply 0
        int ccOffset = -1;            // where the returned record gets cc
        std::uint32_t cc = 0;
    };
    // When set, picks each connection's answer from its header, in place
    // of the one script (a client that opens, waits and queries in turn).
    using Responder = std::function<Script(const ClientRequestHeader&)>;
    // When set, fills each record read before it goes back (as the daemon
    // answers an event wait or a query); cc is set after it.
    using Filler = std::function<void(const ClientRequestHeader&, std::vector<char>& record)>;

    FakeDaemon();
    ~FakeDaemon();
    FakeDaemon(const FakeDaemon&) = delete;
    FakeDaemon& operator=(const FakeDaemon&) = delete;

    void script(const Script& next);
    void respond(Responder responder);
    void fillRecords(Filler filler);
    int connections() const { return connections_.load(); }
    std::vector<ClientRequestHeader> headers();
    const std::string& root() const { return root_.path(); }

private:
    void serve();

    TempDir root_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    Script script_;
    Responder responder_;
    Filler filler_;
    std::vector<ClientRequestHeader> headers_;
    std::atomic<int> connections_{0};
    std::thread thread_;
};
