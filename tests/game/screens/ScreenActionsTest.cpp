// The two actions of the screens and chapters: a sound effect as a step of a sequence, and the
// picture shake.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/actions/ActionTestSupport.h"
#include "screens/PlaySE.h"
#include "screens/Shake.h"
#include "story/GameRandom.h"
#include "support/game/GameDataHome.h"
#include "support/game/GameSeams.h"
#include "support/game/RecordingAudio.h"

namespace {

using namespace e2d_test;

class ScreenActionsTest : public ActionFixture
{
protected:
    GameDataHome home;
    // Keeps each audio call as one line of text, which the tests read back through calls() and
    // count().
    RecordingAudio audio;
};

TEST_F(ScreenActionsTest, ASoundEffectPlaysOnceWhenItsSequenceReachesIt)
{
    e2d::Node* node = addNode();
    node->runAction(e2d::Sequence::create(e2d::DelayTime::create(0.5f), PlaySE::create("SE_Dustbox.mp3", false),
                                          e2d::DelayTime::create(0.5f), nullptr));
    // The sequence waits 0.5 s, plays, then waits 0.5 s more, so after 0.25 s the sound is not yet
    // due.
    advance(0.25f);
    EXPECT_EQ(audio.count("playEffect"), 0);
    // At 0.75 s the first delay is over. The sound plays with pitch 1, pan 0 and gain 1, and
    // loop=0 because false was passed.
    advance(0.5f);
    EXPECT_EQ(audio.calls(), std::vector<std::string>{
                                 "playEffect SE_Dustbox.mp3 loop=0 pitch=1 pan=0 gain=1 -> 1"});
    // At 2.75 s the 1 s sequence has long ended. The sound has still played only once, and the
    // finished sequence is gone from the node.
    advance(1.0f);
    advance(1.0f);
    EXPECT_EQ(audio.count("playEffect"), 1);
    EXPECT_EQ(actionCount(node), 0);
}

TEST_F(ScreenActionsTest, ASoundEffectRunAloneNeverPlays)
{
    e2d::Node* node = addNode();
    // The sound plays even with looping on.
    node->runAction(PlaySE::create("SE_Dustbox.mp3", true));
    advance(0.25f);
    advance(0.25f);
    // Outside a sequence the action ends in its first step and never reaches playEffect.
    EXPECT_EQ(audio.count("playEffect"), 0);
    EXPECT_EQ(actionCount(node), 0) << "done at once";
}

TEST_F(ScreenActionsTest, CloneAndReverseCarryAllFiveValues)
{
    PlaySE* original = PlaySE::create("SE_Bell.mp3", true, 0.5f, -0.25f, 0.75f);
    // Reversing a sound gives the same sound, so reverse must copy like clone: a new object with
    // the file, loop, pitch, pan and gain unchanged.
    for (PlaySE* copy : {original->clone(), original->reverse()})
    {
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, original);
        EXPECT_EQ(copy->getFile(), "SE_Bell.mp3");
        EXPECT_TRUE(copy->isLoop());
        EXPECT_FLOAT_EQ(copy->getPitch(), 0.5f);
        EXPECT_FLOAT_EQ(copy->getPan(), -0.25f);
        EXPECT_FLOAT_EQ(copy->getGain(), 0.75f);
    }
    // With only file and loop given, pitch, pan and gain fall back to 1, 0 and 1, the values seen
    // in the playEffect line above.
    PlaySE* plain = PlaySE::create("SE_Enter.mp3", false);
    EXPECT_FLOAT_EQ(plain->getPitch(), 1.0f);
    EXPECT_FLOAT_EQ(plain->getPan(), 0.0f);
    EXPECT_FLOAT_EQ(plain->getGain(), 1.0f);
}

TEST_F(ScreenActionsTest, AShakeStaysWithinItsStrengthAndEndsWhereItStarted)
{
    SeededGameRandom seed(5);
    e2d::Node* node = addNode();
    node->setPosition(0.0f, 0.0f);
    node->runAction(Shake::create(1.25f, 7.5f, 7.5f));
    bool moved = false;
    int frames = 0;
    // 1.25 s is 80 frames of 1/64 s, after the frame that starts it.
    for (; frames < 100 && actionCount(node) > 0; ++frames)
    {
        advance(1.0f / 64.0f);
        SCOPED_TRACE(frames);
        EXPECT_LE(std::fabs(node->getPositionX()), 7.5f);
        EXPECT_LE(std::fabs(node->getPositionY()), 7.5f);
        // One frame with x off zero is enough to show the shake moved the node.
        moved = moved || node->getPositionX() != 0.0f;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(frames, 81);
    EXPECT_EQ(actionCount(node), 0);
    // Exact equality: the end puts the node back at its start, not just near it.
    EXPECT_EQ(node->getPositionX(), 0.0f);
    EXPECT_EQ(node->getPositionY(), 0.0f);
}

TEST_F(ScreenActionsTest, AnAxisOfStrengthZeroStaysAtZero)
{
    SeededGameRandom seed(6);
    e2d::Node* node = addNode();
    node->setPosition(40.0f, 30.0f);
    node->runAction(Shake::create(0.5f, 0.0f, 4.0f));
    for (int frame = 0; frame < 20; ++frame)
    {
        advance(1.0f / 64.0f);
        // Strength 0 on x gives an offset of 0, so x reads 0, not 40, while the shake runs.
        EXPECT_EQ(node->getPositionX(), 0.0f) << "the offset itself is the position";
        EXPECT_LE(std::fabs(node->getPositionY()), 4.0f);
    }
    // Forty frames of 1/64 s make 0.625 s, past the 0.5 s duration, so the shake has ended.
    for (int frame = 0; frame < 20; ++frame)
        advance(1.0f / 64.0f);
    EXPECT_EQ(node->getPositionX(), 40.0f) << "back at the start";
    EXPECT_EQ(node->getPositionY(), 30.0f);
}

TEST_F(ScreenActionsTest, EachStepPlacesTheTargetFromTwoFreshDraws)
{
    SeededGameRandom seed(100);
    e2d::Node* node = addNode();
    node->setPosition(3.0f, 4.0f);
    Shake* shake = Shake::create(1.0f, 7.5f, 2.0f);
    // Starting by hand, rather than through runAction, lets the test call update itself with
    // nothing else drawing from GameRandom.
    shake->startWithTarget(node);
    for (int stepIndex = 0; stepIndex < 3; ++stepIndex)
    {
        SCOPED_TRACE(stepIndex);
        // The same seed is set before update and before the two draws below, so the test repeats
        // exactly the draws update used: the first for x, the second for y.
        GameRandom::seedForTesting(100 + stepIndex);
        shake->update(0.5f); // the progress plays no part
        GameRandom::seedForTesting(100 + stepIndex);
        const double u1 = (GameRandom::next() >> 1) / 2147483648.0;
        const double u2 = (GameRandom::next() >> 1) / 2147483648.0;
        // The expected offset is strength × (2u − 1). For x with strength 7.5, u = 0.9 gives 15 ×
        // 0.9 − 7.5 = 6.0. It is the whole position: the start at (3, 4) is not added.
        EXPECT_FLOAT_EQ(node->getPositionX(), static_cast<float>(15.0 * u1 - 7.5));
        EXPECT_FLOAT_EQ(node->getPositionY(), static_cast<float>(4.0 * u2 - 2.0));
    }
    shake->stop();
    // Stopping puts back the position the target had when the shake started.
    EXPECT_EQ(node->getPositionX(), 3.0f);
    EXPECT_EQ(node->getPositionY(), 4.0f);
}

TEST_F(ScreenActionsTest, AShakeClonesAndHasNoReverse)
{
    Shake* shake = Shake::create(1.25f, 7.5f, 2.0f);
    Shake* copy = shake->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), 1.25f);
    EXPECT_EQ(shake->reverse(), nullptr);

    e2d::Node* node = addNode();
    // The copy is run here, not the original, to show it keeps the y strength of 2.
    node->runAction(copy);
    advance(1.0f / 64.0f);
    advance(1.0f / 64.0f);
    EXPECT_LE(std::fabs(node->getPositionY()), 2.0f);
}

} // namespace
