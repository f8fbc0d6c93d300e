// A library manager at the far end of a serial line: the master side of a
// pseudo-terminal pair whose slave side qotrd opens by its path. Tests
// script it step by step (envelopes, acknowledgements, stuffed or garbled
// bytes, pauses, silence); every byte it receives is logged.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class SerialLibraryPeer {
public:
    using Bytes = std::vector<std::uint8_t>;

    // One envelope or acknowledgement as the peer read it.
    struct Received {
        int result = -1; // stored bytes, or the reader's negative result
        Bytes stored;    // unstuffed, first byte to ETX
        Bytes wire;      // the bytes as they came over the line
    };

    SerialLibraryPeer();
    ~SerialLibraryPeer();
    SerialLibraryPeer(const SerialLibraryPeer&) = delete;
    SerialLibraryPeer& operator=(const SerialLibraryPeer&) = delete;

    const std::string& path() const { return path_; }
    int slaveFd() const { return slave_; }

    void write(const Bytes& bytes);
    // One write per chunk of `chunk` bytes, `pause` apart.
    void writeSplit(const Bytes& bytes, std::size_t chunk, std::chrono::milliseconds pause);
    void ack() { write({0x06, 0x03}); }
    void nak() { write({0x15, 0x03}); }
    void snak() { write({0x1A, 0x03}); }

    // The envelope of a library-manager frame (count first), as the
    // daemon's encoder stuffs it.
    static Bytes envelope(const Bytes& frame);
    // A library-manager frame of numBytes with the header byte, type and id.
    static Bytes message(std::uint8_t type, std::uint32_t id, std::size_t numBytes);

    // The next envelope or acknowledgement, its first byte within bound;
    // result -1 when nothing came (bytes between frames are skipped).
    Received next(std::chrono::milliseconds bound);
    // Nothing arrives within bound.
    bool silentFor(std::chrono::milliseconds bound);
    // Every byte received so far.
    const Bytes& log() const { return log_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    Bytes log_;
};
