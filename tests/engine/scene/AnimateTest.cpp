/*
 * Tests the Animate action and its Animation data: how frame start times come from delay units,
 * and how loops, reversal, cloning and the restore flag change what a sprite shows. It also covers
 * the event posted for frames with user info and the animation cache. A FrameLogSprite writes a
 * letter for each frame handed to it into the fixture's `shown` log: A for frames[0], B for
 * frames[1], and so on. Most tests drive the action directly with startWithTarget and
 * update(progress). The rest run it in a scene through the director's frame pump, where stepFrames
 * advances time in 1/60 s ticks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/actions/Actions.h"
#include "core/events/EventCustom.h"
#include "core/events/EventDispatcher.h"
#include "core/events/EventListenerCustom.h"
#include "core/frame/Director.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

#include "SheetTestSupport.h"

using namespace e2d;
using e2d_test::LogLines;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

/** A sprite that logs, by name, every frame it is given. */
class FrameLogSprite : public Sprite
{
public:
    // Sets the log and the name list before initWithSpriteFrame, so they are in place for any
    // frame set during init. The log is then cleared, so it holds only frames given after
    // creation.
    static FrameLogSprite* create(SpriteFrame* first, std::vector<std::string>* log,
                                  const std::vector<SpriteFrame*>* names)
    {
        auto* sprite = new FrameLogSprite();
        sprite->_log = log;
        sprite->_names = names;
        sprite->initWithSpriteFrame(first);
        sprite->autorelease();
        log->clear();
        return sprite;
    }

    using Sprite::setSpriteFrame;
    // Names a frame by its index in _names, so index 0 gives "A" and index 2 gives "C". A frame
    // that is not in the list, such as the fixture's `original`, is logged as "?". The frame is
    // then passed on, so display is left to the base class.
    void setSpriteFrame(SpriteFrame* frame) override
    {
        if (_log)
        {
            std::string name = "?";
            for (size_t i = 0; i < _names->size(); ++i)
                if ((*_names)[i] == frame)
                    name = std::string(1, static_cast<char>('A' + i));
            _log->push_back(name);
        }
        Sprite::setSpriteFrame(frame);
    }

private:
    // Not owned: these point at the fixture's `shown` and `frames`. While _log is null nothing is
    // logged.
    std::vector<std::string>* _log = nullptr;
    const std::vector<SpriteFrame*>* _names = nullptr;
};

class AnimateTest : public e2d_test::SheetFixture
{
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Eight 2 × 2 cells along the top row of this 16 × 4 texture become frames[0..7]. The cell
        // at (0, 2) in the second row is `original`, so no frame under test equals it.
        Texture2D* texture = rawTexture("frames", 16, 4);
        // Kept across drawn frames, which drain the autorelease pool.
        for (int i = 0; i < 8; ++i)
        {
            frames.push_back(SpriteFrame::createWithTexture(texture, Rect(i * 2.0f, 0, 2, 2)));
            frames.back()->retain();
        }
        original = SpriteFrame::createWithTexture(texture, Rect(0, 2, 2, 2));
        original->retain();
    }

    // Releases the references SetUp took before the base fixture tears down.
    void TearDown() override
    {
        for (SpriteFrame* frame : frames)
            frame->release();
        if (original)
            original->release();
        SheetFixture::TearDown();
    }

    /** An animation of the first frames with these delay units; user info on the marked. */
    Animation* animation(const std::vector<float>& units, float delayPerUnit, unsigned int loops,
                         const std::vector<bool>& withInfo = {})
    {
        // Frame i uses frames[i], so at most eight delay units may be passed. A frame marked in
        // withInfo carries {"frame": i}, which the event test reads back.
        Vector<AnimationFrame*> list;
        for (size_t i = 0; i < units.size(); ++i)
        {
            ValueMap info;
            if (i < withInfo.size() && withInfo[i])
                info["frame"] = Value(static_cast<int>(i));
            list.pushBack(AnimationFrame::create(frames[i], units[i], info));
        }
        return Animation::create(list, delayPerUnit, loops);
    }

    // Each sprite starts on `original` and logs into `shown`, naming frames by their position in
    // `frames`.
    FrameLogSprite* sprite() { return FrameLogSprite::create(original, &shown, &frames); }

    /** Runs the scene with the sprite in it (the first frame after a start is skipped). */
    void run(Sprite* target)
    {
        Scene* scene = Scene::create();
        scene->addChild(target);
        director()->runWithScene(scene);
        // The one step here passes the skipped first frame before the test adds any action.
        stepFrames(1);
    }

    std::vector<SpriteFrame*> frames;
    SpriteFrame* original = nullptr;
    std::vector<std::string> shown;
};

TEST_F(AnimateTest, DurationsComeFromUnitsDelayAndLoops)
{
    Vector<SpriteFrame*> list;
    for (int i = 0; i < 3; ++i)
        list.pushBack(frames[static_cast<size_t>(i)]);
    // Three frames of one unit at 0.2 s per unit give 0.6 s per loop. The Animation reports that
    // per-loop length, while the Animate plays both loops: 2 × 0.6 = 1.2 s. An animation with no
    // frames lasts zero.
    Animation* walk = Animation::createWithSpriteFrames(list, 0.2f, 2);
    EXPECT_FLOAT_EQ(walk->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.6f);
    EXPECT_EQ(walk->getLoops(), 2u);
    for (AnimationFrame* frame : walk->getFrames())
    {
        EXPECT_FLOAT_EQ(frame->getDelayUnits(), 1.0f);
        EXPECT_TRUE(frame->getUserInfo().empty());
    }
    EXPECT_FLOAT_EQ(Animate::create(walk)->getDuration(), 1.2f);
    EXPECT_FLOAT_EQ(Animation::createWithSpriteFrames(Vector<SpriteFrame*>(), 0.1f)->getDuration(),
                    0.0f);
}

TEST_F(AnimateTest, ClonesShareTheirFrames)
{
    // Animation::clone keeps the same AnimationFrame objects together with the restore flag, loops
    // and delay. AnimationFrame::clone, further down, makes a new sprite frame with the same rect.
    Animation* source = animation({1, 2}, 0.1f, 3);
    source->setRestoreOriginalFrame(true);
    Animation* copy = source->clone();
    ASSERT_EQ(copy->getFrames().size(), 2);
    EXPECT_EQ(copy->getFrames().at(0), source->getFrames().at(0));
    EXPECT_EQ(copy->getFrames().at(1), source->getFrames().at(1));
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getLoops(), 3u);
    EXPECT_FLOAT_EQ(copy->getDelayPerUnit(), 0.1f);

    // Animate's clone plays a clone of the animation over the same frames.
    Animate* animate = Animate::create(source);
    Animate* animateCopy = animate->clone();
    EXPECT_NE(animateCopy->getAnimation(), source);
    EXPECT_EQ(animateCopy->getAnimation()->getFrames().at(1), source->getFrames().at(1));
    EXPECT_FLOAT_EQ(animateCopy->getDuration(), animate->getDuration());

    // A frame's own clone copies its sprite frame.
    AnimationFrame* frame = source->getFrames().at(1);
    AnimationFrame* frameCopy = frame->clone();
    EXPECT_NE(frameCopy->getSpriteFrame(), frame->getSpriteFrame());
    EXPECT_TRUE(frameCopy->getSpriteFrame()->getRect().equals(frame->getSpriteFrame()->getRect()));
    EXPECT_FLOAT_EQ(frameCopy->getDelayUnits(), 2.0f);
}

TEST_F(AnimateTest, FramesStartAtTheirShareOfOneLoop)
{
    // Units {1, 1, 2} total 4, so the frames start at 0/4, 1/4 and 2/4 of the loop: B from 0.25, C
    // from 0.5 to the end. Two updates within one frame's span log that frame only once.
    Animate* animate = Animate::create(animation({1, 1, 2}, 0.1f, 1));
    FrameLogSprite* target = sprite();
    animate->startWithTarget(target);
    struct Step
    {
        float t;
        const char* frame;
    };
    const Step steps[] = {{0.0f, "A"}, {0.24f, "A"}, {0.25f, "B"}, {0.49f, "B"}, {0.5f, "C"},
                          {0.99f, "C"}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.t);
        animate->update(step.t);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), step.frame);
    }
    EXPECT_THAT(shown, ElementsAre("A", "B", "C")) << "each frame once";
}

TEST_F(AnimateTest, AnAnimationGivenLaterBringsItsOwnFrameStarts)
{
    struct Step
    {
        float t;
        const char* frame;
    };
    struct Case
    {
        const char* name;
        std::vector<float> first;
        std::vector<float> given;
        std::vector<Step> steps;
    };
    // In the second case units {3, 1} total 4, so B starts at 3/4 and progress 0.5 still shows A.
    const std::vector<Case> cases = {
        // Four start times where one was: none is read beyond the ones there are.
        {"four frames after one", {1}, {1, 1, 1, 1},
         {{0.0f, "A"}, {0.25f, "B"}, {0.5f, "C"}, {0.75f, "D"}}},
        {"two frames after four", {1, 1, 1, 1}, {3, 1}, {{0.0f, "A"}, {0.5f, "A"}, {0.75f, "B"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animate* animate = Animate::create(animation(c.first, 0.1f, 1));
        Animation* given = animation(c.given, 0.1f, 1);
        // From here on the start times come from the given animation, not from the one the action
        // was created with.
        animate->setAnimation(given);
        EXPECT_EQ(animate->getAnimation(), given);
        FrameLogSprite* target = sprite();
        animate->startWithTarget(target);
        for (const Step& step : c.steps)
        {
            SCOPED_TRACE(step.t);
            animate->update(step.t);
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back(), step.frame);
        }
    }
}

TEST_F(AnimateTest, TheFirstStepShowsFrameZeroAndTheLastShowsTheRestInOrder)
{
    Animate* animate = Animate::create(animation({1, 1, 1, 1}, 0.1f, 1));
    FrameLogSprite* target = sprite();
    animate->startWithTarget(target);
    animate->step(0.5f);  // the first step is progress 0, whatever its time
    EXPECT_THAT(shown, ElementsAre("A"));
    // Progress 1.0 passes every remaining start, so B, C and D are each set in order and D stays
    // displayed.
    animate->update(1.0f);
    EXPECT_THAT(shown, ElementsAre("A", "B", "C", "D"));
    EXPECT_TRUE(target->isFrameDisplayed(frames[3]));
}

TEST_F(AnimateTest, ANewLoopStartsAtMostOncePerStep)
{
    // Frames start at local 0, 1/3 and 2/3 of a loop. Progress is scaled by the loop count, so
    // with two loops C is first reached at (2/3) / 2 ≈ 0.33.
    Animate* animate = Animate::create(animation({1, 1, 1}, 0.2f, 2));
    FrameLogSprite* target = sprite();
    animate->startWithTarget(target);
    animate->update(0.45f);  // 0.9 of the first loop
    EXPECT_THAT(shown, ElementsAre("A", "B", "C"));
    animate->update(0.6f);  // 0.2 into the second loop
    EXPECT_THAT(shown, ElementsAre("A", "B", "C", "A"));

    // A step that jumps over a whole loop shows only the frames of the loop it lands in.
    shown.clear();
    // Three loops of three frames. Only the A that opens the landing loop is logged after the
    // first A; B and C of the passed loops are not replayed.
    Animate* three = Animate::create(animation({1, 1, 1}, 0.2f, 3));
    three->startWithTarget(target);
    three->update(0.0f);
    three->update(0.7f);  // 2.1 loops: one new loop counted, local 0.1
    EXPECT_THAT(shown, ElementsAre("A", "A"));
}

TEST_F(AnimateTest, TheRestoreFlagGivesTheOriginalFrameBackOnCompletionOnly)
{
    // Two frames of 0.05 s last 0.1 s, and ten 1/60 s ticks cover that. The action therefore
    // completes, leaves the action manager, and the restore flag puts `original` back. The
    // animation is retained because both sprites use it across drawn frames.
    Animation* data = animation({1, 1}, 0.05f, 1);
    data->setRestoreOriginalFrame(true);
    data->retain();
    FrameLogSprite* completed = sprite();
    run(completed);
    completed->runAction(Animate::create(data));
    stepFrames(10);
    EXPECT_TRUE(completed->isFrameDisplayed(original)) << "restored";
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActionsInTarget(completed), 0);

    FrameLogSprite* removed = sprite();
    director()->getRunningScene()->addChild(removed);
    Action* action = removed->runAction(Animate::create(data));
    // Five ticks, about 0.083 s, reach B but not the end, so the stop comes before completion.
    stepFrames(5);
    ASSERT_THAT(shown, ElementsAre("A", "B"));
    removed->stopAction(action);
    stepFrames(1);
    EXPECT_TRUE(removed->isFrameDisplayed(frames[1])) << "a removal keeps the last frame";
    data->release();
}

TEST_F(AnimateTest, AOneFrameAnimationOfASixtiethKeepsItsFrame)
{
    Vector<SpriteFrame*> list;
    list.pushBack(frames[2]);
    FrameLogSprite* target = sprite();
    run(target);
    // The single frame lasts exactly one tick. The sprite shows C once and keeps it after the
    // action ends, since the restore flag is not set here.
    target->runAction(Animate::create(Animation::createWithSpriteFrames(list, 1.0f / 60.0f)));
    stepFrames(5);
    EXPECT_TRUE(target->isFrameDisplayed(frames[2]));
    EXPECT_THAT(shown, ElementsAre("C"));
}

TEST_F(AnimateTest, FramesWithUserInfoPostThroughOneEventObject)
{
    std::vector<const Event*> events;
    std::vector<int> infos;
    std::vector<Node*> targets;
    // For each posted event, the listener records the event pointer, the target and the "frame"
    // value, reading them through the AnimationFrameDisplayedInfo in the event's user data.
    EventListenerCustom* listener = director()->getEventDispatcher()->addCustomEventListener(
        Animate::FRAME_DISPLAYED_EVENT, [&](EventCustom* e) {
            events.push_back(e);
            auto* info = static_cast<AnimationFrameDisplayedInfo*>(e->getUserData());
            targets.push_back(info->target);
            infos.push_back(info->userInfo->at("frame").asInt());
        });

    // B and C carry info and A does not. Over two loops: progress 0.2 is 0.4 loops (B, info 1) and
    // 0.4 is 0.8 (C, info 2). Progress 0.5 starts loop two on A (no event), 0.7 is 1.4 (B, info 1)
    // and 1.0 ends on C (info 2).
    Animate* animate = Animate::create(animation({1, 1, 1}, 0.1f, 2, {false, true, true}));
    FrameLogSprite* target = sprite();
    animate->startWithTarget(target);
    for (float t : {0.0f, 0.2f, 0.4f, 0.5f, 0.7f, 1.0f})
        animate->update(t);
    EXPECT_THAT(infos, ElementsAre(1, 2, 1, 2));
    EXPECT_THAT(targets, ElementsAre(target, target, target, target));
    ASSERT_EQ(events.size(), 4u);
    // All four posts pass the same Event object, so its pointer does not tell one post from
    // another.
    EXPECT_THAT(events, ElementsAre(events[0], events[0], events[0], events[0]));
    director()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(AnimateTest, ReverseShowsTheFramesBackwardsWithTheirOwnUnits)
{
    // Reversing {1, 1, 2} gives C, B, A with units 2, 1, 1. So C starts at 0, B at 2/4 = 0.5 and A
    // at 3/4 = 0.75, and the duration stays 4 × 0.1 = 0.4 s.
    Animate* reversed = Animate::create(animation({1, 1, 2}, 0.1f, 1))->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 0.4f);
    FrameLogSprite* target = sprite();
    reversed->startWithTarget(target);
    const std::pair<float, const char*> steps[] = {
        {0.0f, "C"}, {0.49f, "C"}, {0.5f, "B"}, {0.74f, "B"}, {0.75f, "A"}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.first);
        reversed->update(step.first);
        // The reversed frames are copies: compare what is displayed.
        const size_t index = static_cast<size_t>(step.second[0] - 'A');
        EXPECT_TRUE(target->isFrameDisplayed(frames[index]));
    }
}

TEST_F(AnimateTest, AReversedAnimateRestoresTheOriginalFrameAsItsSourceDoes)
{
    for (bool restore : {true, false})
    {
        SCOPED_TRACE(restore ? "restoring" : "keeping the last frame");
        Animation* data = animation({1, 1}, 0.1f, 1);
        data->setRestoreOriginalFrame(restore);
        // reverse() carries the restore flag over. Without the flag, the reversed run ends on A,
        // which is frames[0].
        Animate* reversed = Animate::create(data)->reverse();
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(reversed->getAnimation()->getRestoreOriginalFrame(), restore);

        FrameLogSprite* target = sprite();
        reversed->startWithTarget(target);
        reversed->update(0.0f);
        reversed->update(1.0f);
        reversed->stop();
        // The reversed frames are copies: compare what is displayed.
        EXPECT_EQ(target->isFrameDisplayed(original), restore);
        EXPECT_EQ(target->isFrameDisplayed(frames[0]), !restore);
    }
}

TEST_F(AnimateTest, FiveFramesOfATenthChangeEverySixDirectorFrames)
{
    Vector<SpriteFrame*> list;
    for (int i = 0; i < 5; ++i)
        list.pushBack(frames[static_cast<size_t>(i)]);
    FrameLogSprite* target = sprite();
    run(target);
    // Five frames of 0.1 s make one 0.5 s loop, and forty 1/60 s ticks (about 0.67 s) outlast it.
    // `changes` records the tick at which each new frame is logged.
    target->runAction(Animate::create(Animation::createWithSpriteFrames(list, 0.1f)));
    std::vector<int> changes;
    for (int tick = 0; tick < 40; ++tick)
    {
        const size_t before = shown.size();
        stepFrames(1);
        if (shown.size() != before)
            changes.push_back(tick);
    }
    EXPECT_THAT(shown, ElementsAre("A", "B", "C", "D", "E"));
    // The frame pump's ticks are 1/60 s rounded to microseconds: a tenth is 6 ticks, give or
    // take the one on which the rounding lands.
    ASSERT_EQ(changes.size(), 5u);
    // Each change is measured from the first change rather than from tick 0, so the skipped start
    // frame does not matter.
    for (size_t k = 1; k < changes.size(); ++k)
        EXPECT_NEAR(changes[k] - changes[0], 6 * static_cast<int>(k), 1) << "change " << k;
}

TEST_F(AnimateTest, AListenerMayStopTheActionOrRemoveTheSprite)
{
    for (bool removeSprite : {false, true})
    {
        SCOPED_TRACE(removeSprite ? "remove the sprite" : "stop the action");
        FrameLogSprite* target = sprite();
        // The first case starts the scene; the second adds the sprite to the scene already
        // running.
        if (director()->getRunningScene())
            director()->getRunningScene()->addChild(target);
        else
            run(target);
        // All three 0.05 s frames carry info, so the listener stops the action or removes the
        // sprite while the action is updating. Twelve ticks cover the whole 0.15 s.
        Action* action = target->runAction(
            Animate::create(animation({1, 1, 1}, 0.05f, 1, {true, true, true})));
        int calls = 0;
        EventListenerCustom* listener = director()->getEventDispatcher()->addCustomEventListener(
            Animate::FRAME_DISPLAYED_EVENT, [&](EventCustom*) {
                ++calls;
                if (removeSprite)
                    target->removeFromParent();
                else
                    target->stopAction(action);
            });
        stepFrames(12);
        // The listener must have run at least once, and all twelve ticks must still complete after
        // its change.
        EXPECT_GE(calls, 1);
        director()->getEventDispatcher()->removeEventListener(listener);
    }
}

TEST_F(AnimateTest, OnANodeThatIsNoSpriteNothingHappens)
{
    // A plain Node is not a Sprite. Starting, updating and stopping here leave exactly one log
    // line that names Animate.
    Node* node = Node::create();
    Animate* animate = Animate::create(animation({1, 1}, 0.1f, 1));
    LogLines lines;
    animate->startWithTarget(node);
    animate->update(0.0f);
    animate->update(1.0f);
    animate->stop();
    EXPECT_EQ(lines.countContaining("Animate"), 1) << lines.joined();
}

TEST_F(AnimateTest, ALoopOfNoLengthShowsEveryFrameAtTheFirstStep)
{
    // A zero delay per unit makes each loop zero seconds long. The first step shows every frame in
    // order, and the next step finds the action done, still on C.
    Animate* animate = Animate::create(animation({1, 1, 1}, 0.0f, 1));
    FrameLogSprite* target = sprite();
    animate->startWithTarget(target);
    animate->step(0.0f);
    EXPECT_THAT(shown, ElementsAre("A", "B", "C"));
    animate->step(1.0f / 60.0f);
    EXPECT_TRUE(animate->isDone());
    EXPECT_THAT(shown, ElementsAre("A", "B", "C"));
    EXPECT_TRUE(target->isFrameDisplayed(frames[2]));

    // No delay units at all: the same.
    shown.clear();
    // Units {0, 0} total zero, so every start falls at 0 and update(0) shows both frames.
    Animate* noUnits = Animate::create(animation({0, 0}, 0.1f, 1));
    noUnits->startWithTarget(target);
    noUnits->update(0.0f);
    EXPECT_THAT(shown, ElementsAre("A", "B"));
}

TEST_F(AnimateTest, NullAnimationsAndFramesAreRefusedWithALogLine)
{
    // Four refusals log one line each. They are a null animation to Animate::create, a null sprite
    // frame to AnimationFrame::create, a null animation to the cache, and null to setAnimation,
    // which keeps the previous animation.
    LogLines lines;
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    EXPECT_EQ(AnimationFrame::create(nullptr, 1.0f, ValueMap()), nullptr);
    AnimationCache::getInstance()->addAnimation(nullptr, "x");
    Animation* kept = animation({1, 1}, 0.1f, 1);
    Animate* animate = Animate::create(kept);
    animate->setAnimation(nullptr);
    EXPECT_EQ(animate->getAnimation(), kept);
    EXPECT_EQ(lines.lines().size(), 4u) << lines.joined();
}

TEST_F(AnimateTest, TheCacheKeepsNamedAnimationsUntilItIsDestroyed)
{
    AnimationCache* cache = AnimationCache::getInstance();
    EXPECT_EQ(cache->getAnimation("walk"), nullptr);
    Animation* walk = animation({1}, 0.1f, 1);
    cache->addAnimation(walk, "walk");
    EXPECT_EQ(cache->getAnimation("walk"), walk);
    // destroyInstance removes the singleton and may be called again when none exists. getInstance
    // then makes a fresh cache without "walk".
    AnimationCache::destroyInstance();
    EXPECT_EQ(AnimationCache::peekInstance(), nullptr);
    AnimationCache::destroyInstance();
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);
}

} // namespace
