/*
 * Plays a script against a host over TCP, with a new connection for each frame in either
 * direction. run() turns a script line into one of the private steps; send() connects, writes and
 * closes, while receiveOne() accepts one connection, reads one frame and closes. It all runs on
 * the caller's thread, so frames are taken in only while a step waits in receiveOne(); during a
 * send they stay queued on the listening socket. The state that links the steps is lastId_:
 * receiveOne() fills it and parseHex() puts it in for @ID.
 */
#include "ScriptedManager.h"

#include "LmFrame.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The largest frame a peer may announce; a larger count is logged and
// nothing more is read.
constexpr std::size_t LARGEST_FRAME = 4096;
// Applies to each wait for more bytes, not to the whole frame: the limit starts anew after every
// piece that arrives.
constexpr int READ_LIMIT_MS = 5000;
constexpr auto CONNECT_LIMIT = 10s;
// How long waitForFile() receives between two looks at the file system.
constexpr auto FILE_POLL = 100ms;

// TCP may deliver a frame in pieces, so this loops until n bytes are there. False on a timeout, an
// error or an early end of the stream; the buffer may then be partly filled.
bool readAll(int fd, std::uint8_t* bytes, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, READ_LIMIT_MS) <= 0) {
            return false;
        }
        const ssize_t got = read(fd, bytes + done, n - done);
        // Zero means that the peer closed before sending all n bytes.
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE
        // and by default end the process; with it the call just fails. It may also take only part
        // of the bytes, hence the loop.
        const ssize_t put = send(fd, bytes + done, n - done, MSG_NOSIGNAL);
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::string hex(const std::uint8_t* bytes, std::size_t n)
{
    std::string text;
    // Two digits and the terminator; the byte 10 becomes "0A".
    char two[3];
    for (std::size_t k = 0; k < n; ++k) {
        std::snprintf(two, sizeof two, "%02X", bytes[k]);
        text += two;
    }
    return text;
}

} // namespace

ScriptedManager::ScriptedManager(int listenFd, std::string host, std::uint16_t port, std::ostream& log)
    : listenFd_(listenFd), host_(std::move(host)), port_(port), log_(log)
{
}

bool ScriptedManager::run(std::istream& script)
{
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        std::istringstream words(line);
        std::string verb;
        // Blank lines and comments are skipped after being counted, so the number in a failure
        // message matches the line in the script.
        if (!(words >> verb) || verb[0] == '#') {
            continue;
        }
        // Stays false for an unknown verb, which therefore fails the script like a step that went
        // wrong.
        bool ok = false;
        if (verb == "expect") {
            std::string word;
            long ms = 20000;
            // With nothing after the type, ms keeps its 20000. A word that is not a number sets it
            // to 0, and expect() then fails without receiving.
            words >> word >> ms;
            std::vector<std::uint8_t> type;
            std::istringstream typeWord(word);
            ok = parseHex(typeWord, type) && type.size() == 1 && word != "@ID" &&
                 expect(type[0], std::chrono::milliseconds(ms));
        } else if (verb == "send" || verb == "raw") {
            std::vector<std::uint8_t> bytes;
            ok = parseHex(words, bytes);
            if (ok && verb == "send") {
                const std::size_t n = bytes.size();
                // The count is two bytes, high byte first, and does not include itself: 300 bytes
                // get 01 2C in front.
                bytes.insert(bytes.begin(), {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
            }
            ok = ok && send(bytes);
        } else if (verb == "waitfile") {
            std::string path;
            long ms = 20000;
            words >> path >> ms;
            ok = !path.empty() && waitForFile(path, std::chrono::milliseconds(ms));
        } else if (verb == "sleep") {
            long ms = 0;
            ok = static_cast<bool>(words >> ms);
            const auto end = Clock::now() + std::chrono::milliseconds(ms);
            // receiveOne() returns as soon as one frame is handled, so the remaining time is
            // worked out again until the end is reached.
            while (ok && Clock::now() < end) {
                receiveOne(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
            }
        }
        if (!ok) {
            log_ << "SCRIPT FAILED at line " << number << ": " << line << std::endl;
            return false;
        }
        log_ << "DONE " << line << std::endl;
    }
    log_ << "SCRIPT END" << std::endl;
    return true;
}

void ScriptedManager::listenForever()
{
    for (;;) {
        // The hour bounds only a single wait; the loop starts the next one.
        receiveOne(1h);
    }
}

// Frames of other types are logged and dropped, but they still replace lastId_ and do not extend
// the bound. On a match it returns before receiving anything more, so an @ID in the next line
// names the matched frame.
bool ScriptedManager::expect(std::uint8_t type, std::chrono::milliseconds bound)
{
    const auto end = Clock::now() + bound;
    while (Clock::now() < end) {
        const int got = receiveOne(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
        if (got == type) {
            return true;
        }
    }
    return false;
}

bool ScriptedManager::waitForFile(const std::string& path, std::chrono::milliseconds bound)
{
    const auto end = Clock::now() + bound;
    // The file is looked for before the clock, so one that exists already succeeds even with a
    // bound of 0.
    while (access(path.c_str(), F_OK) != 0) {
        if (Clock::now() >= end) {
            return false;
        }
        receiveOne(FILE_POLL);
    }
    return true;
}

bool ScriptedManager::send(const std::vector<std::uint8_t>& bytes)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    // inet_pton takes only a numeric IPv4 address; a host name fails here, without any retry.
    if (inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1) {
        log_ << "SEND bad host address " << host_ << std::endl;
        return false;
    }
    // The host's listener may not be up yet.
    const auto end = Clock::now() + CONNECT_LIMIT;
    for (;;) {
        // Every attempt needs a new socket, because the state of one whose connect failed is not
        // specified.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const bool ok = writeAll(fd, bytes.data(), bytes.size());
            close(fd);
            log_ << "SENT " << hex(bytes.data(), bytes.size()) << (ok ? "" : " (write failed)") << std::endl;
            return ok;
        }
        // Saved before close(), which may overwrite errno.
        const int error = errno;
        close(fd);
        // Checked only after a failed attempt, so at least one connect is tried.
        if (Clock::now() >= end) {
            log_ << "SEND connect to " << host_ << " failed: " << std::strerror(error) << std::endl;
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
}

int ScriptedManager::receiveOne(std::chrono::milliseconds bound)
{
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(bound.count())) <= 0) {
        return -1;
    }
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // Room for the count field and the largest frame that passes the check below.
    std::uint8_t frame[LmFrame::NUM_BYTES_SIZE + LARGEST_FRAME] = {};
    int type = -1;
    if (!readAll(fd, frame, LmFrame::NUM_BYTES_SIZE)) {
        log_ << "RECV no count" << std::endl;
    } else {
        const std::size_t n = LmFrame::readBigEndian(frame + LmFrame::NUM_BYTES, LmFrame::NUM_BYTES_SIZE);
        // The lower bound ensures that the message id copied below lies within the bytes received.
        // As n leaves out the count field, that size is added first.
        if (n > LARGEST_FRAME || n + LmFrame::NUM_BYTES_SIZE < LmFrame::MESSAGE_ID + LmFrame::MESSAGE_ID_SIZE) {
            log_ << "RECV refused numBytes=" << n << std::endl;
        } else if (!readAll(fd, frame + LmFrame::NUM_BYTES_SIZE, n)) {
            log_ << "RECV short frame numBytes=" << n << std::endl;
        } else {
            // Set only once the frame is complete, so every failure returns -1 and leaves lastId_
            // as it was.
            type = frame[LmFrame::TYPE];
            std::memcpy(lastId_, frame + LmFrame::MESSAGE_ID, sizeof lastId_);
            // The text needs at most 72 characters, since n has no more than four digits. The full
            // dump can be far longer and goes to the log separately.
            char line[96];
            std::snprintf(line, sizeof line, "RECV type=%02X origin=%02X destination=%02X drive=%02X id=%s numBytes=%d",
                          frame[LmFrame::TYPE], frame[LmFrame::ORIGIN], frame[LmFrame::DESTINATION],
                          frame[LmFrame::DRIVE], hex(lastId_, sizeof lastId_).c_str(), static_cast<int>(n));
            log_ << line << " bytes=" << hex(frame, n + LmFrame::NUM_BYTES_SIZE) << std::endl;
        }
    }
    close(fd);
    return type;
}

// A word may hold several bytes: "0102 03" gives 01, 02 and 03. On failure, bytes may already hold
// the values read before the bad word.
bool ScriptedManager::parseHex(std::istream& words, std::vector<std::uint8_t>& bytes) const
{
    std::string word;
    while (words >> word) {
        if (word == "@ID") {
            // Four zero bytes as long as no complete frame has been received.
            bytes.insert(bytes.end(), lastId_, lastId_ + sizeof lastId_);
            continue;
        }
        if (word.size() % 2 != 0) {
            return false;
        }
        for (std::size_t k = 0; k < word.size(); k += 2) {
            char* end = nullptr;
            const std::string two = word.substr(k, 2);
            const unsigned long value = std::strtoul(two.c_str(), &end, 16);
            // strtoul stops at the first character that is not a hex digit, so anything left over
            // makes the word invalid.
            if (*end != '\0') {
                return false;
            }
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
    }
    return !bytes.empty();
}
