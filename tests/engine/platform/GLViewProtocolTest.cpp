/*
 * Checks how the GL view maps a design canvas onto a frame, sets the GL viewport and scissor from
 * design points, and turns raw platform touches into dispatched touch events. The resolution rows
 * drive one table test, where each row sets a frame and a policy and then compares scales,
 * viewport, visible area, the director's window size and the real GL viewport. The viewport and
 * scissor tests read GL state back through glBox, or through a call recorder when GL rejects the
 * values. The touch tests use the fixture's down, move and up helpers on a running scene, with a
 * TouchRecorder collecting every dispatched event. They cover slot assignment, reference counts,
 * coordinate mapping and an optional filter that can claim fingers before the dispatcher sees
 * them.
 */
#include "engine/platform/PlatformTestSupport.h"

#include <gmock/gmock.h>

#include <array>
#include <climits>
#include <limits>

#include "support/GLCallRecorder.h"

using e2d::EventTouch;
using e2d::Rect;
using e2d::ResolutionPolicy;
using e2d::Size;
using e2d::Vec2;
using e2d_test::PlatformFixture;
using e2d_test::TouchRecorder;

namespace {

// The tolerance for comparisons against table values that were rounded to four decimals, such as
// 640.5634.
constexpr float kEps = 1e-3f;

// Reads a four-integer GL state (x, y, width, height), such as GL_VIEWPORT or GL_SCISSOR_BOX, into
// an array so whole boxes can be compared with EXPECT_EQ.
std::array<GLint, 4> glBox(GLenum which)
{
    std::array<GLint, 4> box{};
    glGetIntegerv(which, box.data());
    return box;
}

// Resolution policies

struct PolicyRow
{
    // Each row lists the frame, the policy and the values the view must report after it fits the
    // 320 x 568 design to that frame.
    const char* name;
    float frameW, frameH;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    Size design;
    Rect viewport;
    Size visibleSize;
    Vec2 visibleOrigin;
};

// The scale when a 568-point-high design fills a 960-pixel-high frame, about 1.690.
const float k960 = 960.0f / 568.0f;

// The 960 rows carry the derived numbers. For fixed height the width becomes 379 points, 379 ×
// 1.690 ≈ 640.5634 pixels, centred at (640 − 640.5634)/2 ≈ −0.2817. For no border the scale is
// max(2, 1.690) = 2, so 1136 pixels overhang by 88 at top and bottom, and 480 visible points start
// at 44. For show all the scale is 1.690, so 540.8451 pixels sit at 49.5775.
const PolicyRow kPolicyRows[] = {
    {"1136 fixed height", 640, 1136, ResolutionPolicy::FIXED_HEIGHT, 2, 2, Size(320, 568),
     Rect(0, 0, 640, 1136), Size(320, 568), Vec2(0, 0)},
    {"1136 fixed width", 640, 1136, ResolutionPolicy::FIXED_WIDTH, 2, 2, Size(320, 568),
     Rect(0, 0, 640, 1136), Size(320, 568), Vec2(0, 0)},
    {"1136 no border", 640, 1136, ResolutionPolicy::NO_BORDER, 2, 2, Size(320, 568),
     Rect(0, 0, 640, 1136), Size(320, 568), Vec2(0, 0)},
    {"1136 show all", 640, 1136, ResolutionPolicy::SHOW_ALL, 2, 2, Size(320, 568),
     Rect(0, 0, 640, 1136), Size(320, 568), Vec2(0, 0)},
    {"1136 exact fit", 640, 1136, ResolutionPolicy::EXACT_FIT, 2, 2, Size(320, 568),
     Rect(0, 0, 640, 1136), Size(320, 568), Vec2(0, 0)},
    {"960 fixed height", 640, 960, ResolutionPolicy::FIXED_HEIGHT, k960, k960, Size(379, 568),
     Rect(-0.2817f, 0, 640.5634f, 960), Size(379, 568), Vec2(0, 0)},
    {"960 no border", 640, 960, ResolutionPolicy::NO_BORDER, 2, 2, Size(320, 568),
     Rect(0, -88, 640, 1136), Size(320, 480), Vec2(0, 44)},
    {"960 show all", 640, 960, ResolutionPolicy::SHOW_ALL, k960, k960, Size(320, 568),
     Rect(49.5775f, 0, 540.8451f, 960), Size(320, 568), Vec2(0, 0)},
    {"960 fixed width", 640, 960, ResolutionPolicy::FIXED_WIDTH, 2, 2, Size(320, 480),
     Rect(0, 0, 640, 960), Size(320, 480), Vec2(0, 0)},
    {"960 exact fit", 640, 960, ResolutionPolicy::EXACT_FIT, 2, k960, Size(320, 568),
     Rect(0, 0, 640, 960), Size(320, 568), Vec2(0, 0)},
    {"default window", 480, 852, ResolutionPolicy::FIXED_HEIGHT, 1.5f, 1.5f, Size(320, 568),
     Rect(0, 0, 480, 852), Size(320, 568), Vec2(0, 0)},
};

using GLViewProtocolTest = PlatformFixture;

TEST_F(GLViewProtocolTest, PoliciesFitTheDesignCanvasToTheFrame)
{
    for (const PolicyRow& row : kPolicyRows)
    {
        SCOPED_TRACE(row.name);
        glView->setFrameSize(row.frameW, row.frameH);
        // The frame must be set first, because the policy math reads the current frame size.
        glView->setDesignResolutionSize(320, 568, row.policy);

        EXPECT_NEAR(glView->getScaleX(), row.scaleX, kEps);
        EXPECT_NEAR(glView->getScaleY(), row.scaleY, kEps);
        EXPECT_FLOAT_EQ(glView->getDesignResolutionSize().width, row.design.width);
        EXPECT_FLOAT_EQ(glView->getDesignResolutionSize().height, row.design.height);
        const Rect& vp = glView->getViewPortRect();
        EXPECT_NEAR(vp.origin.x, row.viewport.origin.x, kEps);
        EXPECT_NEAR(vp.origin.y, row.viewport.origin.y, kEps);
        EXPECT_NEAR(vp.size.width, row.viewport.size.width, kEps);
        EXPECT_NEAR(vp.size.height, row.viewport.size.height, kEps);
        EXPECT_NEAR(glView->getVisibleSize().width, row.visibleSize.width, kEps);
        EXPECT_NEAR(glView->getVisibleSize().height, row.visibleSize.height, kEps);
        EXPECT_NEAR(glView->getVisibleOrigin().x, row.visibleOrigin.x, kEps);
        EXPECT_NEAR(glView->getVisibleOrigin().y, row.visibleOrigin.y, kEps);
        const Rect visible = glView->getVisibleRect();
        EXPECT_NEAR(visible.origin.y, row.visibleOrigin.y, kEps);
        EXPECT_NEAR(visible.size.height, row.visibleSize.height, kEps);

        // The director follows: its window is the design canvas, and its GL defaults set the
        // viewport over the whole canvas, truncated to pixels.
        EXPECT_FLOAT_EQ(director->getWinSize().width, row.design.width);
        EXPECT_FLOAT_EQ(director->getWinSize().height, row.design.height);
        // The GL viewport uses integer casts, which truncate toward zero: for the fixed height
        // row, −0.2817 becomes 0 and 379 × 1.690 ≈ 640.56 becomes 640.
        const std::array<GLint, 4> expected = {
            static_cast<GLint>(vp.origin.x), static_cast<GLint>(vp.origin.y),
            static_cast<GLint>(row.design.width * row.scaleX),
            static_cast<GLint>(row.design.height * row.scaleY)};
        EXPECT_EQ(glBox(GL_VIEWPORT), expected);
    }
}

// A design width or height of zero is rejected as a whole, so the previous no-border policy, its
// design and its −88 viewport offset all stay in place.
TEST_F(GLViewProtocolTest, AZeroDesignSideChangesNothing)
{
    glView->setFrameSize(640, 960);
    glView->setDesignResolutionSize(320, 568, ResolutionPolicy::NO_BORDER);
    for (const Size& design : {Size(0, 568), Size(320, 0)})
    {
        glView->setDesignResolutionSize(design.width, design.height,
                                        ResolutionPolicy::EXACT_FIT);
        EXPECT_EQ(glView->getResolutionPolicy(), ResolutionPolicy::NO_BORDER);
        EXPECT_TRUE(glView->getDesignResolutionSize().equals(Size(320, 568)));
        EXPECT_FLOAT_EQ(glView->getViewPortRect().origin.y, -88.0f);
    }
}

// With a zero frame, the new design and policy are stored, but the scale, the viewport and the
// director's window size keep the values from the last valid fit.
TEST_F(GLViewProtocolTest, ADesignSetWhileTheFrameIsZeroIsOnlyStored)
{
    glView->setFrameSize(640, 1136);
    glView->setDesignResolutionSize(320, 568, ResolutionPolicy::SHOW_ALL);
    const Size winSize = director->getWinSize();

    glView->setFrameSize(0, 0);
    glView->setDesignResolutionSize(400, 600, ResolutionPolicy::NO_BORDER);

    EXPECT_TRUE(glView->getDesignResolutionSize().equals(Size(400, 600)));
    EXPECT_EQ(glView->getResolutionPolicy(), ResolutionPolicy::NO_BORDER);
    EXPECT_FLOAT_EQ(glView->getScaleX(), 2.0f);
    EXPECT_TRUE(glView->getViewPortRect().equals(Rect(0, 0, 640, 1136)));
    EXPECT_TRUE(director->getWinSize().equals(winSize));
}

// Under no border the scale is 2 and the viewport origin is (0, −88), so a point (x, y) maps to
// pixel (2x, 2y − 88) and sizes double.
TEST_F(GLViewProtocolTest, ViewportAndScissorAreSetInDesignPointsAndReadBack)
{
    glView->setFrameSize(640, 960);
    glView->setDesignResolutionSize(320, 568, ResolutionPolicy::NO_BORDER);

    glView->setViewPortInPoints(10, 20, 30, 40);
    // 10 → 20, 20 → 40 − 88 = −48, 30 → 60 and 40 → 80.
    EXPECT_EQ(glBox(GL_VIEWPORT), (std::array<GLint, 4>{20, 40 - 88, 60, 80}));

    glView->setScissorInPoints(10.25f, 20, 100, 50);
    // 10.25 × 2 = 20.5 truncates to 20, so the fractional quarter point is lost in GL.
    EXPECT_EQ(glBox(GL_SCISSOR_BOX), (std::array<GLint, 4>{20, 40 - 88, 200, 100}));
    // The scissor rect is read back from the GL box, (20 − 0)/2 = 10 and (−48 + 88)/2 = 20, so it
    // returns 10 and not 10.25.
    const Rect scissor = glView->getScissorRect();
    EXPECT_TRUE(scissor.equals(Rect(10, 20, 100, 50)))
        << scissor.origin.x << "," << scissor.origin.y << " " << scissor.size.width << "x"
        << scissor.size.height;

    // isScissorEnabled follows GL's own enable flag. The test leaves the flag disabled again so
    // later tests start from GL's default.
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(glView->isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(glView->isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);
}

// Pixel values outside the GLint range are clamped to INT_MIN or INT_MAX, and NaN becomes 0, so
// the conversion never overflows.
TEST_F(GLViewProtocolTest, FarOutViewportAndScissorValuesSaturate)
{
    glView->setFrameSize(640, 960);
    glView->setDesignResolutionSize(320, 568, ResolutionPolicy::NO_BORDER);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        float x, y, w, h;
        std::array<GLint, 4> expected;
    };
    // Each row is scaled by 2 and offset by −88 first: 1e12 × 2 goes past INT_MAX, −1e12 goes
    // below INT_MIN, −inf and inf saturate, and 5 → 10. The last, valid row puts GL back into a
    // known state.
    const Row rows[] = {
        {1e12f, -1e12f, 1e12f, 1e12f, {INT_MAX, INT_MIN, INT_MAX, INT_MAX}},
        {nan, nan, nan, nan, {0, 0, 0, 0}},
        {-inf, inf, 5, -1e12f, {INT_MIN, INT_MAX, 10, INT_MIN}},
        {10, 20, 30, 40, {20, 40 - 88, 60, 80}},
    };
    // The recorder captures the arguments passed to glViewport and glScissor even when GL rejects
    // them, which is the only way to see the clamped values of the negative-height row.
    e2d_test::GLCallRecorder recorder;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.x << " " << row.y << " " << row.w << " " << row.h);
        glView->setViewPortInPoints(row.x, row.y, row.w, row.h);
        const auto& viewport = recorder.calls().Viewport.last;
        EXPECT_EQ((std::array<GLint, 4>{std::get<0>(viewport), std::get<1>(viewport),
                                        std::get<2>(viewport), std::get<3>(viewport)}),
                  row.expected);
        glView->setScissorInPoints(row.x, row.y, row.w, row.h);
        const auto& scissor = recorder.calls().Scissor.last;
        EXPECT_EQ((std::array<GLint, 4>{std::get<0>(scissor), std::get<1>(scissor),
                                        std::get<2>(scissor), std::get<3>(scissor)}),
                  row.expected);
        // A negative size is GL's own error; the state stays what it was.
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }
    // Four rows give four glViewport calls, so each setViewPortInPoints makes exactly one call and
    // setScissorInPoints makes none.
    EXPECT_EQ(recorder.calls().Viewport.count, 4);
    // The rejected negative-height call left no trace, so GL holds the viewport from the last row.
    EXPECT_EQ(glBox(GL_VIEWPORT), (std::array<GLint, 4>{20, 40 - 88, 60, 80}));
}

// The name given to setViewName is returned unchanged by getViewName.
TEST_F(GLViewProtocolTest, TheViewNameIsKept)
{
    glView->setViewName("velmor");
    EXPECT_EQ(glView->getViewName(), "velmor");
}

// Touch slots

using TouchSlotTest = PlatformFixture;

// Collects the slot ids of an event's touches in dispatch order.
std::vector<int> idsOf(const e2d_test::SeenEvent& event)
{
    std::vector<int> ids;
    for (const e2d_test::SeenTouch& touch : event.touches)
        ids.push_back(touch.id);
    return ids;
}

// Fingers are numbered by slot, from 0, and not by their platform ids. Five slots fill, and a
// finger with no slot is dropped from every later phase.
TEST_F(TouchSlotTest, SixFingersGiveOneEventWithFiveAndTheSixthIsNeverHeardOf)
{
    TouchRecorder recorder(runScene());
    const std::intptr_t ids[6] = {101, 102, 103, 104, 105, 106};
    const float xs[6] = {1, 2, 3, 4, 5, 6};
    const float ys[6] = {10, 20, 30, 40, 50, 60};
    down(6, ids, xs, ys);

    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].code, EventTouch::EventCode::BEGAN);
    EXPECT_THAT(idsOf(recorder.events[0]), ::testing::ElementsAre(0, 1, 2, 3, 4));

    view->touchesMoved(6, ids, xs, ys);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[1].touches.size(), 5u);

    // Lifting only the finger without a slot makes no event at all, not even an empty one.
    up(1, &ids[5], &xs[5], &ys[5]);
    EXPECT_EQ(recorder.events.size(), 2u);

    // Only the five slotted fingers end, in slot order.
    up(6, ids, xs, ys);
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[2].code, EventTouch::EventCode::ENDED);
    EXPECT_THAT(idsOf(recorder.events[2]), ::testing::ElementsAre(0, 1, 2, 3, 4));
}

// Fingers 1, 2 and 3 take slots 0, 1 and 2, and events 0 to 4 are the three begins and two ends.
TEST_F(TouchSlotTest, AFreedSlotIsReusedLowestFirst)
{
    TouchRecorder recorder(runScene());
    down(1, 0, 0);
    down(2, 0, 0);
    down(3, 0, 0);
    up(2, 0, 0);
    up(1, 0, 0);
    // Finger 4 takes the lowest free slot, 0, and finger 5 then takes 1. Finger 6 skips slot 2,
    // which finger 3 still holds, and takes 3.
    down(4, 0, 0);
    down(5, 0, 0);
    down(6, 0, 0);

    ASSERT_EQ(recorder.events.size(), 8u);
    EXPECT_EQ(recorder.events[5].touches[0].id, 0);
    EXPECT_EQ(recorder.events[6].touches[0].id, 1);
    EXPECT_EQ(recorder.events[7].touches[0].id, 3);
}

// A second begin for an id already down is ignored, and so are ends and moves for an id never
// seen.
TEST_F(TouchSlotTest, ADuplicateBeginAndAnUnknownEndAreIgnored)
{
    TouchRecorder recorder(runScene());
    down(7, 5, 5);
    down(7, 9, 9);
    up(99, 0, 0);
    move(99, 0, 0);
    ASSERT_EQ(recorder.events.size(), 1u);

    // The ignored begin moved nothing: the touch still starts where it went down.
    move(7, 6, 6);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_TRUE(recorder.events[1].touches[0].previous.equals(Vec2(5, 5)));
}

// Both entry points return before doing anything when the count is zero or negative.
TEST_F(TouchSlotTest, TouchCountsOfZeroOrLessDoNothing)
{
    TouchRecorder recorder(runScene());
    const std::intptr_t id = 1;
    const float x = 1;
    for (int num : {0, -1})
    {
        view->touchesBegan(num, &id, &x, &x);
        glView->handleTouchesBegin(num, &id, &x, &x);
    }
    EXPECT_TRUE(recorder.events.empty());
}

// A touch keeps its first location as start. Each update shifts the current location into
// previous, and a fresh touch reports (0, 0) as previous.
TEST_F(TouchSlotTest, StartAndPreviousPointsFollowTheFinger)
{
    TouchRecorder recorder(runScene());
    down(1, 10, 20);
    move(1, 30, 40);
    move(1, 50, 60);
    up(1, 70, 80);

    ASSERT_EQ(recorder.events.size(), 4u);
    const auto& began = recorder.events[0].touches[0];
    EXPECT_TRUE(began.location.equals(Vec2(10, 20)));
    EXPECT_TRUE(began.previous.equals(Vec2(0, 0)));
    EXPECT_TRUE(began.start.equals(Vec2(10, 20)));
    const auto& moved = recorder.events[2].touches[0];
    EXPECT_TRUE(moved.location.equals(Vec2(50, 60)));
    EXPECT_TRUE(moved.previous.equals(Vec2(30, 40)));
    EXPECT_TRUE(moved.start.equals(Vec2(10, 20)));
    const auto& ended = recorder.events[3].touches[0];
    EXPECT_TRUE(ended.location.equals(Vec2(70, 80)));
    EXPECT_TRUE(ended.start.equals(Vec2(10, 20)));
    // The same touch object from beginning to end.
    EXPECT_EQ(began.touch, ended.touch);
}

// Runs once with a normal end and once with a cancel, because both must free the slot the same
// way.
TEST_F(TouchSlotTest, ATouchHasOneReferenceAndIsReleasedAfterItsEndOrCancel)
{
    for (bool cancel : {false, true})
    {
        SCOPED_TRACE(cancel ? "cancel" : "end");
        TouchRecorder recorder(runScene());
        down(1, 10, 20);
        ASSERT_EQ(recorder.events.size(), 1u);
        e2d::Touch* touch = recorder.events[0].touches[0].touch;
        EXPECT_EQ(recorder.events[0].touches[0].references, 1u);
        // During dispatch the slot's own retain is the only reference, and the touch is not held
        // by an autorelease pool.
        EXPECT_FALSE(e2d::PoolManager::getInstance()->isObjectInPools(touch));

        // A listener that keeps the touch past the dispatch retains it.
        touch->retain();
        up(1, 10, 20, cancel);
        ASSERT_EQ(recorder.events.size(), 2u);
        EXPECT_EQ(recorder.events[1].code,
                  cancel ? EventTouch::EventCode::CANCELLED : EventTouch::EventCode::ENDED);
        // The event saw both the slot's and the test's references. Afterwards only the test's is
        // left, so the slot released its reference once the end or cancel had been dispatched.
        EXPECT_EQ(recorder.events[1].touches[0].references, 2u);
        EXPECT_EQ(touch->getReferenceCount(), 1u);
        touch->release();
    }
}

// View positions are converted by subtracting the viewport origin and dividing by the scale. Under
// no border, (100, 100) becomes (100/2, (100 + 88)/2) = (50, 94).
TEST_F(TouchSlotTest, PositionsBecomeDesignPointsUnderAViewportOffset)
{
    glView->setFrameSize(640, 960);
    glView->setDesignResolutionSize(320, 568, ResolutionPolicy::NO_BORDER);
    TouchRecorder recorder(runScene());

    down(1, 100, 100);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_TRUE(recorder.events[0].touches[0].location.equals(Vec2(50, 94)));

    glView->setDesignResolutionSize(320, 568, ResolutionPolicy::SHOW_ALL);
    // After switching to show all while the finger is down, the next move is converted with the
    // new origin of 49.5775 and scale of 1.690, so this pixel maps back to 100.
    move(1, glView->getViewPortRect().origin.x + 100 * glView->getScaleX(), 0);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_NEAR(recorder.events[1].touches[0].location.x, 100.0f, kEps);
}

// Only the first ten entries of one call are read. Here those entries are fingers already down, so
// the two new ids in entries 11 and 12 never begin.
TEST_F(TouchSlotTest, TouchesPastTheTenthOfOneEventAreIgnored)
{
    TouchRecorder recorder(runScene());
    const std::intptr_t held[3] = {1, 2, 3};
    const float zero[3] = {0, 0, 0};
    down(3, held, zero, zero);
    ASSERT_EQ(recorder.events.size(), 1u);

    // Ten entries of fingers already down, then two new ones.
    std::intptr_t ids[12];
    float xs[12] = {};
    for (int i = 0; i < 10; ++i)
        ids[i] = held[i % 3];
    ids[10] = 11;
    ids[11] = 12;
    // No event, because every entry within the first ten is a duplicate begin.
    down(12, ids, xs, xs);
    EXPECT_EQ(recorder.events.size(), 1u);

    view->touchesMoved(12, ids, xs, xs);
    ASSERT_EQ(recorder.events.size(), 2u);
    // The move reports all ten entries read, including the repeated ids, and drops the last two.
    EXPECT_EQ(recorder.events[1].touches.size(), 10u);
}

} // namespace

// Touch filter

namespace {

/** Claims the fingers that go down left of x = 100 and writes down what it is told. */
class LeftHalfFilter : public e2d::TouchFilter
{
public:
    // The claim is decided only here, at the begin. Later phases of a claimed finger come to this
    // filter whatever its position.
    bool touchBegan(e2d::Touch* touch) override
    {
        const bool claim = touch->getLocationInView().x < 100.0f;
        calls.push_back(std::string(claim ? "claimed " : "passed ") + std::to_string(touch->getID()));
        if (claim)
            kept.push_back(touch);
        return claim;
    }
    void touchMoved(e2d::Touch* touch) override { record("moved", touch); }
    void touchEnded(e2d::Touch* touch) override { record("ended", touch); }
    void touchCancelled(e2d::Touch* touch) override { record("cancelled", touch); }

    void record(const char* what, e2d::Touch* touch)
    {
        calls.push_back(std::string(what) + " " + std::to_string(touch->getID()) + " at "
                        + std::to_string(static_cast<int>(touch->getLocationInView().x)));
    }

    std::vector<std::string> calls;
    std::vector<e2d::Touch*> kept;
};

} // namespace

using TouchFilterTest = PlatformFixture;

// Finger 1 at x 50 is claimed in slot 0. Finger 2 at x 200 passes in slot 1 and is the only one
// the recorder sees.
TEST_F(TouchFilterTest, ClaimedFingersNeverReachTheDispatcherAndOthersPassUnchanged)
{
    TouchRecorder recorder(runScene());
    LeftHalfFilter filter;
    glView->setTouchFilter(&filter);
    EXPECT_EQ(glView->getTouchFilter(), &filter);

    const std::intptr_t ids[2] = {1, 2};
    const float xs[2] = {50, 200};
    const float ys[2] = {10, 10};
    down(2, ids, xs, ys);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_THAT(idsOf(recorder.events[0]), ::testing::ElementsAre(1));

    const float movedXs[2] = {150, 250};
    view->touchesMoved(2, ids, movedXs, ys);
    up(2, ids, movedXs, ys);
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_THAT(idsOf(recorder.events[1]), ::testing::ElementsAre(1));
    EXPECT_THAT(idsOf(recorder.events[2]), ::testing::ElementsAre(1));
    // The claimed finger still reaches the filter after it moves to x 150, beyond the claim line.
    // The passed finger's move and end never come to the filter.
    EXPECT_EQ(filter.calls, (std::vector<std::string>{"claimed 0", "passed 1", "moved 0 at 150",
                                                      "ended 0 at 150"}));

    // A cancelled finger ends at the filter as a cancel.
    down(3, 20, 5);
    // The new finger reuses the freed slot 0, is claimed, and its cancel goes to the filter while
    // no dispatcher event is made.
    up(3, 20, 5, true);
    EXPECT_EQ(filter.calls.back(), "cancelled 0 at 20");
    EXPECT_EQ(recorder.events.size(), 3u);
    // The view keeps a raw pointer to the filter, so the pointer is cleared before the local
    // filter goes out of scope.
    glView->setTouchFilter(nullptr);
}

// A finger claimed at its begin stays routed away from the dispatcher for its whole life, even
// when no filter is left to receive it.
TEST_F(TouchFilterTest, AClaimedFingerStaysAwayAfterTheFilterIsRemoved)
{
    TouchRecorder recorder(runScene());
    LeftHalfFilter filter;
    glView->setTouchFilter(&filter);
    down(1, 10, 10);
    ASSERT_EQ(filter.kept.size(), 1u);
    e2d::Touch* touch = filter.kept[0];
    touch->retain();
    glView->setTouchFilter(nullptr);
    move(1, 20, 20);
    up(1, 20, 20);
    // Neither the move nor the end of the claimed finger was dispatched.
    EXPECT_TRUE(recorder.events.empty());
    // The slot's reference went with the finger.
    EXPECT_EQ(touch->getReferenceCount(), 1u);
    touch->release();
    // The slot is free again for a finger the dispatcher sees.
    down(2, 10, 10);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_THAT(idsOf(recorder.events[0]), ::testing::ElementsAre(0));
    up(2, 10, 10);
}
