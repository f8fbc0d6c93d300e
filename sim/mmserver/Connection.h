#pragma once

#include "ReplyQueue.h"
#include "StatementFramer.h"

#include <chrono>
#include <string>

// One client connection: its socket, the bytes on their way in and out, the
// answers not due yet, and where the fault options have put it. The server
// decides what to do; the connection does the I/O.
class Connection {
public:
    using Clock = ReplyQueue::Clock;
    enum class ReadResult { Data, Drained, PeerClosed, Failed };

    // Takes the non-blocking socket. With a raw directory, every byte read
    // is appended to DIR/conn-N.bin.
    Connection(int fd, int number, const std::string& rawDir);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }
    int number() const { return number_; }

    // Reads what is there, up to a fair share per call, into the framer.
    ReadResult read();
    StatementFramer& framer() { return framer_; }
    ReplyQueue& queue() { return queue_; }

    void queueOutput(const std::string& text) { out_ += text; }
    bool hasOutput() const { return sent_ < out_.size(); }
    // Writes what the socket takes; with split, one chunk of 1 to 3 bytes
    // (cut after a ";") at most per millisecond, each in its own write. False
    // when the peer is gone.
    bool write(bool split, Clock::time_point now);
    // When a paced chunk may go next.
    Clock::time_point nextChunkAt() const { return nextChunk_; }

    unsigned statements = 0;       // statements received so far
    bool greeted = false;          // a hello came first
    bool stalled = false;          // neither reading nor answering any more
    Clock::time_point stalledAt{}; // answers due before it still go out
    bool peerClosed = false;       // the client closed its side
    bool closeWhenWritten = false; // a close answer is due: close once the output is out
    bool closed = false;           // to be removed

private:
    int fd_;
    int number_;
    int rawFd_ = -1;
    StatementFramer framer_;
    ReplyQueue queue_;
    std::string out_;
    std::size_t sent_ = 0;
    unsigned chunk_ = 0;
    Clock::time_point nextChunk_{};
};
