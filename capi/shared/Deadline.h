// Time left until a deadline on the steady clock, as the milliseconds a
// poll() waits: 0 once the deadline has passed.
#pragma once

#include <chrono>

inline int msLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}
