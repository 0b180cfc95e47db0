#pragma once

#include <chrono>
#include <thread>

namespace e2d_test {

/**
 * How long a test waits for what should come at once (an answer on a socket, a worker's result,
 * a file another process writes) before it gives up. A guard against a hang only: it never
 * decides a verdict on a machine that is merely slow, so it is far beyond what the slowest loaded
 * machine needs, and well within CTest's own time-out.
 */
constexpr int kHangGuardMs = 120000;
constexpr double kHangGuardSeconds = kHangGuardMs / 1000.0;

/** Polls `condition` every millisecond until it holds (true) or the hang guard passes (false). */
template <class Condition>
bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace e2d_test
