/*
 * Drives ScrollView through scripted touches, scheduler ticks and rendered pixels, and checks its
 * offsets, zoom, delegate callbacks and clipping against worked numbers. Each test builds a view
 * with makeView or OpenScrollView::create, feeds presses through the fixture's down, move and up,
 * advances frames with step, and reads back the content offset, the container's scale or what
 * RecordingDelegate logged. OpenScrollView makes relocateContainer public and reports whether the
 * deceleration timer is scheduled, which is how the tests observe glides. The window geometry is
 * fixed by the constants below, so every expected offset comes from a 200-point window over
 * content of the stated size.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scene/actions/ActionManager.h"
#include "foundation/time/Scheduler.h"
#include "ui/controls/ScrollView.h"
#include "scene/LayerColor.h"
#include "support/LogLines.h"

#include "ExtensionTestSupport.h"

namespace {

using namespace e2d;
using e2d::extension::ScrollView;
using e2d::extension::ScrollViewDelegate;
using e2d_test::kBlack;
using e2d_test::kGreen;
using e2d_test::kRed;

// The window: 200 × 200 points with its lower-left corner at (60, 100).
constexpr float kLeft = 60;
constexpr float kBottom = 100;
constexpr float kSide = 200;
// The window spans x 60..260 and y 100..300, so a press at 200 is claimed, and upward drags of up
// to 68 points still end inside it.
constexpr float kInside = 200; // an x and a y inside the window

/** Counts and remembers the offsets the delegate heard. */
struct RecordingDelegate : ScrollViewDelegate
{
    // Appends the offset read back at call time, so tests can compare the exact sequence of
    // scrolls, repeats included.
    void scrollViewDidScroll(ScrollView* view) override
    {
        offsets.push_back(view->getContentOffset());
    }
    // Only counts calls; pinch tests compare the count, not the scale that was reached.
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }

    std::vector<Vec2> offsets;
    int zooms = 0;
};

/** Opens the protected steps the tests drive or look at. */
class OpenScrollView : public ScrollView
{
public:
    // Constructs the view, initialises it with the given window size and no container, then
    // autoreleases it as the engine's create functions do; the tests keep each view by adding it
    // to the scene or to a parent.
    static OpenScrollView* create(const Size& size)
    {
        auto* view = new OpenScrollView();
        view->initWithViewSize(size, nullptr);
        view->autorelease();
        return view;
    }
    using ScrollView::relocateContainer;

    // Reports a glide as the decelerateScrolling selector being scheduled for this view; the
    // const_cast is there because the scheduler takes a non-const target.
    bool isGliding() const
    {
        return _scheduler->isScheduled(E2D_SCHEDULE_SELECTOR(OpenScrollView::decelerateScrolling),
                                       const_cast<OpenScrollView*>(this));
    }
};

::testing::AssertionResult vecNear(const Vec2& actual, const Vec2& expected)
{
    // Allows 1e-3 on each component and, on failure, prints both vectors so the message shows
    // which axis is off.
    if (std::fabs(actual.x - expected.x) <= 1e-3f && std::fabs(actual.y - expected.y) <= 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << "), expected ("
                                         << expected.x << ", " << expected.y << ")";
}

// The recorder lives for one test and becomes the delegate of every view that makeView builds.
class ScrollViewTest : public e2d_test::ExtensionFixture
{
protected:
    /** A view in the scene over content of `content` points, told to `direction`. */
    OpenScrollView* makeView(const Size& content,
                             ScrollView::Direction direction = ScrollView::Direction::VERTICAL)
    {
        // Every view made here shares the 200 × 200 window at (60, 100), and every offset in the
        // tests is measured against it.
        OpenScrollView* view = OpenScrollView::create(Size(kSide, kSide));
        view->setPosition(Vec2(kLeft, kBottom));
        view->setContentSize(content);
        view->setDirection(direction);
        view->setDelegate(&recorder);
        scene->addChild(view);
        return view;
    }

    /** Presses at (x, y), passes the threshold upwards and ends `more` points further up. */
    void dragUp(float x, float y, float more, std::intptr_t id = 1)
    {
        // The 8-point step clears the 7-point threshold but moves nothing, so only `more` shifts
        // the content: dragUp(..., 10) from an offset of −200 leaves −190.
        down(x, y, id);
        move(x, y + 8, id);
        if (more != 0)
            move(x, y + 8 + more, id);
    }

    float offsetY(ScrollView* view) const { return view->getContentOffset().y; }

    RecordingDelegate recorder;
};

TEST_F(ScrollViewTest, InitialisationGivesTheWindowItsSizeAndTheContainerTheRest)
{
    OpenScrollView* view = makeView(Size(300, 600));
    EXPECT_TRUE(view->getViewSize().equals(Size(kSide, kSide)));
    EXPECT_TRUE(view->getBoundingBox().equals(Rect(kLeft, kBottom, kSide, kSide)));
    EXPECT_TRUE(view->getContentSize().equals(Size(300, 600)));
    EXPECT_TRUE(view->getContainer()->getContentSize().equals(Size(300, 600)));
    EXPECT_TRUE(view->isBounceable());
    EXPECT_TRUE(view->isClippingToBounds());
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_EQ(view->getMinScale(), 1.0f);
    EXPECT_EQ(view->getMaxScale(), 1.0f);
    // The minimum offset is the window size minus the content size on each axis: (200 − 300, 200 −
    // 600) = (−100, −400).
    EXPECT_EQ(view->minContainerOffset(), Vec2(-100, -400));

    // Every form of addChild lands in the container.
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    view->addChild(a);
    view->addChild(b, 3);
    view->addChild(c, 1, "c");
    EXPECT_EQ(a->getParent(), view->getContainer());
    EXPECT_EQ(b->getParent(), view->getContainer());
    EXPECT_EQ(c->getParent(), view->getContainer());
    // The container is the view's only direct child.
    EXPECT_EQ(view->getChildrenCount(), 1);

    // A view made with no arguments gets a 200 × 200 window that scrolls both ways.
    ScrollView* plain = ScrollView::create();
    EXPECT_TRUE(plain->getViewSize().equals(Size(200, 200)));
    EXPECT_EQ(plain->getDirection(), ScrollView::Direction::BOTH);
}

TEST_F(ScrollViewTest, ADragMovesNothingBeforeSevenPointsAndNothingOnTheStepThatPassesThem)
{
    OpenScrollView* view = makeView(Size(kSide, 600));
    view->setContentOffset(Vec2(0, -200));
    recorder.offsets.clear();

    // 6.9 points is under the 7-point threshold, so the touch does not count as a move yet.
    down(kInside, kInside);
    move(kInside, kInside + 6.9f);
    EXPECT_EQ(offsetY(view), -200);
    EXPECT_TRUE(recorder.offsets.empty());
    EXPECT_FALSE(view->isTouchMoved());

    // Past the threshold: the step itself moves nothing, though the delegate hears it.
    move(kInside, kInside + 7.5f);
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_EQ(offsetY(view), -200);
    EXPECT_EQ(recorder.offsets.size(), 1u);

    // From then on the content follows the finger one to one.
    move(kInside, kInside + 17.5f);
    // Ten more points up give −200 + 10; moving the finger 5 points back down then lowers the
    // offset to −195.
    EXPECT_FLOAT_EQ(offsetY(view), -190);
    move(kInside, kInside + 12.5f);
    EXPECT_FLOAT_EQ(offsetY(view), -195);
    up(kInside, kInside + 12.5f);
}

TEST_F(ScrollViewTest, AHorizontalDragIgnoresTheOtherAxisAndBothMeasuresTheLength)
{
    OpenScrollView* wide = makeView(Size(600, kSide), ScrollView::Direction::HORIZONTAL);
    wide->setContentOffset(Vec2(-200, 0));
    down(kInside, kInside);
    move(kInside, kInside + 30); // along the wrong axis: no drag
    EXPECT_FALSE(wide->isTouchMoved());
    // Eight points left along the scroll axis pass the threshold, and the next 10 points left give
    // −200 − 10, while the y changes are ignored.
    move(kInside - 8, kInside + 30);
    move(kInside - 18, kInside + 50);
    EXPECT_TRUE(vecNear(wide->getContentOffset(), Vec2(-210, 0)));
    up(kInside - 18, kInside + 50);
    wide->removeFromParent();

    OpenScrollView* both = makeView(Size(600, 600), ScrollView::Direction::BOTH);
    both->setContentOffset(Vec2(-200, -200));
    down(kInside, kInside);
    move(kInside + 5, kInside + 5); // 7.07 points along the diagonal
    EXPECT_TRUE(both->isTouchMoved());
    // After the threshold step, moving the finger by (+10, +20) moves the content by the same
    // vector: (−190, −180).
    move(kInside + 15, kInside + 25);
    EXPECT_TRUE(vecNear(both->getContentOffset(), Vec2(-190, -180)));
    up(kInside + 15, kInside + 25);
}

TEST_F(ScrollViewTest, PastItsLimitsTheContentFollowsAtAThirdOfTheFingersSpeed)
{
    OpenScrollView* view = makeView(Size(kSide, 600));
    view->setContentOffset(Vec2(0, -400)); // the top of the content at the top of the window

    // A step that starts at a limit is whole; steps that start beyond it are damped.
    dragUp(kInside, kInside, 0);
    // From 208 down to 188 is a 20-point step that starts at the minimum −400, so it applies whole
    // and the offset becomes −420.
    move(kInside, kInside - 12);
    EXPECT_FLOAT_EQ(offsetY(view), -420);
    // This 20-point step starts beyond the limit and is scaled by 0.35, giving −427.
    move(kInside, kInside - 32);
    EXPECT_FLOAT_EQ(offsetY(view), -420 - 20 * 0.35f);
    up(kInside, kInside - 32);

    // An offset of 0 is the maximum: the 10-point step that starts there applies whole (10), and
    // the next 10 points apply at 0.35, giving 13.5.
    view->setContentOffset(Vec2::ZERO);
    dragUp(kInside, kInside, 10);
    EXPECT_FLOAT_EQ(offsetY(view), 10);
    move(kInside, kInside + 28);
    EXPECT_FLOAT_EQ(offsetY(view), 13.5f);
    up(kInside, kInside + 28);
}

TEST_F(ScrollViewTest, OffsetsAreClampedOnlyWhenNotBounceable)
{
    OpenScrollView* view = makeView(Size(300, 600), ScrollView::Direction::BOTH);
    struct Case
    {
        Vec2 offset;
        bool bounceable;
        Vec2 expected;
    };
    // The limits are (0, 0) and (−100, −400). A bounceable view takes offsets as given; otherwise
    // each component is clamped, so (50, 60) becomes (0, 0), (−500, −900) becomes (−100, −400),
    // and (−30, −100), already in range, is kept.
    const Case cases[] = {
        {{50, 60}, true, {50, 60}},        {{-500, -900}, true, {-500, -900}},
        {{50, 60}, false, {0, 0}},         {{-500, -900}, false, {-100, -400}},
        {{-30, -100}, false, {-30, -100}},
    };
    for (const Case& c : cases)
    {
        view->setBounceable(c.bounceable);
        view->setContentOffset(c.offset);
        EXPECT_EQ(view->getContentOffset(), c.expected)
            << c.offset.x << ", " << c.offset.y << (c.bounceable ? " bounceable" : "");
    }
}

TEST_F(ScrollViewTest, TheSameOffsetTwiceIsHeardTwice)
{
    OpenScrollView* view = makeView(Size(kSide, 600));
    recorder.offsets.clear();
    view->setContentOffset(Vec2(0, -100));
    // The view does not skip an offset equal to the current one; each call notifies the delegate.
    view->setContentOffset(Vec2(0, -100));
    EXPECT_EQ(recorder.offsets, (std::vector<Vec2>{{0, -100}, {0, -100}}));
}

TEST_F(ScrollViewTest, BadOffsetsAndScalesAreRefusedWithALogLine)
{
    OpenScrollView* view = makeView(Size(kSide, 600));
    view->setContentOffset(Vec2(0, -100));
    recorder.offsets.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Each of the three refused calls below is expected to add one line to what this object
    // captures.
    e2d_test::LogLines log;
    // A NaN offset, an infinite animated offset and a NaN scale are each refused: nothing moves,
    // the scale stays 1 and the delegate hears nothing.
    view->setContentOffset(Vec2(nan, 0));
    view->setContentOffset(Vec2(0, inf), true);
    view->setZoomScale(nan);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -100));
    EXPECT_EQ(view->getContainer()->getScaleX(), 1.0f);
    EXPECT_TRUE(recorder.offsets.empty());
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(ScrollViewTest, ShortContentSettlesAtTheTopAndNarrowContentAtTheLeft)
{
    // The content, 100 × 120, is smaller than the window on both axes.
    OpenScrollView* view = makeView(Size(100, 120), ScrollView::Direction::BOTH);
    view->setContentOffset(Vec2(37, -20));
    // Relocating without animation puts the content at x 0 and y 200 − 120 = 80, whatever the
    // offset was before.
    view->relocateContainer(false);
    // Top edge at the window's top: 200 - 120; left edge at the window's left.
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 80));

    view->setContentOffset(Vec2(-37, 150));
    view->relocateContainer(false);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 80));
}

TEST_F(ScrollViewTest, AFlingGlidesAtNinetyFivePercentAFrameAndStops)
{
    // Content 4000 points tall keeps the glide, about 380 points long, far from either limit.
    OpenScrollView* view = makeView(Size(kSide, 4000));
    view->setContentOffset(Vec2(0, -2000));
    dragUp(kInside, kInside, 20);
    ASSERT_FLOAT_EQ(offsetY(view), -1980);
    // The release comes at the last move's point, so the last 20-point step is the glide's
    // starting speed.
    up(kInside, kInside + 28);
    EXPECT_TRUE(view->isGliding());
    step(); // a new timer starts counting at the next tick
    EXPECT_FLOAT_EQ(offsetY(view), -1980);

    // Each frame moves by the previous frame's step × 0.95, so the distances are 20, then 20 + 19
    // = 39, then 39 + 18.05 = 57.05.
    const float expected[] = {20, 39, 57.05f};
    for (float distance : expected)
    {
        step();
        EXPECT_NEAR(offsetY(view), -1980 + distance, 1e-3) << distance;
    }

    // 20 × 0.95^k falls to 1 at k = 59; the glide ends there and nothing moves after.
    step(57);
    EXPECT_FALSE(view->isGliding());
    const float settled = offsetY(view);
    // The glide's sum is 20 · (1 − 0.95^59) / 0.05, about 380.6 points up from −1980.
    EXPECT_NEAR(settled, -1980 + 20 * (1 - std::pow(0.95f, 59.0f)) / 0.05f, 0.05);
    step(5);
    EXPECT_EQ(offsetY(view), settled);
}

TEST_F(ScrollViewTest, AFlingOutOfTheBandSettlesBackWithinAFifteenthOfASecond)
{
    OpenScrollView* view = makeView(Size(kSide, 600));
    view->setContentOffset(Vec2(0, -10));
    // The 60-point step starts inside the limits at −10, so it applies whole and ends at 50, 50
    // past the maximum 0.
    dragUp(kInside, kInside, 60);
    ASSERT_FLOAT_EQ(offsetY(view), 50);
    up(kInside, kInside + 68);

    step(2);
    EXPECT_FALSE(view->isGliding()); // past the band (40): the glide ended at once
    EXPECT_GT(offsetY(view), 40);
    step(10); // 0.15 s and a frame
    // After the glide is cut, relocation brings the content back to the maximum, 0.
    EXPECT_NEAR(offsetY(view), 0, 1e-3);
}

TEST_F(ScrollViewTest, AThirdFingerIsFollowedAndAFourthRefused)
{
    OpenScrollView* view = makeView(Size(kSide, 600));
    // Four presses with ids 1 to 4, each at a different x inside the window.
    for (int id = 1; id <= 4; ++id)
        down(kInside + id, kInside, id);
    // At most three touches are kept; the fourth is refused.
    EXPECT_EQ(view->getTouches().size(), 3);
    EXPECT_FALSE(view->isDragging()); // two fingers made it a pinch
    for (int id = 1; id <= 4; ++id)
        up(kInside + id, kInside, id);
    EXPECT_TRUE(view->getTouches().empty());

    // Outside the window nothing is claimed.
    down(kLeft - 1, kInside);
    EXPECT_TRUE(view->getTouches().empty());
    up(kLeft - 1, kInside);
}

TEST_F(ScrollViewTest, SwitchingTouchOffMidDragForgetsTheDrag)
{
    OpenScrollView* view = makeView(Size(kSide, 600));
    view->setContentOffset(Vec2(0, -200));
    dragUp(kInside, kInside, 10);
    ASSERT_FLOAT_EQ(offsetY(view), -190);
    // Turning touch off drops the held touches and the drag state, so the later move and release
    // reach nothing and no glide starts.
    view->setTouchEnabled(false);
    EXPECT_FALSE(view->isDragging());
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_TRUE(view->getTouches().empty());
    move(kInside, kInside + 50);
    up(kInside, kInside + 50);
    step(3);
    EXPECT_FLOAT_EQ(offsetY(view), -190);
}

TEST_F(ScrollViewTest, APinchZoomsWithinItsLimitsAboutItsCentre)
{
    OpenScrollView* view = makeView(Size(400, 400), ScrollView::Direction::BOTH);
    view->setMinScale(0.5f);
    view->setMaxScale(2.0f);
    // The 400 × 400 content is scrolled to (−100, −100), leaving room on every side.
    view->setContentOffset(Vec2(-100, -100));
    Node* container = view->getContainer();

    // Fingers 40 points apart about the world point (160, 200): the scale follows their
    // distance over 40, within the limits, and the point under the pinch's centre stays.
    down(140, 200, 1);
    down(180, 200, 2);
    const Vec2 centre(160, 200);
    const Vec2 before = container->convertToNodeSpace(centre);
    struct Step
    {
        float x1, x2, scale;
    };
    // Finger distances over the starting 40 give the scales: 60/40 = 1.5, 80/40 = 2, 100/40 = 2.5
    // clamped to 2, 50/40 = 1.25, 10/40 = 0.25 clamped to 0.5, and 40/40 = 1.
    const Step steps[] = {{120, 180, 1.5f}, {120, 200, 2.0f}, {100, 200, 2.0f},
                          {150, 200, 1.25f}, {150, 160, 0.5f}, {140, 180, 1.0f}};
    int zooms = 0;
    for (const Step& s : steps)
    {
        // Finger 1 moves first, so the scale is checked only after both fingers have moved.
        move(s.x1, 200, 1);
        move(s.x2, 200, 2);
        EXPECT_NEAR(container->getScaleX(), s.scale, 1e-5) << s.x1 << " " << s.x2;
        // The check always uses the centre where the pinch began, (160, 200), even though the
        // fingers' midpoint shifts between steps.
        const Vec2 after = container->convertToNodeSpace(centre);
        EXPECT_NEAR(after.x, before.x, 1e-3);
        EXPECT_NEAR(after.y, before.y, 1e-3);
        zooms = recorder.zooms;
    }
    EXPECT_GT(zooms, 0);
    up(140, 200, 1);
    up(180, 200, 2);
}

TEST_F(ScrollViewTest, WithoutRoomToZoomAPinchIsOnlyHeard)
{
    // Minimum and maximum scale both default to 1, so a pinch has no room to change the scale.
    OpenScrollView* view = makeView(Size(400, 400), ScrollView::Direction::BOTH);
    view->setContentOffset(Vec2(-100, -100));
    recorder.offsets.clear();
    down(140, 200, 1);
    down(180, 200, 2);
    // Each of the two pinch moves notifies the delegate once for zoom and once for scroll, while
    // the scale and offset stay unchanged.
    move(120, 200, 1);
    move(200, 200, 2);
    EXPECT_EQ(view->getContainer()->getScaleX(), 1.0f);
    EXPECT_EQ(recorder.zooms, 2);
    EXPECT_EQ(view->getContentOffset(), Vec2(-100, -100));
    EXPECT_EQ(recorder.offsets.size(), 2u);
    up(120, 200, 1);
    up(200, 200, 2);
}

TEST_F(ScrollViewTest, AnAnimatedOffsetIsHeardEveryFrameAndAtItsEnd)
{
    OpenScrollView* view = makeView(Size(kSide, 600));
    recorder.offsets.clear();
    // Starting the animation notifies nothing by itself.
    view->setContentOffset(Vec2(0, -100), true);
    EXPECT_TRUE(recorder.offsets.empty());
    // Its per-frame timer starts counting at the next tick; every frame after is heard.
    for (int frame = 1; frame <= 12; ++frame)
    {
        const size_t heard = recorder.offsets.size();
        step();
        if (frame >= 2 && frame <= 9)
        {
            EXPECT_GT(recorder.offsets.size(), heard) << frame;
        }
    }
    // Twelve frames are enough for the move to finish; the last offset heard is its end, and later
    // frames add nothing.
    EXPECT_EQ(offsetY(view), -100);
    EXPECT_EQ(recorder.offsets.back(), Vec2(0, -100));
    const size_t heard = recorder.offsets.size();
    step(3);
    EXPECT_EQ(recorder.offsets.size(), heard);
}

TEST_F(ScrollViewTest, ADragSilencesAnAnimatedOffsetButNotItsEnd)
{
    OpenScrollView* view = makeView(Size(kSide, 600));
    view->setContentOffset(Vec2(0, -200));
    view->setContentOffset(Vec2(0, -100), true);
    // Two frames into the animation, a press on the view silences the frames that remain.
    step(2);
    down(kInside, kInside);
    recorder.offsets.clear();
    step(12);
    // The move goes on to its end, which is heard once; its frames are not.
    EXPECT_EQ(offsetY(view), -100);
    EXPECT_EQ(recorder.offsets, (std::vector<Vec2>{{0, -100}}));
    up(kInside, kInside);
}

// A view hidden while a finger drags it must not keep that finger: it would refuse every touch.
TEST_F(ScrollViewTest, AViewHiddenMidDragTakesTheNextDragOnceShown)
{
    OpenScrollView* view = makeView(Size(kSide, 600));
    view->setContentOffset(Vec2(0, -200));
    dragUp(kInside, kInside, 10);
    view->setVisible(false);
    // The release after hiding still clears the touch and the moved flag, and no glide is
    // scheduled.
    up(kInside, kInside + 18);
    EXPECT_TRUE(view->getTouches().empty());
    EXPECT_FALSE(view->isTouchMoved());
    step();
    EXPECT_FALSE(view->isGliding()); // no glide while hidden

    view->setVisible(true);
    // A new finger, id 2, drags 10 points and takes the offset from −190 to −180.
    dragUp(kInside, kInside, 10, 2);
    EXPECT_FLOAT_EQ(offsetY(view), -180);
    up(kInside, kInside + 18, 2);
}

// A second animated offset replaces the first: the first's end must not silence the second.
TEST_F(ScrollViewTest, ANewAnimatedOffsetStopsTheRunningOne)
{
    OpenScrollView* view = makeView(Size(kSide, 600));
    view->setContentOffsetInDuration(Vec2(0, -300), 0.1f);
    step(3);
    // Three frames into the 0.1-second move, the 0.3-second move replaces it.
    view->setContentOffsetInDuration(Vec2(0, -50), 0.3f);
    for (int frame = 1; frame <= 17; ++frame)
    {
        const size_t heard = recorder.offsets.size();
        step();
        // From the second frame on, every frame is heard, including frames after the first move
        // would have ended.
        if (frame >= 2)
        {
            EXPECT_GT(recorder.offsets.size(), heard) << frame;
        }
    }
    step(3);
    EXPECT_EQ(offsetY(view), -50);
    // Once the second move is done, no action is left running on the container.
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActionsInTarget(
                  view->getContainer()),
              0);
}

// Drawing.

TEST_F(ScrollViewTest, ContentIsCutAtTheWindow)
{
    OpenScrollView* view = makeView(Size(400, 400), ScrollView::Direction::BOTH);
    // The block reaches 100 points past the content on every side, so it covers the whole window.
    view->addChild(block(kRed, -100, -100, 600, 600));
    step();
    // One point inside opposite corners shows red; one point outside each of the four edges shows
    // black.
    EXPECT_TRUE(pixelNear(kLeft + 1, kBottom + 1, kRed));
    EXPECT_TRUE(pixelNear(kLeft + kSide - 2, kBottom + kSide - 2, kRed));
    EXPECT_TRUE(pixelNear(kLeft - 1, kBottom + 10, kBlack));
    EXPECT_TRUE(pixelNear(kLeft + 10, kBottom - 1, kBlack));
    EXPECT_TRUE(pixelNear(kLeft + kSide, kBottom + 10, kBlack));
    EXPECT_TRUE(pixelNear(kLeft + 10, kBottom + kSide, kBlack));

    // With clipping off, the block also shows to the left of the window.
    view->setClippingToBounds(false);
    step();
    EXPECT_TRUE(pixelNear(kLeft - 1, kBottom + 10, kRed));
}

TEST_F(ScrollViewTest, AFlippedAncestorFlipsTheWindow)
{
    Node* mirror = Node::create();
    mirror->setScaleX(-1);
    // Scaling by −1 at x 320 maps a local x to the world x 320 − x.
    mirror->setPosition(Vec2(320, 0));
    scene->addChild(mirror);
    OpenScrollView* view = OpenScrollView::create(Size(100, 100));
    view->setPosition(Vec2(20, 50)); // world x from 200 to 300
    view->addChild(block(kRed, -50, -50, 300, 300));
    mirror->addChild(view);
    // The view rect is reported in world space as the rect with the smaller x, (200, 50), after
    // the flip.
    EXPECT_TRUE(view->getViewRect().equals(Rect(200, 50, 100, 100)));
    step();
    EXPECT_TRUE(pixelNear(201, 60, kRed));
    EXPECT_TRUE(pixelNear(298, 148, kRed));
    EXPECT_TRUE(pixelNear(198, 60, kBlack));
    EXPECT_TRUE(pixelNear(301, 60, kBlack));
}

TEST_F(ScrollViewTest, InsideAnOuterClipTheClipIsTheIntersectionAndTheOuterBoxComesBack)
{
    // Outer window (0, 0)-(200, 200); inner (150, 150)-(250, 250).
    OpenScrollView* outer = OpenScrollView::create(Size(200, 200));
    scene->addChild(outer);
    OpenScrollView* inner = OpenScrollView::create(Size(100, 100));
    inner->setPosition(Vec2(150, 150));
    // The red block covers the whole inner window, so only clipping decides where red shows.
    inner->addChild(block(kRed, -200, -200, 500, 500));
    outer->addChild(inner, 1);
    // Drawn after the inner view, reaching past the outer window.
    outer->addChild(block(kGreen, 0, 0, 300, 40), 2);
    step();
    // Red appears only where the windows overlap, 150..200 on both axes.
    EXPECT_TRUE(pixelNear(160, 160, kRed));
    EXPECT_TRUE(pixelNear(198, 198, kRed));
    EXPECT_TRUE(pixelNear(210, 160, kBlack)); // inside the inner window, outside the outer
    EXPECT_TRUE(pixelNear(160, 210, kBlack));
    EXPECT_TRUE(pixelNear(140, 160, kBlack));
    // The green block, drawn after the inner view, is cut at the outer window's right edge, x 200.
    EXPECT_TRUE(pixelNear(100, 20, kGreen));
    EXPECT_TRUE(pixelNear(250, 20, kBlack)); // the outer box is in force again
}

// Windows that do not meet leave nothing to draw (never the outer box alone).
TEST_F(ScrollViewTest, AWindowOutsideTheOuterClipDrawsNothing)
{
    OpenScrollView* outer = OpenScrollView::create(Size(100, 100));
    scene->addChild(outer);
    OpenScrollView* inner = OpenScrollView::create(Size(100, 100));
    inner->setPosition(Vec2(150, 150));
    // Without clipping, this block would cover every sample point below.
    inner->addChild(block(kRed, -300, -300, 600, 600));
    outer->addChild(inner);
    step();
    // The samples fall both inside the outer window (10, 90) and inside the inner one (160, 240).
    for (int x : {10, 90, 160, 240})
        for (int y : {10, 90, 160, 240})
            EXPECT_TRUE(pixelNear(x, y, kBlack)) << x << ", " << y;
}

} // namespace
