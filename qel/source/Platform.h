// What the agent's core needs of the system it runs on, passed in so that
// kob.exe binds the Win32 pieces, the native build the POSIX ones, and tests
// their fakes (a clock that stands still, a sleeper that only counts).
#pragma once

#include "AddressRecord.h"
#include "KobSocket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970-01-01 UTC.
    virtual std::int64_t nowMillis() = 0;
    std::int64_t nowSeconds();
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleepSeconds(int seconds) = 0;
};

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seed(unsigned value) = 0;
    // A number from 0 up.
    virtual int next() = 0;
};

class SystemErrorText {
public:
    virtual ~SystemErrorText() = default;
    // The system's message for the code, on one line.
    virtual std::string text(int code) = 0;
};

// The system's socket layer.
class Network {
public:
    virtual ~Network() = default;
    // Raise WINSockException.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Stream records over TCP of any family; raises
    // SocketAddressLookupException with the resolver's text.
    virtual std::vector<AddressRecord> resolve(const std::string& host, const std::string& port) = 0;
    // A socket for the record, not yet connected; raises SocketException.
    virtual std::unique_ptr<kob::Socket> open(const AddressRecord& record) = 0;
    // The numeric address of host, or host itself when it does not resolve.
    virtual std::string addressLookup(const std::string& host) = 0;
};

// The backup server's side: command lines in, reply lines out.
class Console {
public:
    virtual ~Console() = default;
    // One line into line, at most limit characters before its line feed
    // (which is kept); a longer line comes back cut with tooLong set and
    // the rest of it consumed. False at the end of input.
    virtual bool readLine(std::string& line, std::size_t limit, bool& tooLong) = 0;
    // Writes and flushes; false when writing fails.
    virtual bool write(const std::string& text) = 0;
};

// A tape drive for the label writer. Every call answers 0 or the system's
// error code.
class TapeDevice {
public:
    virtual ~TapeDevice() = default;
    // Refuses (without opening anything) a name that is not a tape device.
    virtual int open(const std::string& device) = 0;
    virtual int rewind() = 0;
    virtual int setVariableBlockSize() = 0;
    virtual int writeBlock(const unsigned char* data, std::size_t length) = 0;
    virtual int writeFilemarks(int count) = 0;
    virtual void close() = 0;
};

struct Platform {
    Network& network;
    Clock& clock;
    Sleeper& sleeper;
    RandomSource& random;
    SystemErrorText& errors;
    Console& console;
    TapeDevice& tape;
    // Put between a directory and a file name.
    char pathSeparator;
};
