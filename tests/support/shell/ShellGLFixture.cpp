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
    if (HasFatalFailure())
        return;
    WallClock::useVirtual(&clock(), ShellTestEnvironment::kEpoch - clock().microseconds() / 1000000);
    _reset.reset(new ShellStateReset());
    _scene = e2d::Scene::create();
    director()->runWithScene(_scene);
    stepFrames(2);
    ASSERT_EQ(director()->getRunningScene(), _scene);
    _root.reset(new TestShellRoot());
}

void ShellGLFixture::TearDown()
{
    _root.reset();
    _reset.reset();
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
    while (clock().microseconds() < target - 1000)
        frames(1);
}

void ShellGLFixture::tapAt(float x, float y, std::intptr_t id)
{
    touchDown(id, x, y);
    touchUp(id, x, y);
}

} // namespace e2d_test
