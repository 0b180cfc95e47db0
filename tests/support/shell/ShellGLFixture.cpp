/*
 * Sets up the shell's drawing world on the render fixture: the virtual clock also serves as the
 * calendar, saved data and shell state are made fresh, and an empty scene runs. `frames` and
 * `seconds` drive frames and run-loop turns together, and `inkIn` counts the pixels that stand out
 * from a background.
 */
#include "support/shell/ShellGLFixture.h"

#include "base/ShellRunLoop.h"
#include "core/frame/Director.h"
#include "overlay/OverlayHost.h"
#include "scene/Scene.h"
#include "story/WallClock.h"

namespace e2d_test {

void ShellGLFixture::SetUp()
{
    RenderFixture::SetUp();
    // If the render setup failed, nothing more is made.
    if (HasFatalFailure())
        return;
    // The base is kEpoch minus the clock's whole seconds so far: 1700000000 − 3 when 3.4 s have
    // run.
    WallClock::useVirtual(&clock(), ShellTestEnvironment::kEpoch - clock().microseconds() / 1000000);
    _data.reset(new GameDataHome());
    _reset.reset(new ShellStateReset());
    allowSlowLocalAnswers();
    _scene = e2d::Scene::create();
    director()->runWithScene(_scene);
    // Two frames are drawn before the check that the new scene is the running one.
    stepFrames(2);
    ASSERT_EQ(director()->getRunningScene(), _scene);
    if (_withTestRoot)
        _root.reset(new TestShellRoot());
}

void ShellGLFixture::TearDown()
{
    // Released in reverse order of making; the shell reset's destructor runs its reset again, and
    // the system calendar comes back before the render teardown.
    _root.reset();
    _reset.reset();
    _data.reset();
    WallClock::useSystem();
    RenderFixture::TearDown();
}

void ShellGLFixture::frames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        stepFrames(1);
        ShellRunLoop::getInstance()->runDue();
    }
}

void ShellGLFixture::seconds(double seconds)
{
    // Frame by frame at the pump's own pace (a paused director draws four frames a second).
    const std::int64_t target = clock().microseconds() + static_cast<std::int64_t>(seconds * 1e6);
    // Stops within 1 ms of the target: seconds(1) from 0 µs draws frames until the clock reads at
    // least 999000 µs.
    while (clock().microseconds() < target - 1000)
        frames(1);
}

int ShellGLFixture::inkIn(const e2d::Rect& screenRect, const Rgba& background) const
{
    const int x = static_cast<int>(screenRect.getMinX());
    const int y = static_cast<int>(screenRect.getMinY());
    const int width = static_cast<int>(screenRect.size.width);
    const int height = static_cast<int>(screenRect.size.height);
    // Corners and sizes are truncated to whole pixels; an empty or negative size counts no ink and
    // reads nothing.
    if (width <= 0 || height <= 0)
        return 0;
    const std::vector<std::uint8_t> pixels = readPixels(x, y, width, height);
    int ink = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        const Rgba pixel{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
        // Pixels come as RGBA byte groups of four; a pixel counts as ink when near() rejects it at
        // tolerance 40.
        if (!near(pixel, background, 40))
            ++ink;
    }
    return ink;
}

void ShellGLFixture::tapAt(float x, float y, std::intptr_t id)
{
    touchDown(id, x, y);
    touchUp(id, x, y);
}

} // namespace e2d_test
