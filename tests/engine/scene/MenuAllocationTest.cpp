#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventTouch.h"
#include "foundation/events/Touch.h"
#include "director/Director.h"
#include "renderer/Renderer.h"
#include "scene/Menu.h"
#include "scene/Scene.h"
#include "scene/TransitionFade.h"
#include "support/AllocationCounting.h"
#include "support/MenuScreen.h"

#include "LayerTestSupport.h"

namespace {

using namespace e2d;

class MenuAllocationTest : public e2d_test::SceneFixture
{
protected:
    long countedFrame()
    {
        e2d_test::CountingScope scope;
        step();
        return scope.allocations();
    }
};

TEST_F(MenuAllocationTest, ASteadyFrameOfAMenuScreenAllocatesNothingInThreeDrawCalls)
{
    Texture2D* sheet = e2d_test::makeButtonSheet();
    ASSERT_NE(sheet, nullptr);
    run(e2d_test::makeMenuScreen(sheet, 20));
    step(3);
    // Each layer breaks the batch; the twenty buttons share one.
    EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 3);
    EXPECT_EQ(countedFrame(), 0);
    EXPECT_EQ(countedFrame(), 0);
}

TEST_F(MenuAllocationTest, FramesOfAFadeBetweenScreensAllocateNothingUntilItsEnd)
{
    Texture2D* sheet = e2d_test::makeButtonSheet();
    ASSERT_NE(sheet, nullptr);
    run(e2d_test::makeMenuScreen(sheet, 20));
    step(3);
    Scene* next = e2d_test::makeMenuScreen(sheet, 20);
    director()->replaceScene(TransitionFade::create(0.8f, next));
    step();  // the switch: the fade's layer and actions are made
    ASSERT_NE(dynamic_cast<TransitionFade*>(director()->getRunningScene()), nullptr);

    std::vector<long> allocations;
    while (director()->getRunningScene() != next && allocations.size() < 60)
        allocations.push_back(countedFrame());
    ASSERT_EQ(director()->getRunningScene(), next);
    // The last two are the frame that schedules the hand-over (its one-shot timer) and the
    // hand-over itself; none before them allocates.
    ASSERT_GE(allocations.size(), 3u);
    for (size_t i = 0; i + 2 < allocations.size(); ++i)
        EXPECT_EQ(allocations[i], 0) << "frame " << i + 1 << " of the fade";
}

TEST_F(MenuAllocationTest, TouchEventsOnAMenuAllocateNothing)
{
    Texture2D* sheet = e2d_test::makeButtonSheet();
    ASSERT_NE(sheet, nullptr);
    int activations = 0;
    Menu* menu = nullptr;
    run(e2d_test::makeMenuScreen(sheet, 20, [&](Ref*) { ++activations; }, &menu));
    ASSERT_NE(menu, nullptr);
    step();

    // The first button is at the top of the column.
    const Vec2 onButton = menu->getChildren().at(0)->convertToWorldSpace(Vec2(24, 12));
    auto* touch = new Touch();
    auto* event = new EventTouch();
    event->addTouch(touch);
    EventDispatcher* dispatcher = director()->getEventDispatcher();
    const auto post = [&](EventTouch::EventCode code, float dx) {
        // View coordinates: origin top left, one point a pixel.
        touch->setTouchInfo(0, onButton.x + dx, kHeight - onButton.y);
        event->setEventCode(code);
        dispatcher->dispatchEvent(event);
    };
    const auto cycle = [&] {
        post(EventTouch::EventCode::BEGAN, 0);
        for (int i = 0; i < 10; ++i)
            post(EventTouch::EventCode::MOVED, static_cast<float>(i % 3));
        post(EventTouch::EventCode::ENDED, 0);
    };
    cycle();  // the dispatcher sorts its listeners once
    ASSERT_EQ(activations, 1);

    long allocations = 0;
    {
        e2d_test::CountingScope scope;
        cycle();
        cycle();
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(activations, 3);
    event->release();
    touch->release();
}

} // namespace
