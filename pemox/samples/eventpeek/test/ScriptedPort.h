// A library port that answers each request from a script, as the daemon
// or the driver would fill the record, and keeps what it was sent.
#pragma once

#include "LibraryPort.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

class ScriptedPort : public LibraryPort {
public:
    struct Turn {
        unsigned code;                            // the request expected
        std::function<void(unsigned char*)> fill; // fills the record (may be empty)
        int result = 0;                           // 0, or -1 with error
        int error = 0;
    };

    void add(Turn turn) { turns_.push_back(std::move(turn)); }

    int request(unsigned code, void* record) override
    {
        if (turns_.empty()) {
            throw std::runtime_error("request beyond the script");
        }
        Turn turn = std::move(turns_.front());
        turns_.pop_front();
        const std::size_t length = code >> 16;
        sent.emplace_back(static_cast<unsigned char*>(record), static_cast<unsigned char*>(record) + length);
        codes.push_back(code);
        if (code != turn.code) {
            throw std::runtime_error("unexpected request code");
        }
        if (turn.fill) {
            turn.fill(static_cast<unsigned char*>(record));
        }
        errno = turn.error;
        return turn.result;
    }
    void close() override { closed = true; }

    std::vector<std::vector<unsigned char>> sent; // each record as it was sent
    std::vector<unsigned> codes;
    bool closed = false;

private:
    std::deque<Turn> turns_;
};
