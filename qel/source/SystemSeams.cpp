/*
 * Binds the clock, sleeper and random source to the standard library.
 */
#include "SystemSeams.h"

#include <chrono>
#include <thread>

std::int64_t SystemClock::nowMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void ThreadSleeper::sleepSeconds(int seconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

void StdRandom::seed(unsigned value)
{
    engine.seed(value);
}

int StdRandom::next()
{
    // The mask clears the sign bit, so the result is never negative.
    return static_cast<int>(engine() & 0x7fffffff);
}
