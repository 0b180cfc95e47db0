#pragma once

namespace e2d_test {

/**
 * How long a test waits for what should come at once (an answer on a socket, a worker's result,
 * a file another process writes) before it gives up. A guard against a hang only: it never
 * decides a verdict on a machine that is merely slow, so it is far beyond what the slowest loaded
 * machine needs, and well within CTest's own time-out.
 */
constexpr int kHangGuardMs = 120000;
constexpr double kHangGuardSeconds = kHangGuardMs / 1000.0;

} // namespace e2d_test
