// The POSIX socket layer behind the agent's Network seam.
#pragma once

#include "Platform.h"

class PosixNetwork : public Network {
public:
    explicit PosixNetwork(Clock& clock) : clock(clock) {}

    // Nothing to start or stop on POSIX systems.
    void start() override {}
    void stop() override {}
    std::vector<AddressRecord> resolve(const std::string& host, const std::string& port) override;
    std::unique_ptr<kob::Socket> open(const AddressRecord& record) override;
    std::string addressLookup(const std::string& host) override;

private:
    Clock& clock;
};

class PosixErrorText : public SystemErrorText {
public:
    std::string text(int code) override;
};
