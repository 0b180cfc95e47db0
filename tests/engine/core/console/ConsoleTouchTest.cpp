#include "ConsoleFixture.h"

#include "core/events/EventDispatcher.h"
#include "core/events/EventListenerTouchOneByOne.h"
#include "core/events/Touch.h"
#include "scene/Scene.h"

namespace {

using e2d_test::prompt;
using e2d_test::RecordingView;

struct Seen
{
    char phase;
    float x;
    float y;
    e2d::Touch* touch;
};

/** Simulated touches reach a touch listener through the GL view when one is set, and straight
 *  through the dispatcher when none is. */
class ConsoleTouchTest : public e2d_test::ConsoleFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        if (GetParam())
        {
            RecordingView* view = new RecordingView(320, 568, &log);
            director->setOpenGLView(view);
            view->release();
        }
        e2d::Scene* scene = e2d::Scene::create();
        director->runWithScene(scene);
        startAndSkip();
        frame();
        ASSERT_EQ(director->getRunningScene(), scene);

        auto* listener = e2d::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](e2d::Touch* touch, e2d::Event*) {
            record('B', touch);
            return true;
        };
        listener->onTouchMoved = [this](e2d::Touch* touch, e2d::Event*) { record('M', touch); };
        listener->onTouchEnded = [this](e2d::Touch* touch, e2d::Event*) { record('E', touch); };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    }

    void record(char phase, e2d::Touch* touch)
    {
        const e2d::Vec2 point = touch->getLocationInView();
        seen.push_back({phase, point.x, point.y, touch});
    }

    std::vector<Seen> seen;
};

TEST_P(ConsoleTouchTest, TapBeginsAndEndsOneTouchAtThePoint)
{
    EXPECT_EQ(ask("touch tap 10 20"), prompt());
    EXPECT_TRUE(seen.empty());
    runScheduler();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].phase, 'B');
    EXPECT_EQ(seen[1].phase, 'E');
    for (const Seen& s : seen)
    {
        EXPECT_FLOAT_EQ(s.x, 10.0f);
        EXPECT_FLOAT_EQ(s.y, 20.0f);
        EXPECT_EQ(s.touch, seen[0].touch);
    }
}

TEST_P(ConsoleTouchTest, SwipeBeginsMovesNineTimesAndEnds)
{
    EXPECT_EQ(ask("touch swipe 0 0 10 5"), prompt());
    runScheduler();
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen.front().phase, 'B');
    EXPECT_FLOAT_EQ(seen.front().x, 0.0f);
    EXPECT_FLOAT_EQ(seen.front().y, 0.0f);
    // The minor step is 5/10, 5/9, ... 5/2: the counter shrinks along the path.
    double y = 0.0;
    for (int i = 1; i <= 9; ++i)
    {
        SCOPED_TRACE(i);
        y += 5.0 / (11 - i);
        EXPECT_EQ(seen[i].phase, 'M');
        EXPECT_FLOAT_EQ(seen[i].x, static_cast<float>(i));
        EXPECT_NEAR(seen[i].y, y, 1e-4);
    }
    EXPECT_EQ(seen.back().phase, 'E');
    EXPECT_FLOAT_EQ(seen.back().x, 10.0f);
    EXPECT_FLOAT_EQ(seen.back().y, 5.0f);
    for (const Seen& s : seen)
        EXPECT_EQ(s.touch, seen[0].touch);
}

TEST_P(ConsoleTouchTest, SwipeAlongTheMinorAxisAndShortSwipes)
{
    struct Case
    {
        const char* line;
        std::vector<Seen> expected;
    };
    const Case cases[] = {
        // dy > dx: y steps by 1 towards the end, x by dx/dy.
        {"touch swipe 4 8 2 4",
         {{'B', 4, 8, nullptr}, {'M', 3.5f, 7, nullptr}, {'M', 2.8333333f, 6, nullptr},
          {'M', 1.8333333f, 5, nullptr}, {'E', 2, 4, nullptr}}},
        // A longer extent of at most 1 has no moves.
        {"touch swipe 0 0 1 1", {{'B', 0, 0, nullptr}, {'E', 1, 1, nullptr}}},
        {"touch swipe -2.5 1e2 -2.5 1e2", {{'B', -2.5f, 100, nullptr}, {'E', -2.5f, 100, nullptr}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        seen.clear();
        EXPECT_EQ(ask(c.line), prompt());
        runScheduler();
        ASSERT_EQ(seen.size(), c.expected.size());
        for (std::size_t i = 0; i < seen.size(); ++i)
        {
            EXPECT_EQ(seen[i].phase, c.expected[i].phase) << i;
            EXPECT_NEAR(seen[i].x, c.expected[i].x, 1e-4) << i;
            EXPECT_NEAR(seen[i].y, c.expected[i].y, 1e-4) << i;
        }
    }
}

TEST_P(ConsoleTouchTest, WordsThatDoNotFitAnswerOneLineAndQueueNothing)
{
    const char* const lines[] = {
        "touch tap 10",
        "touch tap 10 abc",
        "touch tap  10 20",
        "touch tap 10 20 30",
        "touch tap 10px 20",
        "touch tap 1e40 0",
        "touch tap nan 0",
        "touch tap inf 0",
        "touch swipe 0 0 10",
        "touch swipe 0 0 10 5 6",
        // The swipe queues one move per unit of its longer side: it has a bound.
        "touch swipe 0 0 1e30 0",
        "touch swipe 0 -1e30 0 1e30",
        "touch swipe 0 0 0 16385",
        "touch swipe -3e38 0 3e38 0",
    };
    for (const char* line : lines)
    {
        SCOPED_TRACE(line);
        EXPECT_EQ(ask(line), "touch: invalid arguments.\n" + prompt());
    }
    runScheduler();
    EXPECT_TRUE(seen.empty());
}

INSTANTIATE_TEST_SUITE_P(ViewOrDispatcher, ConsoleTouchTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ThroughTheGLView")
                                               : std::string("StraightToTheDispatcher");
                         });

} // namespace
