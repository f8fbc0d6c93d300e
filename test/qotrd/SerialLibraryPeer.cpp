/*
 * Plays the library side of a serial line on a pseudo-terminal, through the master descriptor.
 * envelope() and message() only build bytes; write() sends them. next() waits for a byte that can
 * start something, then hands the rest to ReadSerialFrame through a LoggingSource, so that log_
 * collects the bytes of all calls and the result only those of its own frame.
 */
#include "SerialLibraryPeer.h"

#include "SerialFrame.h"
#include "TtyLine.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

class LoggingSource : public SerialByteSource {
public:
    LoggingSource(int fd, SerialLibraryPeer::Bytes& log, SerialLibraryPeer::Bytes& wire)
        : fd_(fd), log_(log), wire_(wire)
    {
    }
    int next(std::uint8_t* byte) override
    {
        if (ReadTtyByte(fd_, byte) != 1) {
            return -1;
        }
        log_.push_back(*byte);
        wire_.push_back(*byte);
        return 1;
    }

private:
    int fd_;
    SerialLibraryPeer::Bytes& log_;
    SerialLibraryPeer::Bytes& wire_;
};

bool startsSomething(std::uint8_t byte)
{
    return byte == SERIAL_STX || IsSerialAcknowledgement(byte);
}

} // namespace

SerialLibraryPeer::SerialLibraryPeer()
{
    char name[128] = {};
    // The peer keeps the slave open itself, so the master sees no hang-up when the daemon closes
    // its end.
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed: errno " + std::to_string(errno));
    }
    path_ = name;
    // Raw from the start: the line must not echo the daemon's bytes back.
    termios attributes;
    tcgetattr(slave_, &attributes);
    cfmakeraw(&attributes);
    tcsetattr(slave_, TCSANOW, &attributes);
    tcgetattr(master_, &attributes);
    cfmakeraw(&attributes);
    tcsetattr(master_, TCSANOW, &attributes);
}

SerialLibraryPeer::~SerialLibraryPeer()
{
    close(master_);
    close(slave_);
}

void SerialLibraryPeer::write(const Bytes& bytes)
{
    std::size_t done = 0;
    // One call may take only part of the bytes; the loop sends the rest and tries again after a
    // signal.
    while (done < bytes.size()) {
        const ssize_t put = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            throw std::runtime_error("write to the line failed: errno " + std::to_string(errno));
        }
        done += static_cast<std::size_t>(put);
    }
}

void SerialLibraryPeer::writeSplit(const Bytes& bytes, std::size_t chunk, std::chrono::milliseconds pause)
{
    // Five bytes in chunks of 2 go out as 2, 2 and 1, with a pause after the last as well. chunk
    // must be above zero, or the loop would not advance.
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::size_t end = std::min(bytes.size(), at + chunk);
        write(Bytes(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end)));
        std::this_thread::sleep_for(pause);
    }
}

SerialLibraryPeer::Bytes SerialLibraryPeer::envelope(const Bytes& frame)
{
    // The encoder gets the frame with STX in front; out starts at the largest size and is cut to
    // the length returned.
    Bytes internal(frame.size() + 1, SERIAL_STX);
    std::copy(frame.begin(), frame.end(), internal.begin() + 1);
    Bytes out(SERIAL_ENCODED_MAX);
    out.resize(SerialEncode(internal.data(), out.data()));
    return out;
}

SerialLibraryPeer::Bytes SerialLibraryPeer::message(std::uint8_t type, std::uint32_t id, std::size_t numBytes)
{
    // The count leaves out its own two bytes: numBytes 300 (0x012C) gives 302 bytes that begin 01
    // 2C. The id ends at index 19, so numBytes must be at least 18.
    Bytes frame(numBytes + 2, 0);
    frame[0] = static_cast<std::uint8_t>(numBytes >> 8);
    frame[1] = static_cast<std::uint8_t>(numBytes);
    frame[2] = 0xFE;
    frame[14] = type;
    frame[16] = static_cast<std::uint8_t>(id >> 24);
    frame[17] = static_cast<std::uint8_t>(id >> 16);
    frame[18] = static_cast<std::uint8_t>(id >> 8);
    frame[19] = static_cast<std::uint8_t>(id);
    return frame;
}

SerialLibraryPeer::Received SerialLibraryPeer::next(std::chrono::milliseconds bound)
{
    Received received;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return received;
        }
        pollfd wait{master_, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        std::uint8_t first = 0;
        if (::read(master_, &first, 1) != 1) {
            continue;
        }
        log_.push_back(first);
        if (!startsSomething(first)) {
            continue;
        }
        received.wire.push_back(first);
        LoggingSource source(master_, log_, received.wire);
        std::uint8_t buffer[SERIAL_READ_BUFFER] = {};
        std::size_t stored = 0;
        // The deadline is no longer checked once a first byte has been accepted.
        received.result = ReadSerialFrame(source, buffer, first, &stored);
        received.stored.assign(buffer, buffer + stored);
        return received;
    }
}

bool SerialLibraryPeer::silentFor(std::chrono::milliseconds bound)
{
    pollfd wait{master_, POLLIN, 0};
    // The poll leaves a waiting byte unread, so a following next() still gets it; a failed poll
    // counts as not silent.
    return poll(&wait, 1, static_cast<int>(bound.count())) == 0;
}
