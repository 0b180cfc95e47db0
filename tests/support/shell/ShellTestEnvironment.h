#pragma once

#include <cstdint>
#include <string>

#include "core/frame/Clock.h"
#include "support/HangGuard.h"
#include "support/game/GameDataHome.h"

namespace e2d_test {

/**
 * The shell's process-wide state made fresh for a test and put back after it: default settings
 * (player options from the environment of the moment), an empty run loop, no request running,
 * the push client reading its file anew, analytics stopped, the URL opener starting nothing (a
 * test that expects a start records it with RecordingUrlOpener), the controller's random source
 * and quit flag back to their defaults. No root view controller.
 */
class ShellStateReset
{
public:
    ShellStateReset();
    ~ShellStateReset();
    ShellStateReset(const ShellStateReset&) = delete;
    ShellStateReset& operator=(const ShellStateReset&) = delete;

    static void resetAll();
};

/**
 * The environment of a shell test without drawing: saved data in a temporary folder, a virtual
 * engine clock that is also the game's calendar clock (starting at `kEpoch`), and a fresh shell
 * whose remote requests (to a local server) have the hang guard for their time limits: a test
 * that wants a time-out sets a short limit against a server that never answers.
 */
class ShellTestEnvironment
{
public:
    static constexpr std::int64_t kEpoch = 1700000000; // 2023-11-14T22:13:20Z

    ShellTestEnvironment();
    ~ShellTestEnvironment();
    ShellTestEnvironment(const ShellTestEnvironment&) = delete;
    ShellTestEnvironment& operator=(const ShellTestEnvironment&) = delete;

    e2d::VirtualClock& clock() { return _clock; }
    GameDataHome& data() { return _data; }
    /** Moves the clocks on by whole seconds and runs what fell due. */
    void advanceSeconds(double seconds);
    /** Runs the run loop's due tasks; answers how many ran. */
    int runDue();
    /** Runs turns until `done` or the wall-time limit (by default the hang guard); answers
     *  whether `done` came. For answers that arrive from other threads. */
    template <typename Done>
    bool runUntil(Done done, int limitMs = kHangGuardMs);

private:
    static bool sleepAndRun(int* elapsedMs);

    GameDataHome _data;
    e2d::VirtualClock _clock;
    ShellStateReset _reset;
};

template <typename Done>
bool ShellTestEnvironment::runUntil(Done done, int limitMs)
{
    int elapsed = 0;
    while (!done())
    {
        if (elapsed >= limitMs)
            return false;
        sleepAndRun(&elapsed);
    }
    return true;
}

/** Gives the shell's remote requests the hang guard for their time limits (they go to a local
 *  server in tests). */
void allowSlowLocalAnswers();

/** The store's file as bytes (empty when missing). */
std::string storeBytes(const GameDataHome& data);

} // namespace e2d_test
