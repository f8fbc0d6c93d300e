// The WinSock layer behind the agent's Network seam.
#pragma once

#include "Platform.h"

class WinNetwork : public Network {
public:
    explicit WinNetwork(Clock& clock) : clock(clock) {}

    // WinSock 2.2; raise WINSockException.
    void start() override;
    void stop() override;
    std::vector<AddressRecord> resolve(const std::string& host, const std::string& port) override;
    std::unique_ptr<kob::Socket> open(const AddressRecord& record) override;
    std::string addressLookup(const std::string& host) override;

private:
    Clock& clock;
};
