#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "director/linux/Launcher.h"
#include "support/LogLines.h"
#include "support/game/GameDataHome.h"
#include "support/game/GameSeams.h"
#include "support/game/RecordingAudio.h"
#include "support/shell/RecordingUrlOpener.h"
#include "support/shell/ShellTestEnvironment.h"

class AppController;
class AppDelegate;

namespace e2d_test {

/**
 * The whole program in the test's process: the game's story scenes registered, its application
 * delegate and the application controller around a headless launcher (virtual clock, 1/60 s a frame), the generated content
 * pack as the resource root, saved data in a temporary folder, calendar time fixed at
 * ShellTestEnvironment::kEpoch, the recording audio facade, a fresh shell, and URL starts
 * recorded. The engine's log lines from the launch on are kept in `log`.
 */
class LaunchFixture : public ::testing::Test
{
protected:
    LaunchFixture();
    ~LaunchFixture() override;
    void TearDown() override;

    /** Starts the launcher (the launch road runs); `frames` is the run's frame limit. The
     *  launcher's hooks may be wrapped first with `wrapHooks`. */
    bool launch(int frames = 60, int width = 0, int height = 0);
    /** Runs the loop to its frame limit (or until it is asked to end) and the end; answers the
     *  exit code. `observer` sees every frame drawn. */
    int run(std::function<void(int frames)> observer = nullptr);

    /** In a window (when a display can be had) instead of headless. */
    bool windowed = false;
    /** Called with the controller's hooks before the launch; it may wrap them. */
    std::function<void(e2d::LaunchHooks& hooks)> wrapHooks;

    e2d::Launcher& launcher() { return *_launcher; }
    AppController& controller() { return *_controller; }
    GameDataHome& data() { return _data; }

    GameDataHome _data;
    RecordingAudio audio;
    VirtualWallClock calendar{ShellTestEnvironment::kEpoch};
    ShellStateReset reset;
    RecordingUrlOpener opener;
    std::unique_ptr<LogLines> log;

private:
    std::string _previousRoot;
    std::vector<std::string> _previousSearchPaths;
    std::unique_ptr<AppDelegate> _delegate;
    std::unique_ptr<AppController> _controller;
    std::unique_ptr<e2d::Launcher> _launcher;
};

} // namespace e2d_test
