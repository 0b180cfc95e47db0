/*
 * Checks how Sequence, Spawn and RepeatForever hand progress, start and stop to their parts. Probe
 * actions append lines such as "a start", "a 0.5" or "a stop" to the fixture's shared `log`, and
 * each test compares that log with an expected list. `drive` clears the log, starts an action on a
 * new node and feeds it raw progress values, so a table row can state an exact order of calls.
 * Other tests run the fixture's frames through `advance` and read `actionCount` to see when the
 * node's manager drops a finished action. Table rows build their actions through factories, so
 * each row runs on new parts.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/actions/ActionTestSupport.h"

using namespace e2d;
using e2d_test::ProbeInstant;
using e2d_test::ProbeInterval;
using Lines = std::vector<std::string>;

namespace {

class CompositeActionTest : public e2d_test::ActionFixture
{
protected:
    // Every probe writes into the same fixture `log`, so a test sees the lines of all its parts in
    // one ordered list. Reversed probes log under the name with a trailing apostrophe, as the
    // reverse rows expect.
    ProbeInterval* probe(const std::string& name, float d)
    {
        return ProbeInterval::create(name, d, &log);
    }
    ProbeInstant* instant(const std::string& name) { return ProbeInstant::create(name, &log); }

    /** Starts `action` on a node, then hands it each progress in turn; the log of what the parts
     *  saw. */
    Lines drive(Action* action, const std::vector<float>& progress)
    {
        // The log is a fixture member shared by all rows, so it is cleared here or lines from an
        // earlier row would end up in this row's result.
        log.clear();
        action->startWithTarget(addNode());
        // Progress goes straight to `update` without any frame timing, so each value is a fraction
        // of the whole composite's duration and not a time in seconds.
        for (float t : progress)
            action->update(t);
        return log;
    }
};

// The two parts of 1 s split at progress 0.5. A value below the split goes to the first part,
// scaled as t / 0.5. A value at or above the split finishes the first part with 1, stops it,
// starts the second and gives it (t - 0.5) / 0.5. For example 0.75 gives "a 1", "a stop", "b
// start", "b 0.5". Going back below the split sends 0 to the second part, stops it and restarts
// the first. The three-action row nests as ((a,b),c) with a split at 0.5 of 4 s, so 0.25 already
// lands in b.
TEST_F(CompositeActionTest, SequenceUpdateTable)
{
    const struct
    {
        const char* name;
        std::function<Action*()> make;
        std::vector<float> progress;
        Lines expected;
    } rows[] = {
        {"split between two parts of 1 s",
         [&] { return Sequence::create(probe("a", 1.0f), probe("b", 1.0f), nullptr); },
         {0.25f, 0.5f, 1.0f},
         {"a start", "a 0.5", "a 1", "a stop", "b start", "b 0", "b 1"}},
        {"first update beyond the split",
         [&] { return Sequence::create(probe("a", 1.0f), probe("b", 1.0f), nullptr); },
         {0.75f},
         {"a start", "a 1", "a stop", "b start", "b 0.5"}},
        {"first part takes no time",
         [&] { return Sequence::create(instant("i"), probe("b", 1.0f), nullptr); },
         {0.0f, 0.5f},
         {"i start", "i run", "i stop", "b start", "b 0", "b 0.5"}},
        {"falling back below the split",
         [&] { return Sequence::create(probe("a", 1.0f), probe("b", 1.0f), nullptr); },
         {0.75f, 0.25f},
         {"a start", "a 1", "a stop", "b start", "b 0.5", "b 0", "b stop", "a start", "a 0.5"}},
        {"an instant part runs once per pass",
         [&] { return Sequence::create(probe("a", 1.0f), instant("i"), nullptr); },
         {0.5f, 1.0f, 1.0f},
         {"a start", "a 0.5", "a 1", "a stop", "i start", "i run"}},
        {"an interval part is updated again",
         [&] { return Sequence::create(probe("a", 1.0f), probe("b", 1.0f), nullptr); },
         {0.25f, 0.25f},
         {"a start", "a 0.5", "a 0.5"}},
        {"a single action is followed by the filler",
         [&] { return Sequence::create(probe("a", 1.0f), nullptr); },
         {0.5f, 1.0f, 1.0f},
         {"a start", "a 0.5", "a 1", "a stop"}},
        {"three actions fold from the left",
         [&] {
             return Sequence::create(probe("a", 1.0f), probe("b", 1.0f), probe("c", 2.0f),
                                     nullptr);
         },
         {0.25f, 0.5f, 1.0f},
         {"a start", "a 1", "a stop", "b start", "b 0", "b 1", "b stop", "c start", "c 0",
          "c 1"}},
        {"the reverse runs the reversed second part first",
         [&] { return Sequence::create(probe("a", 1.0f), probe("b", 1.0f), nullptr)->reverse(); },
         {0.25f, 0.75f},
         {"b' start", "b' 0.5", "b' 1", "b' stop", "a' start", "a' 0.5"}},
        {"a clone runs clones of the parts",
         [&] { return Sequence::create(probe("a", 1.0f), probe("b", 3.0f), nullptr)->clone(); },
         {0.125f, 0.5f},
         {"a start", "a 0.5", "a 1", "a stop", "b start", "b 0.333333"}},
    };
    // Each row names its trace, so a failed comparison reports which case broke.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Action* action = row.make();
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(drive(action, row.progress), row.expected);
    }
}

// The duration is the sum of the parts. When that sum is zero, the expected value is FLT_EPSILON
// instead, and a clone must keep it. Arguments after the first null are never read, so "b" adds
// nothing to the duration.
TEST_F(CompositeActionTest, SequenceDurations)
{
    const struct
    {
        const char* name;
        Sequence* sequence;
        float duration;
    } rows[] = {
        {"sum of the parts", Sequence::create(probe("a", 1.0f), probe("b", 2.5f), nullptr), 3.5f},
        {"one action", Sequence::create(probe("a", 1.5f), nullptr), 1.5f},
        {"one instant action", Sequence::create(instant("i"), nullptr), FLT_EPSILON},
        {"two instant actions", Sequence::create(instant("i"), instant("j"), nullptr),
         FLT_EPSILON},
        {"the list ends at its first null",
         Sequence::create(probe("a", 1.0f), nullptr, probe("b", 2.0f), nullptr), 1.0f},
        {"a clone keeps the epsilon", Sequence::create(instant("i"), nullptr)->clone(),
         FLT_EPSILON},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.sequence, nullptr);
        EXPECT_EQ(row.sequence->getDuration(), row.duration);
    }
}

// Stopping a sequence that was started but never updated reaches no part and still clears its
// target. After one update below the split only "a" has started, so only "a" is stopped.
TEST_F(CompositeActionTest, SequenceStopReachesOnlyThePartLastStarted)
{
    Sequence* fresh = Sequence::create(probe("a", 1.0f), probe("b", 1.0f), nullptr);
    drive(fresh, {});
    fresh->stop();
    EXPECT_EQ(log, Lines{});
    EXPECT_EQ(fresh->getTarget(), nullptr);

    Sequence* running = Sequence::create(probe("a", 1.0f), probe("b", 1.0f), nullptr);
    drive(running, {0.25f});
    running->stop();
    EXPECT_EQ(log, (Lines{"a start", "a 0.5", "a stop"}));
}

// The spawn takes the longer part's 2 s. The 1 s part "a" runs in the first half and then rests:
// at 0.5 it gets 1 and is stopped, and from 0.75 on only "b" logs. Because "a" already stopped,
// stopping the spawn reaches only "b".
TEST_F(CompositeActionTest, SpawnOfOneAndTwoSecondsRestsTheShorterPart)
{
    Spawn* spawn = Spawn::create(probe("a", 1.0f), probe("b", 2.0f), nullptr);
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->getDuration(), 2.0f);

    const std::vector<float> progress = {0.25f, 0.5f, 0.75f, 1.0f};
    const Lines expected = {"b start", "a start", "a 0.5", "b 0.25", "a 1", "a stop",
                            "b 0.5",   "b 0.75",  "b 1"};
    EXPECT_EQ(drive(spawn, progress), expected);
    log.clear();
    spawn->stop();
    EXPECT_EQ(log, Lines{"b stop"});

    // The clone copies the lengthened parts and runs alike.
    EXPECT_EQ(drive(spawn->clone(), progress), expected);
}

// In the reverse, the shorter part waits first. At 0.25 only b' runs. At 0.75, a' starts and gets
// (0.75 - 0.5) / 0.5 = 0.5.
TEST_F(CompositeActionTest, SpawnReverseLetsTheShorterPartWaitFirst)
{
    Spawn* reversed = Spawn::create(probe("a", 1.0f), probe("b", 2.0f), nullptr)->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getDuration(), 2.0f);
    EXPECT_EQ(drive(reversed, {0.25f, 0.75f, 1.0f}),
              (Lines{"b' start", "b' 0.25", "a' start", "a' 0.5", "b' 0.75", "a' 1", "b' 1"}));
}

// Parts of equal length all start first and then each sees the spawn's own progress unchanged. A
// one-part spawn logs only that part.
TEST_F(CompositeActionTest, SpawnStartsBothPartsAndSeesTheSameProgress)
{
    Spawn* spawn = Spawn::create(probe("a", 1.0f), probe("b", 1.0f), probe("c", 1.0f), nullptr);
    EXPECT_EQ(spawn->getDuration(), 1.0f);
    EXPECT_EQ(drive(spawn, {0.5f}),
              (Lines{"a start", "b start", "c start", "a 0.5", "b 0.5", "c 0.5"}));

    Spawn* single = Spawn::create(probe("a", 1.0f), nullptr);
    EXPECT_EQ(single->getDuration(), 1.0f);
    EXPECT_EQ(drive(single, {0.5f, 1.0f}), (Lines{"a start", "a 0.5", "a 1"}));
}

// RepeatForever reports a duration of 0 and is never done. Its first step counts as no time. With
// steps of 0.4 s, the fourth step reaches 1.2 s: it gives the probe 1, restarts it, and carries
// the leftover 0.2 into the new round. A 2.5 s step after the first step gives 1, then one restart
// at 2.5 - 2 = 0.5, not two full rounds.
TEST_F(CompositeActionTest, RepeatForeverTraces)
{
    const struct
    {
        const char* name;
        std::vector<float> dts;
        Lines expected;
    } rows[] = {
        {"steps of 0.4 s",
         {0.4f, 0.4f, 0.4f, 0.4f, 0.4f},
         {"p start", "p 0", "p 0.4", "p 0.8", "p 1", "p start", "p 0", "p 0.2", "p 0.6"}},
        {"a step of 2.5 s keeps the share of the last round",
         {0.4f, 2.5f},
         {"p start", "p 0", "p 1", "p start", "p 0", "p 0.5"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        RepeatForever* repeat = RepeatForever::create(probe("p", 1.0f));
        ASSERT_NE(repeat, nullptr);
        EXPECT_EQ(repeat->getDuration(), 0.0f);
        log.clear();
        repeat->startWithTarget(addNode());
        for (float dt : row.dts)
        {
            repeat->step(dt);
            EXPECT_FALSE(repeat->isDone());
        }
        EXPECT_EQ(log, row.expected);
    }
}

// Nine frames of 0.25 s give 2 s of time after the first frame, which counts as zero. That makes
// four calls, at 0.5, 1, 1.5 and 2 s. The action stays on the node until it is stopped.
TEST_F(CompositeActionTest, RepeatForeverRunsUntilRemoved)
{
    Node* node = addNode();
    int calls = 0;
    Action* repeat = node->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; }), nullptr)));
    for (int i = 0; i < 9; ++i)
        advance(0.25f);
    // Progress 0 first, then one call per half second.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(actionCount(node), 1);
    node->stopAction(repeat);
    EXPECT_EQ(actionCount(node), 0);
}

// Each copy wraps its own inner action, cloned or reversed, never the original one. Stepping the
// copy by 0 and then 0.5 s shows which inner action it runs.
TEST_F(CompositeActionTest, RepeatForeverCopiesWrapCopies)
{
    RepeatForever* repeat = RepeatForever::create(probe("p", 1.0f));
    const struct
    {
        const char* name;
        RepeatForever* copy;
        const char* innerName;
    } rows[] = {
        {"clone", repeat->clone(), "p"},
        {"reverse", repeat->reverse(), "p'"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.copy, nullptr);
        EXPECT_NE(row.copy->getInnerAction(), repeat->getInnerAction());
        log.clear();
        row.copy->startWithTarget(addNode());
        row.copy->step(0.0f);
        row.copy->step(0.5f);
        const std::string name = row.innerName;
        EXPECT_EQ(log, (Lines{name + " start", name + " 0", name + " 0.5"}));
    }
}

/** Compositions only update their parts, which a RepeatForever ignores. */
TEST_F(CompositeActionTest, RepeatForeverInsideACompositionDoesNothing)
{
    // The probe lasts 0.25 s, yet across eight frames it only starts. The composition finishes,
    // the manager removes it, and the probe then logs its "~" line.
    const struct
    {
        const char* name;
        std::function<Action*(RepeatForever* repeat)> wrap;
    } rows[] = {
        {"sequence", [](RepeatForever* r) { return Sequence::create(r, nullptr); }},
        {"spawn",
         [](RepeatForever* r) { return Spawn::create(r, DelayTime::create(1.0f), nullptr); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Node* node = addNode();
        log.clear();
        node->runAction(row.wrap(RepeatForever::create(probe("p", 0.25f))));
        for (int i = 0; i < 8; ++i)
            advance(0.25f);
        // Started by the composition, never updated; "~" once the finished composite goes.
        EXPECT_EQ(log, (Lines{"p start", "p ~"}));
        EXPECT_EQ(actionCount(node), 0);
    }
}

} // namespace
