#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A host library driver as the emulator sees it, for tests: requests go out
// from the host's own address, one frame per connection, and answers come
// back on new connections to the host's listener at the same LM port.
class LmTestHost {
public:
    using Frame = std::vector<std::uint8_t>;

    // An open connection from the host to the emulator, for peers that send
    // part of a frame, stall or close early.
    class Connection {
    public:
        explicit Connection(int fd) : fd_(fd) {}
        ~Connection();
        Connection(Connection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;

        int fd() const { return fd_; }
        bool write(const Frame& bytes);
        void close();

    private:
        int fd_;
    };

    // Listens at address:port (the host's own address at the LM port), in
    // the network namespace of the calling thread; its outbound connections
    // are made in that namespace too, from whichever thread. Throws
    // std::system_error when the address cannot be bound.
    LmTestHost(const std::string& address, int port);
    ~LmTestHost();
    LmTestHost(const LmTestHost&) = delete;
    LmTestHost& operator=(const LmTestHost&) = delete;

    const std::string& address() const { return address_; }
    int port() const { return port_; }

    // Connects from the host's address to emulator at the LM port; throws
    // std::system_error when that fails.
    Connection open(const std::string& emulator) const;
    // One frame on its own connection, written in pieces of `piece` bytes
    // (0: in one write), then closed. False when the connection could not
    // be made or a write failed.
    bool send(const std::string& emulator, const Frame& frame, std::size_t piece = 0) const;

    // The answers that arrive within `bound`, at most `count` of them: each
    // is the bytes of one inbound connection up to its close.
    std::vector<Frame> collect(std::size_t count, std::chrono::milliseconds bound);

    // A request frame: count, header byte 0xFE, the given header fields and
    // the body.
    static Frame frame(std::uint8_t type, const Frame& body = {}, std::uint8_t origin = 0, std::uint8_t destination = 0,
                       std::uint32_t messageId = 0, std::uint8_t drive = 0, std::uint8_t requestPage = 0);
    // An order block: the order code, its flags, the serial in EBCDIC (at
    // most six characters, NULs after a shorter one) and the target, source
    // and alternate source categories; every other byte 0.
    static Frame orderBlock(std::uint8_t order, std::uint8_t flags, const std::string& volser, std::uint16_t target = 0,
                            std::uint16_t source = 0, std::uint16_t altSource = 0);
    // A whole order request (type 0x31) around the order block (its first
    // bytes; the rest of the block 0), with the given channel adapter byte.
    static Frame orderRequest(const Frame& block, std::uint8_t origin, std::uint8_t destination,
                              std::uint32_t messageId, std::uint8_t drive = 0, std::uint8_t channelAdapter = 0);
    // A port below the ephemeral range that could be bound at address a
    // moment ago, for the emulator and a host that share one LM port; -1
    // when none could be found.
    static int freePort(const std::string& address);
    static std::string hex(const Frame& bytes);
    // False on anything but pairs of hexadecimal digits (blanks allowed).
    static bool parseHex(const std::string& text, Frame& bytes);

private:
    int socketInOwnNamespace() const;

    std::string address_;
    int port_;
    int listener_ = -1;
    int namespace_ = -1;
};
