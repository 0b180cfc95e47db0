/*
 * Sets the game's node tests up on top of RenderFixture. It fixes the design resolution and starts
 * a fresh running scene. It also converts between bottom-left design points and the top-left
 * coordinates of the touch and pixel helpers. SetUp must run before any step, touch or pixel call,
 * and TearDown drops the scene before the base fixture tears down. Cached screen metrics are
 * forgotten on both sides of each test.
 */
#include "support/game/ScreenFixture.h"

#include <algorithm>
#include <cmath>

#include "director/Director.h"
#include "platform/GLView.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"
#include "screens/ScreenMetrics.h"
#include "PackLayout.h"

namespace e2d_test {

namespace {

std::vector<std::string> gameSearchPaths()
{
    // The empty path is searched before the game's own paths.
    std::vector<std::string> paths = {""};
    const std::vector<std::string>& game = content::layout::searchPaths();
    paths.insert(paths.end(), game.begin(), game.end());
    return paths;
}

} // namespace

ScreenFixture::ScreenFixture() : pack(gameSearchPaths())
{
}

void ScreenFixture::SetUp()
{
    RenderFixture::SetUp();
    if (HasFatalFailure())
        return;
    // Cached metrics are dropped before the design size changes, so nothing reuses an earlier
    // test's values.
    ScreenMetrics::forgetForTesting();
    glView()->setDesignResolutionSize(kWidth, kHeight, e2d::ResolutionPolicy::FIXED_HEIGHT);
    scene = e2d::Scene::create();
    director()->runWithScene(scene);
    // The director may need a few frames to make the new scene current; up to three are stepped
    // before asserting.
    for (int i = 0; i < 3 && director()->getRunningScene() != scene; ++i)
        step();
    ASSERT_EQ(director()->getRunningScene(), scene);
}

void ScreenFixture::TearDown()
{
    scene = nullptr;
    RenderFixture::TearDown();
    ScreenMetrics::forgetForTesting();
}

void ScreenFixture::loadSheet(const std::string& sheet, const std::vector<FlatFrame>& frames)
{
    pack.writeSheet(sheet, frames);
    e2d::SpriteFrameCache* cache = e2d::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile(sheet);
    ASSERT_TRUE(cache->isSpriteFramesWithFileLoaded(sheet)) << sheet;
}

void ScreenFixture::step(int count)
{
    stepFrames(count);
}

void ScreenFixture::stepSeconds(float seconds)
{
    // Frames are 1/60 s: 0.5 s steps 30 frames, 0.01 s rounds up to 1, and 0 still steps 1.
    step(std::max(1, static_cast<int>(std::ceil(seconds * 60.0f))));
}

void ScreenFixture::tap(float x, float y, std::intptr_t id)
{
    down(x, y, id);
    up(x, y, id);
}

void ScreenFixture::down(float x, float y, std::intptr_t id)
{
    // The view's touch entry points count y from the top, so design y becomes kHeight - y.
    touchDown(id, x, kHeight - y);
}

void ScreenFixture::move(float x, float y, std::intptr_t id)
{
    touchMove(id, x, kHeight - y);
}

void ScreenFixture::up(float x, float y, std::intptr_t id)
{
    touchUp(id, x, kHeight - y);
}

Rgba ScreenFixture::pixel(int x, int y) const
{
    // Rows are read from the top, so design y 0 is row kHeight - 1.
    return pixelAt(x, kHeight - 1 - y);
}

::testing::AssertionResult ScreenFixture::pixelNear(int x, int y, const Rgba& expected,
                                                    int tolerance) const
{
    return pixelIs(x, kHeight - 1 - y, expected, tolerance);
}

} // namespace e2d_test
