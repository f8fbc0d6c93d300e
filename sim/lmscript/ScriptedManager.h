// A library manager that plays a script: it listens at the LM port, logs
// every frame it receives, decoded, one line each, and sends what the
// script says to the host's listener.
#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

class ScriptedManager {
public:
    // listenFd: a bound, listening socket. host/port: where frames go.
    ScriptedManager(int listenFd, std::string host, std::uint16_t port, std::ostream& log);

    // Runs the script line by line; false (and logged) at the first line
    // that fails. Script lines:
    //   expect TT [ms]  wait for a frame of type TT (hex), default 20000 ms
    //   send HEX..      a frame from its header byte; the count is put first;
    //                   the word @ID stands for the 4 id bytes of the frame
    //                   last expected
    //   raw HEX..       bytes exactly as written, count included
    //   sleep MS        go on receiving without answering
    //   waitfile PATH [ms]  go on receiving until PATH exists, default
    //                   20000 ms (the line fails when it never does)
    bool run(std::istream& script);
    // Receives and logs frames until the process ends.
    void listenForever();

private:
    bool expect(std::uint8_t type, std::chrono::milliseconds bound);
    bool waitForFile(const std::string& path, std::chrono::milliseconds bound);
    bool send(const std::vector<std::uint8_t>& bytes);
    // Waits up to bound for one connection and logs its frame; the type of
    // that frame, or -1.
    int receiveOne(std::chrono::milliseconds bound);
    bool parseHex(std::istream& words, std::vector<std::uint8_t>& bytes) const;

    int listenFd_;
    std::string host_;
    std::uint16_t port_;
    std::ostream& log_;
    std::uint8_t lastId_[4] = {0, 0, 0, 0};
};
