// Seams for the agent's tests: a clock that moves only when told (and by
// every sleep), a sleeper that records what it was asked, a fixed random
// source, and a Network that wraps the real one with a hook before each
// resolve.
#pragma once

#include "FileTape.h"
#include "KOB.h"
#include "Platform.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FakeClock : public Clock {
public:
    std::int64_t nowMillis() override
    {
        std::int64_t now = millis;
        millis += stepPerRead;
        return now;
    }
    void advanceSeconds(std::int64_t s) { millis += s * 1000; }

    // 2025-06-01 12:00:00.250 UTC.
    std::int64_t millis = 1748779200250;
    // How far every look at the clock moves it on.
    std::int64_t stepPerRead = 0;
};

class RecordingSleeper : public Sleeper {
public:
    explicit RecordingSleeper(FakeClock& clock) : clock(clock) {}
    void sleepSeconds(int seconds) override;

    std::vector<int> sleeps;
    // Run after each recorded sleep (a test may start a server there).
    std::function<void(std::size_t count)> onSleep;

private:
    FakeClock& clock;
};

class FixedRandom : public RandomSource {
public:
    void seed(unsigned) override {}
    int next() override { return value; }
    int value = 7;
};

class PlainErrorText : public SystemErrorText {
public:
    std::string text(int code) override { return "error " + std::to_string(code); }
};

// A network without a system behind it, for tests that never connect.
class NoNetwork : public Network {
public:
    void start() override { ++starts; }
    void stop() override {}
    std::vector<AddressRecord> resolve(const std::string&, const std::string&) override;
    std::unique_ptr<kob::Socket> open(const AddressRecord&) override;
    std::string addressLookup(const std::string& host) override { return "numeric-" + host; }
    int starts = 0;
};

// Command lines from a text, replies into a text.
class StringConsole : public Console {
public:
    bool readLine(std::string& line, std::size_t limit, bool& tooLong) override;
    bool write(const std::string& text) override;

    std::string input;
    std::string output;
    bool failWrites = false;

private:
    std::size_t pos = 0;
};

// One agent over the given network with the fake seams.
struct TestAgent {
    explicit TestAgent(Network& network, const std::string& configPath = "kob.cfg");
    // With a clock the network's sockets share.
    TestAgent(Network& network, FakeClock& clock, const std::string& configPath = "kob.cfg");

    FakeClock ownClock;
    FakeClock& clock;
    RecordingSleeper sleeper{clock};
    FixedRandom random;
    PlainErrorText errors;
    StringConsole console;
    FileTape tape{""};
    Platform platform;
    KOB kob;
};

// The whole content of a text file, line ends as line feeds; empty when it
// cannot be read.
std::string readFileText(const std::string& path);

// A fresh folder for one test, on both systems (the Windows tests run
// under Wine, without the Linux test support); removed with its content.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const;
    void write(const std::string& name, const std::string& text) const;

private:
    std::string dir;
};
