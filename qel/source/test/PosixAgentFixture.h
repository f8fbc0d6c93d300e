// A test of the agent over the real POSIX network: the agent's log opened
// in a scratch folder for the length of the test, and a fake clock that
// the network's sockets read.
#pragma once

#include "AgentLog.h"
#include "PosixNetwork.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <string>

class PosixAgentFixture : public ::testing::Test {
protected:
    void SetUp() override { AgentLog::openLog(true, dir.file("kob"), 0); }
    void TearDown() override { AgentLog::closeLog(); }
    std::string log() const { return readFileText(dir.file("kob.log")); }

    ScratchDir dir;
    FakeClock clock;
    PosixNetwork network{clock};
};
