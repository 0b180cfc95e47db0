/*
 * Checks the back-ease curves and the EaseBackIn and EaseBackOut wrappers. The curve values are
 * checked at quarter points, eased moves are sampled over director frames to find their overshoot,
 * reversing must swap in for out around a reversed inner action, and eased fades and tints must
 * clamp to the byte range. The empty fixture subclass only supplies `addNode`, `advance` and
 * `actionCount` from the shared test support.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/scene/actions/ActionTestSupport.h"

using namespace e2d;

namespace {

class EaseActionTest : public e2d_test::ActionFixture
{
};

// A plain TEST, because the curve functions need no node or frames. The rows show out(t) = 1 -
// in(1 - t): for example in(0.75) = 0.18259 and out(0.25) = 0.81741. The in-curve dips below 0, to
// about -0.088 at 0.5, and the out-curve rises above 1 by the same amount.
TEST(BackEase, CurveValues)
{
    const struct
    {
        float t;
        float in;
        float out;
    } rows[] = {
        {0.0f, 0.0f, 0.0f},
        {0.25f, -0.0641366f, 0.8174097f},
        {0.5f, -0.0876975f, 1.0876975f},
        {0.75f, 0.1825903f, 1.0641365f},
        {1.0f, 1.0f, 1.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.t);
        EXPECT_NEAR(backEaseIn(row.t), row.in, 1e-6f);
        EXPECT_NEAR(backEaseOut(row.t), row.out, 1e-6f);
    }
    // The ends are exact, so an eased action lands where it should.
    EXPECT_EQ(backEaseIn(0.0f), 0.0f);
    EXPECT_EQ(backEaseIn(1.0f), 1.0f);
    EXPECT_EQ(backEaseOut(0.0f), 0.0f);
    EXPECT_EQ(backEaseOut(1.0f), 1.0f);
}

/** Around a move of 100, the back ease goes about 10 before the start or past the end, then
 *  settles exactly at the end. */
TEST_F(EaseActionTest, BackEasedMoveOvershootsAndSettles)
{
    // The first frame applies progress 0, so 65 frames of 1/64 s cover the full second. Low and
    // high start at 0. A row's expected 0 or 100 therefore means the move never went below its
    // start or past its end on that side. The in-ease dips to about -10 and the out-ease reaches
    // about 110. The node still ends exactly at 100 and the action is removed.
    const struct
    {
        const char* name;
        std::function<ActionInterval*(ActionInterval*)> ease;
        float extremeLow;
        float extremeHigh;
    } rows[] = {
        {"in", [](ActionInterval* a) { return EaseBackIn::create(a); }, -10.0f, 100.0f},
        {"out", [](ActionInterval* a) { return EaseBackOut::create(a); }, 0.0f, 110.0f},
        {"in clone", [](ActionInterval* a) { return EaseBackIn::create(a)->clone(); }, -10.0f,
         100.0f},
        {"out clone", [](ActionInterval* a) { return EaseBackOut::create(a)->clone(); }, 0.0f,
         110.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Node* node = addNode();
        ActionInterval* eased = row.ease(MoveBy::create(1.0f, Vec2(100.0f, 0.0f)));
        ASSERT_NE(eased, nullptr);
        EXPECT_EQ(eased->getDuration(), 1.0f);
        node->runAction(eased);

        float low = 0.0f;
        float high = 0.0f;
        for (int i = 0; i <= 64; ++i)
        {
            advance(1.0f / 64.0f);
            low = std::min(low, node->getPositionX());
            high = std::max(high, node->getPositionX());
        }
        EXPECT_NEAR(low, row.extremeLow, 0.1f);
        EXPECT_NEAR(high, row.extremeHigh, 0.1f);
        EXPECT_EQ(node->getPosition(), Vec2(100.0f, 0.0f));
        EXPECT_EQ(actionCount(node), 0);
    }
}

// Reversing wraps the reversed MoveBy in the opposite ease with the same 1 s. Running only the
// inner move for three frames of 0.5 s (0, then 1 s) shows it goes from 0 to -100.
TEST_F(EaseActionTest, ReverseSwapsTheEaseAroundTheReversedAction)
{
    const struct
    {
        const char* name;
        std::function<ActionInterval*(ActionInterval*)> ease;
        const std::type_info& reversedType;
    } rows[] = {
        {"in", [](ActionInterval* a) { return EaseBackIn::create(a); }, typeid(EaseBackOut)},
        {"out", [](ActionInterval* a) { return EaseBackOut::create(a); }, typeid(EaseBackIn)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ActionInterval* action = row.ease(MoveBy::create(1.0f, Vec2(100.0f, 0.0f)));
        auto* reversed = dynamic_cast<ActionEase*>(action->reverse());
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(typeid(*reversed), row.reversedType);
        EXPECT_EQ(reversed->getDuration(), 1.0f);
        ASSERT_EQ(typeid(*reversed->getInnerAction()), typeid(MoveBy));

        Node* node = addNode();
        node->runAction(reversed->getInnerAction());
        for (int i = 0; i < 3; ++i)
            advance(0.5f);
        EXPECT_EQ(node->getPosition(), Vec2(-100.0f, 0.0f));
    }
}

/** Back-eased fades and tints stay in the byte range and meet its bound where the ease leaves
 *  0..1; inside the range truncation is unchanged. */
TEST_F(EaseActionTest, EasedOpacityAndColourStayInRange)
{
    // Selects how a row wraps the fade or tint. kNone leaves the action bare, so the plain row
    // checks truncation alone.
    enum Ease
    {
        kNone,
        kIn,
        kOut
    };
    const struct
    {
        const char* name;
        Ease ease;
        float t;
        int fadeUp;    // FadeTo 255 from 0
        int fadeDown;  // FadeTo 0 from 255
    } rows[] = {
        {"plain at 0.5", kNone, 0.5f, 127, 127},
        {"out at 0.5 passes the end", kOut, 0.5f, 255, 0},
        {"out at 0.625 passes the end", kOut, 0.625f, 255, 0},
        {"out at 0.125 stays inside", kOut, 0.125f, 125, 129},
        {"in at 0.5 dips before the start", kIn, 0.5f, 0, 255},
        {"in at 0.25 dips before the start", kIn, 0.25f, 0, 255},
        {"in at 0.875 stays inside", kIn, 0.875f, 129, 125},
    };
    auto wrap = [](Ease ease, ActionInterval* inner) -> ActionInterval* {
        switch (ease)
        {
        case kIn:
            return EaseBackIn::create(inner);
        case kOut:
            return EaseBackOut::create(inner);
        default:
            return inner;
        }
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const struct
        {
            const char* name;
            int from;
            int to;
            int expected;
        } directions[] = {
            {"up", 0, 255, row.fadeUp},
            {"down", 255, 0, row.fadeDown},
        };
        for (const auto& d : directions)
        {
            SCOPED_TRACE(d.name);
            Node* node = addNode();
            node->setOpacity(static_cast<uint8_t>(d.from));
            // A fresh node each time, so the starting opacity is exactly `from` when the fade
            // starts.
            ActionInterval* fade = wrap(row.ease, FadeTo::create(1.0f, static_cast<uint8_t>(d.to)));
            fade->startWithTarget(node);
            fade->update(row.t);
            EXPECT_EQ(node->getOpacity(), d.expected);
        }

        // One channel rises, one falls, one stays.
        Node* node = addNode();
        // Red goes 0 to 255 like the fade up, green goes 255 to 0 like the fade down, and blue
        // stays at 10 whatever the ease does. So each channel is clamped on its own.
        node->setColor(Color3B(0, 255, 10));
        ActionInterval* tint = wrap(row.ease, TintTo::create(1.0f, 255, 0, 10));
        tint->startWithTarget(node);
        tint->update(row.t);
        EXPECT_EQ(node->getColor(), Color3B(static_cast<uint8_t>(row.fadeUp),
                                            static_cast<uint8_t>(row.fadeDown), 10));
    }
}

/** Through frames, a back-eased fade-in never wraps around to a low value near its end. */
TEST_F(EaseActionTest, BackEasedFadeInHoldsFullOpacity)
{
    // The out-ease overshoots before it settles, so opacity must clamp at 255 and never drop on a
    // later frame. Seventeen frames of 1/16 s cover the zero first frame plus the whole second.
    Node* node = addNode();
    node->setOpacity(0);
    node->runAction(EaseBackOut::create(FadeIn::create(1.0f)));
    int previous = 0;
    for (int i = 0; i <= 16; ++i)
    {
        SCOPED_TRACE(i);
        advance(1.0f / 16.0f);
        EXPECT_GE(node->getOpacity(), previous);
        previous = node->getOpacity();
    }
    EXPECT_EQ(node->getOpacity(), 255);
}

} // namespace
