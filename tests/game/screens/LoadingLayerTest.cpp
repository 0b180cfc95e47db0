// The loading screen: the pace drawn from ten random numbers, the gauge following it frame by
// frame up to the delegate's call, a screen without a delegate, taps that change nothing, the
// gauge's pixels, and the walking mascot.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>

#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "scene/ProgressTimer.h"
#include "screens/LoadingDelegate.h"
#include "screens/LoadingLayer.h"
#include "screens/MedjedSprite.h"
#include "screens/MeterSprite.h"
#include "screens/ModalSheet.h"
#include "story/GameRandom.h"
#include "OptionScreenSupport.h"

namespace {

using namespace e2d_test;

// One frame at 60 frames per second: the length of each `step()`, the pacer's one-frame start
// offset, and the slack allowed when the delegate's time is compared with the pacing total.
constexpr float kFrame = 1.0f / 60.0f;

// Counts `loadingCompleted` calls and stamps each one with the world's elapsed time, so a test can
// check both that the call came once and when it came.
class RecordingDelegate : public LoadingDelegate
{
public:
    // The world pointer is only stored and read, so the world must outlive the delegate.
    explicit RecordingDelegate(const GameWorld* world) : _world(world) {}
    void loadingCompleted() override
    {
        // Every call increments the count and overwrites `at`, so after several calls `at` holds
        // the last one; -1 means no call was made.
        ++calls;
        at = _world->elapsed();
    }
    int calls = 0;
    double at = -1.0;

private:
    const GameWorld* _world;
};

// `pacingFor` is checked as a pure function of ten draws: each row gives the expected total, the
// six step weights and both targets, and each step's duration must be its share of the total. For
// the first row the weights 5,5,5,20,20,5 sum to 60, so with a total of 4.0 the three short steps
// get 4×5/60 ≈ 0.333 s each and the two climbs 4×20/60 ≈ 1.333 s each.
TEST(LoadingPacingTest, TenDrawsGiveTheTotalTheSixStepsAndBothTargets)
{
    struct Row
    {
        std::array<std::uint32_t, 10> draws;
        float total;
        // d, a, e, b, f, c: the delay, climb, delay, climb, delay and fill weights.
        std::array<int, 6> weights;
        float first, second;
    };
    // Across the rows the total stays between 4.0 and 5.0 s, the range the on-screen test asserts
    // for a random pacing.
    const Row rows[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4.0f, {5, 5, 5, 20, 20, 5}, 40.0f, 80.0f},
        {{7, 3, 30, 12, 0, 9, 41, 5, 17, 4},
         4.7f,
         {5, 8, 14, 29, 40, 17},
         4500.0f / 126.0f,
         10200.0f / 126.0f},
        // The largest draws: remainders 3 of 11 and of 21, low bits 15.
        {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
          0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
         4.3f,
         {20, 20, 20, 23, 23, 20},
         4300.0f / 109.0f,
         8600.0f / 109.0f},
        {{10, 16, 20, 31, 47, 63, 20, 0, 20, 10},
         5.0f,
         {20, 5, 20, 40, 40, 20},
         4000.0f / 130.0f,
         10000.0f / 130.0f}, // lowest y1
        {{21, 0, 0, 0, 0, 0, 0, 20, 0, 0}, 5.0f, {5, 5, 5, 20, 20, 5}, 50.0f, 10000.0f / 120.0f},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 10},
         4.0f,
         {5, 5, 5, 20, 20, 5},
         4000.0f / 110.0f,
         8000.0f / 110.0f}, // lowest y2
        {{0, 0, 0, 0, 0, 0, 0, 20, 20, 0},
         4.0f,
         {5, 5, 5, 20, 20, 5},
         6000.0f / 140.0f,
         12000.0f / 140.0f}, // highest y2
    };
    // Each row is run independently; a failure is labelled with the row's first draw.
    for (const Row& row : rows)
    {
        const LoadingLayer::Pacing pacing = LoadingLayer::pacingFor(row.draws);
        SCOPED_TRACE(row.draws[0]);
        EXPECT_FLOAT_EQ(pacing.total, row.total);
        // The weight sum is the denominator of every share, for example 60 for the all-zero draws.
        const int sum = std::accumulate(row.weights.begin(), row.weights.end(), 0);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(pacing.durations[i], row.total * float(row.weights[i]) / float(sum), 1e-5f)
                << "step " << i;
        // The six durations must add up to the total, so the steps follow each other with no gap
        // or overlap before the end.
        EXPECT_NEAR(std::accumulate(pacing.durations.begin(), pacing.durations.end(), 0.0f),
                    row.total, 1e-5f);
        // The targets are compared as fractions such as 4500/126 ≈ 35.714, which is why the
        // tolerance is looser than for the durations.
        EXPECT_NEAR(pacing.firstTarget, row.first, 1e-4f);
        EXPECT_NEAR(pacing.secondTarget, row.second, 1e-4f);
    }
    // The extremes of the two targets.
    EXPECT_NEAR(LoadingLayer::pacingFor({0, 0, 0, 0, 0, 0, 0, 0, 20, 10}).firstTarget, 30.77f,
                0.01f);
    EXPECT_NEAR(LoadingLayer::pacingFor({0, 0, 0, 0, 0, 0, 0, 20, 0, 0}).firstTarget, 50.0f, 0.01f);
    // These are the same draws as the row marked lowest y2, now checked against its rounded value
    // 8000/110 ≈ 72.73.
    EXPECT_NEAR(LoadingLayer::pacingFor({0, 0, 0, 0, 0, 0, 0, 0, 0, 10}).secondTarget, 72.73f,
                0.01f);
    // The same draws as the row marked highest y2: 12000/140 ≈ 85.71.
    EXPECT_NEAR(LoadingLayer::pacingFor({0, 0, 0, 0, 0, 0, 0, 20, 20, 0}).secondTarget, 85.71f,
                0.01f);
}

// Reuses `OptionScreenTest`'s world and its helpers for opening a layer, stepping and advancing
// the clock, and finding nodes by child path.
class LoadingLayerTest : public OptionScreenTest
{
};

// Steps frame by frame through the whole pacing plus half a second. The gauge must never fall,
// must stay empty through the first delay, must pass through an in-between value, and must end at
// exactly 100 with a single delegate call close to the total.
TEST_F(LoadingLayerTest, TheGaugeClimbsWithThePacerAndTheDelegateIsToldOnceAtTheEnd)
{
    RecordingDelegate delegate(&world());
    LoadingLayer* loading = open(LoadingLayer::create(&delegate));
    ASSERT_NE(loading, nullptr);
    // The pacer's first frame on screen counts no time: its clock starts a frame later.
    const double start = world().elapsed() + kFrame;
    // The pacing is read once because the layer has already made its draws when it was created.
    const LoadingLayer::Pacing pacing = loading->getPacing();
    // A random pacing must fall within the same 4 to 5 second range the table covers.
    ASSERT_GE(pacing.total, 4.0f);
    ASSERT_LE(pacing.total, 5.0f);
    // The gauge is found under the child path "1/5"; the checks below also fix the starting state
    // of the nodes at "1/3", "1/3/4" and "1/6".
    auto* gauge = find<MeterSprite>("1/5");
    ASSERT_NE(gauge, nullptr);
    EXPECT_FALSE(find<e2d::Node>("1/3")->isVisible()) << "the start button's menu is hidden";
    EXPECT_FALSE(find<e2d::MenuItem>("1/3/4")->isEnabled());
    EXPECT_TRUE(find<e2d::Node>("1/6")->isVisible());

    // `last` holds the previous frame's percentage so that each new value can be checked against
    // it for a drop.
    float last = 0.0f;
    bool rose = false;
    // Running half a second past the total catches a late delegate call or a second one.
    while (world().elapsed() - start < pacing.total + 0.5)
    {
        step();
        const float percentage = gauge->getPercentage();
        const double t = world().elapsed() - start;
        EXPECT_GE(percentage, last) << "at " << t << " s";
        // One frame is subtracted from the first delay so that a frame ending right at its
        // boundary is not held to zero.
        if (t < pacing.durations[0] - kFrame)
        {
            EXPECT_EQ(percentage, 0.0f) << "during the first delay, at " << t << " s";
        }
        // `rose` is set only by a value strictly between 0 and 100, so a gauge that jumps straight
        // from empty to full fails.
        rose = rose || (percentage > 0.0f && percentage < 100.0f);
        last = percentage;
    }
    EXPECT_TRUE(rose);
    EXPECT_EQ(last, 100.0f);
    EXPECT_EQ(delegate.calls, 1);
    // The call may land up to one frame late, plus 1 ms for float rounding.
    EXPECT_NEAR(delegate.at - start, pacing.total, kFrame + 1e-3);
    EXPECT_FALSE(find<e2d::Node>("1/6")->isVisible()) << "the loading text goes";
}

// A null delegate must not stop the gauge or the hiding of the text.
TEST_F(LoadingLayerTest, WithoutADelegateTheGaugeStillFillsAndTheTextGoes)
{
    LoadingLayer* loading = open(LoadingLayer::create(nullptr));
    ASSERT_NE(loading, nullptr);
    // Advancing 0.1 s past the total leaves room for the last frame to finish.
    advance(loading->getPacing().total + 0.1f);
    EXPECT_EQ(find<MeterSprite>("1/5")->getPercentage(), 100.0f);
    EXPECT_FALSE(find<e2d::Node>("1/6")->isVisible());
}

// Taps on the hidden start button, the gauge, the mascot and two opposite corners must neither end
// loading early nor reach any handler.
TEST_F(LoadingLayerTest, TapsAnywhereChangeNothing)
{
    RecordingDelegate delegate(&world());
    LoadingLayer* loading = open(LoadingLayer::create(&delegate));
    ASSERT_NE(loading, nullptr);
    const e2d::Size window = world().designSize();
    // Where the hidden button lies, the gauge, the mascot and the corners.
    const e2d::Vec2 places[] = {middleOf(find<e2d::Node>("1/3/4")),
                                middleOf(find<e2d::Node>("1/5")), middleOf(find<e2d::Node>("1/2")),
                                e2d::Vec2(1, 1), e2d::Vec2(window.width - 1, window.height - 1)};
    // Each tap is followed by a step so that it is handled before the next one.
    for (const e2d::Vec2& place : places)
    {
        world().tapAt(place.x, place.y);
        step();
    }
    EXPECT_EQ(delegate.calls, 0);
    // The fixture's click count and call list must also stay empty, not only the delegate's count.
    EXPECT_EQ(clicks(), 0);
    EXPECT_TRUE(calls().empty());
    // After the taps, a full total of further time still gives exactly one call, so the taps
    // neither ended the pacer early nor stopped it.
    advance(loading->getPacing().total);
    EXPECT_EQ(delegate.calls, 1);
}

// The layer takes its ten draws from `GameRandom::next` in order, so the same seed must give the
// same pacing as `pacingFor` applied to those draws.
TEST_F(LoadingLayerTest, ThePacerTakesTenDrawsInOrder)
{
    // The same seed gives the same ten numbers to the pacer.
    std::array<std::uint32_t, 10> draws;
    {
        // This block's seeding ends before the second `SeededGameRandom(77)` is made, so the layer
        // draws the same sequence from its start.
        SeededGameRandom again(77);
        for (std::uint32_t& draw : draws)
            draw = GameRandom::next();
    }
    SeededGameRandom seeded(77);
    LoadingLayer* loading = open(LoadingLayer::create(nullptr));
    ASSERT_NE(loading, nullptr);
    const LoadingLayer::Pacing expected = LoadingLayer::pacingFor(draws);
    // Exact equality holds because identical draws must give identical floats.
    EXPECT_EQ(loading->getPacing().total, expected.total);
    EXPECT_EQ(loading->getPacing().durations, expected.durations);
    EXPECT_EQ(loading->getPacing().firstTarget, expected.firstTarget);
    EXPECT_EQ(loading->getPacing().secondTarget, expected.secondTarget);
}

// Draws a bare meter and samples pixels at a quarter and three quarters of its width, at mid
// height, to see which picture shows at 0, 100 and 50 percent.
TEST_F(LoadingLayerTest, AtHalfTheGaugeIsFullOnTheLeftAndEmptyOnTheRight)
{
    ModalSheet sheet;
    MeterSprite* meter = MeterSprite::create("loading_gage_empty.png", "loading_gage_full.png");
    ASSERT_NE(meter, nullptr);
    e2d::Scene* scene = e2d::Scene::create();
    const e2d::Size window = world().designSize();
    meter->setPosition(window.width * 0.5f, window.height * 0.5f);
    scene->addChild(meter);
    world().runScene(scene);
    // The box is taken after `runScene` so the sampled points are in window coordinates.
    const e2d::Rect box = meter->getBoundingBox();
    const float y = box.getMidY();
    const float left = box.getMinX() + box.size.width * 0.25f;
    const float right = box.getMinX() + box.size.width * 0.75f;

    // At 0 percent both sample points show the empty picture.
    meter->setPercentage(0.0f);
    world().drawFrame();
    const GameWorld::Rgba empty = world().pixel(left, y);
    EXPECT_EQ(world().pixel(right, y), empty);
    meter->setPercentage(100.0f);
    world().drawFrame();
    const GameWorld::Rgba full = world().pixel(right, y);
    EXPECT_EQ(world().pixel(left, y), full);
    // Without two different colours the 50 percent check could not tell full from empty.
    ASSERT_NE(full, empty) << "the two gauge pictures differ";

    // At half, the left quarter is full and the right quarter empty: the fill grows from the left
    // edge.
    meter->setPercentage(50.0f);
    world().drawFrame();
    EXPECT_EQ(world().pixel(left, y), full);
    EXPECT_EQ(world().pixel(right, y), empty);
}

// `create` refuses a null or unknown name for either frame. A good meter holds a horizontal bar
// timer that fills from the left, starts full, sits at the meter's centre and clamps its
// percentage to 0..100.
TEST_F(LoadingLayerTest, AGaugeNeedsBothFramesAndClampsItsPercentage)
{
    ModalSheet sheet;
    EXPECT_EQ(MeterSprite::create(nullptr, "loading_gage_full.png"), nullptr);
    EXPECT_EQ(MeterSprite::create("loading_gage_empty.png", nullptr), nullptr);
    EXPECT_EQ(MeterSprite::create("loading_gage_empty.png", "no_such_frame.png"), nullptr);
    EXPECT_EQ(MeterSprite::create("no_such_frame.png", "loading_gage_full.png"), nullptr);
    MeterSprite* meter = MeterSprite::create("loading_gage_empty.png", "loading_gage_full.png");
    ASSERT_NE(meter, nullptr);
    // A midpoint of (0,0) with a change rate of (1,0) makes the bar grow left to right with its
    // height fixed.
    e2d::ProgressTimer* bar = meter->getBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getType(), e2d::ProgressTimer::Type::BAR);
    EXPECT_EQ(bar->getMidpoint(), e2d::Vec2(0, 0));
    EXPECT_EQ(bar->getBarChangeRate(), e2d::Vec2(1, 0));
    EXPECT_EQ(meter->getPercentage(), 100.0f);
    EXPECT_EQ(bar->getPosition(), e2d::Vec2(meter->getContentSize().width * 0.5f,
                                            meter->getContentSize().height * 0.5f));
    // Values outside 0..100 are clamped: 140 reads back as 100 and -3 as 0.
    meter->setPercentage(140.0f);
    EXPECT_EQ(meter->getPercentage(), 100.0f);
    meter->setPercentage(-3.0f);
    EXPECT_EQ(meter->getPercentage(), 0.0f);
}

// The mascot tests share the option-screen world, whose window is 320 wide unless a subclass
// changes the frame.
class MedjedSpriteTest : public OptionScreenTest
{
};

TEST_F(MedjedSpriteTest, OneUpdateWalksTurnsOrWrapsAsItsModeSays)
{
    // The column is the window's width here: left bound 0, right bound 320; the figure is 48
    // wide.
    struct Row
    {
        int mode;
        bool flipped;
        float x;
        float speed;
        float dt;
        float expectedX;
        bool expectedFlipped;
    };
    // The distance of one 1/60 s update at speed 1, about 0.4167, which means 25 units per second;
    // the 0.5 s row moves 12.5.
    const float step = 25.0f / 60.0f;
    // Mode 1 and mode 3 walk left when unflipped and right when flipped, and flip once the new x
    // is past -48 (left bound - width) or past 368 (right bound + width). For example -47.7 -
    // 0.4167 ≈ -48.12 turns, but -47.5 gives ≈ -47.92 and does not. Mode 2 walks left whether
    // flipped or not and wraps to 368 instead of turning. Modes 0 and 7 do not move.
    const Row rows[] = {
        {1, false, 160.0f, 1.0f, kFrame, 160.0f - step, false},
        {1, true, 160.0f, 1.0f, kFrame, 160.0f + step, true},
        {1, false, -47.7f, 1.0f, kFrame, -47.7f - step, true},  // past left − w: turns
        {1, false, -47.5f, 1.0f, kFrame, -47.5f - step, false}, // not yet past it
        {1, true, 367.7f, 1.0f, kFrame, 367.7f + step, false},  // past right + w: turns
        {1, true, 367.5f, 1.0f, kFrame, 367.5f + step, true},
        {3, false, -47.7f, 1.0f, kFrame, -47.7f - step, true},
        {3, true, 367.7f, 1.0f, kFrame, 367.7f + step, false},
        {3, true, 160.0f, 1.0f, kFrame, 160.0f + step, true},
        {2, false, -47.7f, 1.0f, kFrame, 368.0f, false}, // wraps beyond the right edge
        {2, true, 100.0f, 1.0f, kFrame, 100.0f - step, true},
        {2, false, -47.5f, 1.0f, kFrame, -47.5f - step, false},
        {0, false, 160.0f, 1.0f, kFrame, 160.0f, false},
        {7, true, 160.0f, 1.0f, kFrame, 160.0f, true},
        {1, false, -48.0f, 0.0f, kFrame, -48.0f, false}, // speed 0: no move, no turn
        {1, false, 160.0f, 2.0f, kFrame, 160.0f - 2.0f * step, false},
        {1, false, 160.0f, 1.0f, 0.5f, 160.0f - 12.5f, false},
    };
    // Each row uses a fresh mascot, so one row's changes cannot leak into the next.
    for (const Row& row : rows)
    {
        MedjedSprite* mascot = MedjedSprite::create("main_medjed.png", row.mode);
        ASSERT_NE(mascot, nullptr);
        // The width of 48 and the bounds 0 and 320 are what the row values were worked out from.
        ASSERT_FLOAT_EQ(mascot->getBoundingBox().size.width, 48.0f);
        EXPECT_FLOAT_EQ(mascot->getLeftBound(), 0.0f);
        EXPECT_FLOAT_EQ(mascot->getRightBound(), 320.0f);
        EXPECT_EQ(mascot->getSpeed(), 1.0f);
        // A speed of 0 leaves -48 in place, and -48 is not past -48, so that row does not turn
        // either.
        mascot->setSpeed(row.speed);
        mascot->setFlippedX(row.flipped);
        mascot->setPosition(row.x, 200.0f);
        mascot->update(row.dt);
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " x " << row.x);
        EXPECT_NEAR(mascot->getPositionX(), row.expectedX, 1e-4f);
        // Updates never change y.
        EXPECT_EQ(mascot->getPositionY(), 200.0f);
        EXPECT_EQ(mascot->isFlippedX(), row.expectedFlipped);
    }
}

// Starting at 160, unflipped and walking left at 25 units per second, the mascot reaches -48 after
// about 8.3 s, then crosses 416 units to 368 in about 16.6 s and walks back in another 16.6 s.
// Three turns fit well inside the 3600 frames (60 s).
TEST_F(MedjedSpriteTest, WalkingToAndFroLeavesTheColumnBeforeEachTurn)
{
    MedjedSprite* mascot = MedjedSprite::create("main_medjed.png", 1);
    ASSERT_NE(mascot, nullptr);
    mascot->setPosition(160.0f, 300.0f);
    std::vector<float> turns;
    bool flipped = mascot->isFlippedX();
    for (int i = 0; i < 60 * 60; ++i)
    {
        mascot->update(kFrame);
        if (mascot->isFlippedX() != flipped)
        {
            flipped = mascot->isFlippedX();
            turns.push_back(mascot->getPositionX());
        }
    }
    ASSERT_GE(turns.size(), 3u);
    // The x is recorded after the update that turned, so each turn lies beyond the edge rather
    // than on it.
    EXPECT_LT(turns[0], -48.0f);
    EXPECT_GT(turns[1], 368.0f);
    EXPECT_LT(turns[2], -48.0f);
}

// Null and unknown picture names give no mascot. The bound and mode setters read back at once, and
// the next update uses the new values.
TEST_F(MedjedSpriteTest, BoundsFollowTheColumnOfAWideWindowAndNamesMustExist)
{
    EXPECT_EQ(MedjedSprite::create(nullptr, 1), nullptr);
    EXPECT_EQ(MedjedSprite::create("no_such_mascot.png", 1), nullptr);
    MedjedSprite* mascot = MedjedSprite::create("main_medjed.png", 2);
    ASSERT_NE(mascot, nullptr);
    mascot->setLeftBound(10.0f);
    mascot->setRightBound(20.0f);
    mascot->setMode(1);
    EXPECT_EQ(mascot->getLeftBound(), 10.0f);
    EXPECT_EQ(mascot->getRightBound(), 20.0f);
    EXPECT_EQ(mascot->getMode(), 1);
    // With bounds 10..20, the turn line is 10 - 48 = -38; -38.5 - 0.4167 ≈ -38.92 is past it, so
    // mode 1 turns on this update.
    mascot->setPosition(-38.5f, 0.0f);
    mascot->update(kFrame);
    EXPECT_TRUE(mascot->isFlippedX()) << "a new bound takes effect at the next update";
}

// A 768 × 1024 frame gives a design width above 400, so the 320-wide column is centred with a
// margin on each side.
class WideMedjedSpriteTest : public MedjedSpriteTest
{
protected:
    /** A 768 × 1024 frame: a visible width of about 426. */
    WideMedjedSpriteTest() { useFrame(768, 1024); }
};

// For a width of about 426, the left bound is (426 - 320)/2 = 53 and the right bound 373.
TEST_F(WideMedjedSpriteTest, TheBoundsAreTheEdgesOfTheCentredColumn)
{
    MedjedSprite* mascot = MedjedSprite::create("main_medjed.png", 1);
    ASSERT_NE(mascot, nullptr);
    const float window = world().designSize().width;
    ASSERT_GT(window, 400.0f);
    EXPECT_FLOAT_EQ(mascot->getLeftBound(), (window - 320.0f) * 0.5f);
    EXPECT_FLOAT_EQ(mascot->getRightBound(), (window - 320.0f) * 0.5f + 320.0f);
    // It turns once it is more than its width left of the column, not at the window's edge.
    const float turn = mascot->getLeftBound() - 48.0f;
    // Starting 0.5 inside the turn line, the first update ends about 0.083 inside it, so there is
    // no turn; the second ends about 0.33 past it and flips.
    mascot->setPosition(turn + 0.5f, 10.0f);
    mascot->update(kFrame);
    EXPECT_FALSE(mascot->isFlippedX());
    mascot->update(kFrame);
    EXPECT_TRUE(mascot->isFlippedX());
}

} // namespace
