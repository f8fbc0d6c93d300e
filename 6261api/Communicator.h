// The LM link over TCP: every request arrives on its own inbound connection
// to the LM port and carries exactly one frame; every answer goes out on a
// new outbound connection to the requester's address at the same LM port,
// whatever the request's source port was.
#pragma once

#include "LmFrame.h"

#include <cstddef>
#include <sys/socket.h>

class Communicator {
public:
    static constexpr int DEFAULT_PORT = 6261;
    // A peer gets this long to deliver its whole frame, and an answer this
    // long to be connected and handed over, so one stalled peer cannot stop
    // the daemon.
    static constexpr int FRAME_TIMEOUT_MS = 5000;
    static constexpr int SEND_TIMEOUT_MS = 5000;
    // Hosts connect in bursts (every host after a restart of the link); a
    // short listen queue loses their frames without a word.
    static constexpr int LISTEN_BACKLOG = SOMAXCONN;
    // Connections read at once; more wait in the listen queue. Well below
    // the usual 1024 descriptors of a process.
    static constexpr std::size_t MAX_READING = 512;

    // The LM port for listening and for answers (start-up sets it from the
    // settings); false, and nothing changes, for a value outside 1-65535.
    static bool setPort(int port);
    static int getPort();
    // The address the listener binds to; null or "" binds every local
    // address. Lets tests on loopback run a host and the emulator side by
    // side on one port.
    static void setListenAddress(const char* address);

    // Listening socket on the LM port (the name is not used), replacing an
    // earlier one only once it stands: 1, or the negated errno (traced).
    int createServerSocket(const char* name);
    // Waits up to `timeout` seconds (0: without limit) for a whole frame and
    // copies it into buffer (capacity in length). 1 with length, host (at
    // least 16 characters) and port of the peer set; 0 when the wait ended
    // without a frame. Every connection is read side by side with the
    // others, each within FRAME_TIMEOUT_MS of its accept, and frames are
    // handed out one per call in the order they were completed. A bad
    // connection (closed early, too long a frame, stalled, read error) is
    // traced and dropped and the wait goes on: only an error of the
    // listening socket itself is negative.
    int receiveRequest(byte* buffer, std::size_t& length, char* host, int& port, int timeout);
    // The same, waiting at most timeoutMs (negative: without limit, 0: only
    // for what is ready now) and also for the descriptor watched (-1: none):
    // 0 as soon as that is readable, so that answers from elsewhere are
    // taken up between frames.
    int receiveRequest(byte* buffer, std::size_t& length, char* host, int& port, int timeoutMs, int watched);
    // Sends length bytes in one send to host (dotted IPv4) at the LM port;
    // the port argument is not used. The bytes sent (also stored in length),
    // or -1 (traced); no retry.
    int sendResponse(const byte* frame, std::size_t& length, const char* host, int port);

    // Closes the listening socket (a later createServerSocket opens it anew).
    static void closeServerSocket();

private:
    static int serverSocket;
};
