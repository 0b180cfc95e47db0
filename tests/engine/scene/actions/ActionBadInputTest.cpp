/*
 * Checks that action constructors and reverse() answer null when a part is missing or cannot be
 * reversed, and that negative and NaN durations still run to a finite, expected end position.
 * LogCapture hooks the global log observer for as long as it lives, and each table row creates its
 * own capture so it sees only the lines written by its own calls. Every test runs a table of rows
 * under SCOPED_TRACE, so a failure names the row and, in the duration test, the kind of duration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/base/Log.h"
#include "engine/scene/actions/ActionTestSupport.h"

using namespace e2d;

namespace {

/** Collects the log lines written while it lives. */
class LogCapture
{
public:
    LogCapture()
    {
        // This replaces whatever observer was set before, and the destructor sets none, so two
        // captures must not be alive at the same time.
        setLogLineObserver([this](const char* line) { lines.emplace_back(line); });
    }
    ~LogCapture() { setLogLineObserver(nullptr); }

    std::vector<std::string> lines;
};

class ActionBadInputTest : public e2d_test::ActionFixture
{
};

TEST_F(ActionBadInputTest, NullPartsGiveNull)
{
    // The variadic creates with a null first part return null without logging; the two-action
    // forms, RepeatForever and the eases log when they refuse a null part.
    const struct
    {
        const char* name;
        std::function<Action*()> make;
        bool logs;
    } rows[] = {
        {"Sequence::create with a null first", [] { return Sequence::create(nullptr, nullptr); },
         false},
        {"Spawn::create with a null first", [] { return Spawn::create(nullptr, nullptr); }, false},
        {"Sequence of null and an action",
         [] { return Sequence::createWithTwoActions(nullptr, DelayTime::create(1.0f)); }, true},
        {"Sequence of an action and null",
         [] { return Sequence::createWithTwoActions(DelayTime::create(1.0f), nullptr); }, true},
        {"Spawn of null and an action",
         [] { return Spawn::createWithTwoActions(nullptr, DelayTime::create(1.0f)); }, true},
        {"Spawn of an action and null",
         [] { return Spawn::createWithTwoActions(DelayTime::create(1.0f), nullptr); }, true},
        {"RepeatForever of null", [] { return RepeatForever::create(nullptr); }, true},
        {"EaseBackIn of null", [] { return EaseBackIn::create(nullptr); }, true},
        {"EaseBackOut of null", [] { return EaseBackOut::create(nullptr); }, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Created inside the loop, so each row's expectation counts only the lines its own make()
        // wrote.
        LogCapture capture;
        EXPECT_EQ(row.make(), nullptr);
        EXPECT_EQ(!capture.lines.empty(), row.logs);
    }
}

/** A composite whose part has no reverse answers null instead of wrapping null. */
TEST_F(ActionBadInputTest, ReversesAroundPartsWithoutReverseAreNull)
{
    // MoveBy is the one reversible part here; ScaleTo, FadeTo and TintTo each have no reverse, so
    // every composite below contains at least one part that cannot be reversed.
    auto move = [] { return MoveBy::create(1.0f, Vec2(1.0f, 0.0f)); };
    auto scale = [] { return ScaleTo::create(1.0f, 2.0f); };
    auto fade = [] { return FadeTo::create(1.0f, 0); };
    auto tint = [] { return TintTo::create(1.0f, 1, 2, 3); };
    const struct
    {
        const char* name;
        std::function<Action*()> make;
    } rows[] = {
        {"sequence, first part", [&] { return Sequence::create(scale(), move(), nullptr); }},
        {"sequence, second part", [&] { return Sequence::create(move(), fade(), nullptr); }},
        {"spawn, first part", [&] { return Spawn::create(tint(), move(), nullptr); }},
        {"spawn, shorter second part",
         [&] { return Spawn::create(MoveBy::create(3.0f, Vec2::ZERO), fade(), nullptr); }},
        {"repeat", [&] { return RepeatForever::create(scale()); }},
        {"ease in", [&] { return EaseBackIn::create(fade()); }},
        {"ease out", [&] { return EaseBackOut::create(tint()); }},
        {"nested", [&] { return EaseBackIn::create(Sequence::create(move(), tint(), nullptr)); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Action* action = row.make();
        ASSERT_NE(action, nullptr);
        // Opened after make(), so only what reverse() logs is counted.
        LogCapture capture;
        EXPECT_EQ(action->reverse(), nullptr);
        EXPECT_FALSE(capture.lines.empty());
    }
}

/** Negative and NaN durations run without fault and the progress stays clamped as the base
 *  class keeps it: a negative duration is done after its first step (progress 0), a NaN duration
 *  applies progress 1 from its second step on. */
TEST_F(ActionBadInputTest, NegativeAndNaNDurationsRunSafely)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec2 delta(100.0f, 0.0f);
    const struct
    {
        const char* name;
        std::function<Action*(float d)> make;
        float xNegative;  // where the node ends up; NaN: anywhere finite
        float xNaN;
    } rows[] = {
        {"DelayTime", [](float d) { return DelayTime::create(d); }, 0.0f, 0.0f},
        {"MoveBy", [&](float d) { return MoveBy::create(d, delta); }, 0.0f, 100.0f},
        {"MoveTo", [&](float d) { return MoveTo::create(d, delta); }, 0.0f, 100.0f},
        {"ScaleTo", [](float d) { return ScaleTo::create(d, 2.0f, 3.0f); }, 0.0f, 0.0f},
        {"FadeTo", [](float d) { return FadeTo::create(d, 9); }, 0.0f, 0.0f},
        {"FadeIn", [](float d) { return FadeIn::create(d); }, 0.0f, 0.0f},
        {"FadeOut reversed", [](float d) { return FadeOut::create(d)->reverse(); }, 0.0f, 0.0f},
        {"TintTo", [](float d) { return TintTo::create(d, 1, 2, 3); }, 0.0f, 0.0f},
        {"Sequence",
         [&](float d) {
             return Sequence::create(MoveBy::create(d, delta), FadeTo::create(1.0f, 0), nullptr);
         },
         100.0f, 100.0f},
        {"Sequence after a normal part",
         [&](float d) {
             return Sequence::create(FadeTo::create(1.0f, 0), TintTo::create(d, 1, 2, 3), nullptr);
         },
         0.0f, 0.0f},
        {"Spawn",
         [&](float d) {
             return Spawn::create(MoveBy::create(d, delta), FadeTo::create(1.0f, 0), nullptr);
         },
         100.0f, 100.0f},
        {"RepeatForever",
         [&](float d) {
             return RepeatForever::create(
                 Sequence::create(MoveBy::create(d, delta), DelayTime::create(d), nullptr));
         },
         nan, 100.0f},
        {"EaseBackIn", [&](float d) { return EaseBackIn::create(MoveBy::create(d, delta)); },
         0.0f, 100.0f},
        {"EaseBackOut", [](float d) { return EaseBackOut::create(FadeTo::create(d, 0)); }, 0.0f,
         0.0f},
    };
    // Every row runs twice, first with a duration of -1 and then with NaN, each time on a fresh
    // node from addNode.
    for (float d : {-1.0f, nan})
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(row.name) + (std::isnan(d) ? " NaN" : " negative"));
            Node* node = addNode();
            Action* action = row.make(d);
            ASSERT_NE(action, nullptr);
            node->runAction(action);
            // Six steps of 0.25 s make 1.5 s, longer than the 1-second normal parts, so the
            // sequences and spawns have finished too.
            for (int i = 0; i < 6; ++i)
                advance(0.25f);
            const float x = std::isnan(d) ? row.xNaN : row.xNegative;
            // A NaN expectation (RepeatForever with a negative duration) only asks for a finite
            // position.
            if (std::isnan(x))
            {
                EXPECT_TRUE(std::isfinite(node->getPositionX()));
            }
            else
            {
                EXPECT_EQ(node->getPositionX(), x);
            }
            // Every delta is along x, so y must stay at 0 in every row.
            EXPECT_EQ(node->getPositionY(), 0.0f);
            // Stops the node's actions so that nothing carries into the next row.
            node->stopAllActions();
        }
    }
}

} // namespace
