// The clock, sleeper and random source of production builds; standard C++
// only, so both systems share them.
#pragma once

#include "Platform.h"

#include <random>

class SystemClock : public Clock {
public:
    std::int64_t nowMillis() override;
};

class ThreadSleeper : public Sleeper {
public:
    void sleepSeconds(int seconds) override;
};

class StdRandom : public RandomSource {
public:
    void seed(unsigned value) override;
    int next() override;

private:
    std::minstd_rand engine;
};
