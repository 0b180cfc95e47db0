/*
 * Tests the sound-source handle, interrupt-target groups, float interpolators and property
 * modifiers against a live engine from SoundEngineFixture. The tests check both the values the
 * objects store and what OpenAL and the loopback capture report. Fixture tests start with effect 0
 * loaded and take handles from group 0. Those handles lock their source slot and retain the engine
 * until the autorelease pool drains or a group redefinition unlocks them. Groups and modifiers
 * retain their targets, so reference counts and slot locks are checked after each change of
 * ownership. The interpolator table test runs without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "AudioTestSupport.h"
#include "SoundEngineFixture.h"
#include "audio/CDAudioInterruptTargetGroup.h"
#include "audio/CDFloatInterpolator.h"
#include "audio/CDLongAudioSource.h"
#include "audio/CDPropertyModifier.h"
#include "audio/CDSoundEngine.h"
#include "audio/CDSoundSource.h"
#include "foundation/base/Value.h"

using namespace e2d::audio;
using namespace e2d_test;

namespace {

class CDSoundSourceTest : public SoundEngineFixture
{
protected:
    void SetUp() override
    {
        SoundEngineFixture::SetUp();
        // Effect 0 is loaded with the 1.0 that the first test reads back from durationInSeconds,
        // so every fixture test starts with one buffer in the table.
        loadEffect(0, 1.0);
    }

    /** A handle on the effect in group 0, kept by the test until the pool drains. */
    CDSoundSource* handle()
    {
        CDSoundSource* source = engine->soundSourceForSound(0, 0);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions
        // returning void; callers that need the pointer assert on it again.
        EXPECT_NE(source, nullptr);
        return source;
    }

    float alGain(const CDSoundSource* source) const
    {
        // The -1 sentinel stays in place if the query fails, so a failed read cannot pass for an
        // expected 0 or 1 gain.
        float gain = -1.0f;
        // Reads the gain OpenAL holds, not the handle's stored gain, which is how the mute tests
        // tell the two apart.
        alGetSourcef(source->sourceId(), AL_GAIN, &gain);
        return gain;
    }
};

TEST_F(CDSoundSourceTest, AHandleStartsAttachedLockedAndSilent)
{
    CDSoundSource* source = handle();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->sourceId(), engine->sourceName(0));
    EXPECT_TRUE(engine->isSourceLocked(0));
    EXPECT_EQ(source->soundId(), 0);
    EXPECT_FLOAT_EQ(source->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(source->pan(), 0.0f);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_FALSE(source->looping());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 1.0f);
    EXPECT_EQ(source->engine(), engine);
    // One reference belongs to the fixture and one to the handle.
    EXPECT_EQ(engine->getReferenceCount(), 2u) << "the handle retains its engine";

    ASSERT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    // A level above 0.05 at the effect frequency shows that the effect is really audible, not just
    // flagged as playing.
    EXPECT_GT(loopback.measure(kEffectHz), 0.05);
    EXPECT_TRUE(source->pause());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->rewind());
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->stop());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->lastError(), AL_NO_ERROR);
}

TEST_F(CDSoundSourceTest, PropertiesGoToTheSource)
{
    CDSoundSource* source = handle();
    source->setPitch(1.25f);
    source->setGain(0.6f);
    source->setPan(-0.75f);
    source->setLooping(true);
    EXPECT_FLOAT_EQ(source->pitch(), 1.25f);
    EXPECT_FLOAT_EQ(source->gain(), 0.6f);
    EXPECT_FLOAT_EQ(source->pan(), -0.75f);
    EXPECT_TRUE(source->looping());

    // A value OpenAL refuses leaves the source as it was and shows in lastError.
    source->setGain(-1.0f);
    EXPECT_EQ(source->lastError(), AL_INVALID_VALUE);
    EXPECT_FLOAT_EQ(source->gain(), 0.6f);
    // The second read returns AL_NO_ERROR, so reading lastError also clears it.
    EXPECT_EQ(source->lastError(), AL_NO_ERROR);
}

TEST_F(CDSoundSourceTest, AGainSetWhileMutedAppliesOnUnmuting)
{
    CDSoundSource* source = handle();
    // Looping keeps the one-second effect sounding through several loopback measurements.
    source->setLooping(true);
    ASSERT_TRUE(source->play());
    const double reference = loopback.measure(kEffectHz);
    ASSERT_GT(reference, 0.05);

    source->setMute(true);
    EXPECT_TRUE(source->mute());
    source->setGain(0.4f);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    // While muted, OpenAL holds gain 0 but the handle keeps the requested 0.4, which is pushed to
    // OpenAL on unmute.
    EXPECT_FLOAT_EQ(alGain(source), 0.0f);
    EXPECT_LT(loopback.measure(kEffectHz), 1e-4);
    EXPECT_TRUE(source->isPlaying()) << "a muted source plays on silently";

    source->setMute(false);
    EXPECT_FLOAT_EQ(alGain(source), 0.4f);
    // levelRatio against the unmuted reference should come out near the 0.4 gain, within 0.02.
    EXPECT_NEAR(levelRatio(loopback.measure(kEffectHz), reference), 0.4, 0.02);
}

TEST_F(CDSoundSourceTest, ADisabledSourceStopsAndRefusesToPlay)
{
    CDSoundSource* source = handle();
    ASSERT_TRUE(source->play());
    source->setEnabled(false);
    EXPECT_FALSE(source->enabled());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());
    source->setEnabled(true);
    EXPECT_TRUE(source->play());
}

TEST_F(CDSoundSourceTest, DestroyingAHandleFreesItsSlot)
{
    // Group 0 gets a single slot and group 1 gets three, so one locked handle exhausts group 0.
    engine->defineSourceGroups(e2d::ValueVector{e2d::Value(1), e2d::Value(3)});
    CDSoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), CDResultNoSource);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    // Group 1's first slot is engine slot 1, just after group 0's single slot.
    EXPECT_EQ(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, false), engine->sourceName(1))
        << "other groups are untouched";

    // Draining releases the autoreleased handle, which unlocks slot 0 and drops its hold on the
    // engine back to the fixture's single reference.
    drainAutoreleasePool();
    EXPECT_FALSE(engine->isSourceLocked(0));
    EXPECT_EQ(engine->getReferenceCount(), 1u);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), engine->sourceName(0));
}

TEST_F(CDSoundSourceTest, RedefiningGroupsUnlocksEverySlot)
{
    CDSoundSource* source = handle();
    // The extra retain keeps the handle alive across the redefinition, showing that redefining
    // unlocks the slot even while a handle still exists; the release below balances it.
    source->retain();
    ASSERT_TRUE(engine->isSourceLocked(0));
    engine->defineSourceGroups(e2d::ValueVector{e2d::Value(32)});
    EXPECT_FALSE(engine->isSourceLocked(0));
    source->release();
}

TEST_F(CDSoundSourceTest, AttachingAnotherBuffer)
{
    // Effect 1 is half a second long, so the duration check after the attach tells the two buffers
    // apart.
    loadEffect(1, 0.5);
    CDSoundSource* source = handle();
    ASSERT_TRUE(source->play());
    source->setSoundId(1);
    EXPECT_FALSE(source->isPlaying()) << "a playing source is stopped before the attach";
    EXPECT_EQ(source->soundId(), 1);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 0.5f);
    ALint buffer = 0;
    // AL_BUFFER is read as a signed ALint and cast back to compare with the engine's unsigned
    // buffer name.
    alGetSourcei(source->sourceId(), AL_BUFFER, &buffer);
    EXPECT_EQ(static_cast<ALuint>(buffer), engine->bufferName(1));

    // An id past the table attaches nothing and keeps the id.
    source->setSoundId(500);
    EXPECT_EQ(source->soundId(), 1);
    alGetSourcei(source->sourceId(), AL_BUFFER, &buffer);
    EXPECT_EQ(static_cast<ALuint>(buffer), engine->bufferName(1));
    // Asking for a handle on an id past the table also fails, returning null.
    EXPECT_EQ(engine->soundSourceForSound(500, 0), nullptr);
    EXPECT_FALSE(engine->isSourceLocked(1)) << "a failed attach gives its slot back";
}

TEST_F(CDSoundSourceTest, AGroupPassesItsStateToTargetsAddedLater)
{
    CDAudioInterruptTargetGroup* group = CDAudioInterruptTargetGroup::create();
    CDSoundSource* first = handle();
    group->addAudioInterruptTarget(first);
    // The group retains each target it is given, on top of the test's own reference.
    EXPECT_EQ(first->getReferenceCount(), 2u);

    group->setMute(true);
    EXPECT_TRUE(group->mute());
    EXPECT_TRUE(first->mute());
    group->setEnabled(false);
    EXPECT_FALSE(first->enabled());

    CDSoundSource* second = handle();
    group->addAudioInterruptTarget(second);
    EXPECT_TRUE(second->mute());
    // A target added after the group was muted gets OpenAL gain 0 right away, not only the mute
    // flag.
    EXPECT_FLOAT_EQ(alGain(second), 0.0f);
    EXPECT_FALSE(second->enabled());
    EXPECT_FALSE(second->play());

    group->removeAudioInterruptTarget(first);
    EXPECT_EQ(group->targetCount(), 1u);
    // Removing a target drops the group's reference, leaving only the test's.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    group->setMute(false);
    EXPECT_TRUE(first->mute()) << "a removed target hears nothing more";
    EXPECT_FALSE(second->mute());
    // Unmuting restores the handle's stored gain of 1.0 in OpenAL.
    EXPECT_FLOAT_EQ(alGain(second), 1.0f);
}

TEST(CDFloatInterpolatorTest, Table)
{
    struct Row
    {
        int type;
        float start;
        float end;
        float t;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Linear extrapolates below t = 0, as with -0.5 giving -5, but every type returns the end
    // value for t above 1 or NaN. The S-curve value 1.5625 at t = 0.25 matches 10 * t*t*(3-2t).
    // The unknown type 7 gives the start value at 0.5 and the end value at 1.0.
    const Row rows[] = {
        {CDInterpolationLinear, 0.0f, 10.0f, 0.25f, 2.5f},
        {CDInterpolationLinear, 0.0f, 10.0f, -0.5f, -5.0f},
        {CDInterpolationSCurve, 0.0f, 10.0f, 0.5f, 5.0f},
        {CDInterpolationSCurve, 0.0f, 10.0f, 0.25f, 1.5625f},
        {CDInterpolationExponential, 0.0f, 1.0f, 0.0f, 0.0f},
        {CDInterpolationExponential, 0.0f, 1.0f, 0.5f, 0.030250f},
        {CDInterpolationExponential, 1.0f, 0.0f, 0.5f, 0.03125f},
        {CDInterpolationExponential, 1.0f, 0.0f, 0.0f, 1.0f},
        {CDInterpolationLinear, 0.0f, 10.0f, 1.2f, 10.0f},
        {CDInterpolationSCurve, 0.0f, 10.0f, 1.2f, 10.0f},
        {CDInterpolationExponential, 0.0f, 10.0f, 1.2f, 10.0f},
        {CDInterpolationLinear, 0.0f, 10.0f, nan, 10.0f},
        {7, 0.0f, 10.0f, 0.5f, 0.0f},
        {7, 0.0f, 10.0f, 1.0f, 10.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " t " << row.t);
        CDFloatInterpolator interpolator(row.type, row.start, row.end);
        EXPECT_NEAR(interpolator.interpolate(row.t), row.expected, 1e-6);
    }
}

TEST_F(CDSoundSourceTest, ModifiersSetTheirPropertyAndStopWhenAsked)
{
    struct Row
    {
        const char* name;
        // The make and read callables let one loop drive faders of the source and of the engine,
        // plus the panner and pitch bender, through the CDPropertyModifier interface.
        std::function<CDPropertyModifier*(CDSoundSource*, CDSoundEngine*)> make;
        std::function<float(CDSoundSource*, CDSoundEngine*)> read;
        // The expected value at t = 0.5 of a linear move, for example -1 to 1 for the panner gives
        // 0.
        float atHalf;
    };
    const Row rows[] = {
        {"source fader",
         [](CDSoundSource* s, CDSoundEngine*) {
             return CDSoundSourceFader::create(s, CDInterpolationLinear, 1.0f, 0.0f);
         },
         [](CDSoundSource* s, CDSoundEngine*) { return s->gain(); }, 0.5f},
        {"panner",
         [](CDSoundSource* s, CDSoundEngine*) {
             return CDSoundSourcePanner::create(s, CDInterpolationLinear, -1.0f, 1.0f);
         },
         [](CDSoundSource* s, CDSoundEngine*) { return s->pan(); }, 0.0f},
        {"pitch bender",
         [](CDSoundSource* s, CDSoundEngine*) {
             return CDSoundSourcePitchBender::create(s, CDInterpolationLinear, 1.0f, 2.0f);
         },
         [](CDSoundSource* s, CDSoundEngine*) { return s->pitch(); }, 1.5f},
        {"engine fader",
         [](CDSoundSource*, CDSoundEngine* e) {
             return CDSoundEngineFader::create(e, CDInterpolationLinear, 1.0f, 0.0f);
         },
         [](CDSoundSource*, CDSoundEngine* e) { return e->masterGain(); }, 0.5f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CDSoundSource* source = handle();
        source->setLooping(true);
        ASSERT_TRUE(source->play());
        CDPropertyModifier* modifier = row.make(source, engine);
        ASSERT_NE(modifier, nullptr);
        // Modifiers start without the stop flag, so reaching t = 1 alone must leave the source
        // playing.
        EXPECT_FALSE(modifier->stopTargetWhenComplete());

        modifier->modify(0.5f);
        EXPECT_NEAR(row.read(source, engine), row.atHalf, 1e-6);
        modifier->modify(1.0f);
        EXPECT_NEAR(row.read(source, engine), modifier->endValue(), 1e-6);
        EXPECT_TRUE(source->isPlaying()) << "not stopped unless asked";

        modifier->setEndValue(0.8f);
        EXPECT_FLOAT_EQ(modifier->endValue(), 0.8f);
        // setEndValue updates the interpolator too, so the next modify(1.0) lands on 0.8.
        EXPECT_FLOAT_EQ(modifier->interpolator()->end(), 0.8f);
        modifier->setStopTargetWhenComplete(true);
        modifier->modify(1.0f);
        EXPECT_NEAR(row.read(source, engine), 0.8f, 1e-6);
        // With the stop flag set, completing the modifier stops the source even for the engine
        // fader, whose target is the master gain.
        EXPECT_FALSE(source->isPlaying());

        // Master gain is reset and the pool drained so the next row starts at full level with slot
        // 0 free again.
        engine->setMasterGain(1.0f);
        drainAutoreleasePool();
    }
}

TEST_F(CDSoundSourceTest, AModifierKeepsItsTargetAlive)
{
    CDSoundSource* source = handle();
    CDSoundSourceFader* fader =
        CDSoundSourceFader::create(source, CDInterpolationSCurve, 0.0f, 1.0f);
    // Retaining the fader keeps it, and through it the source, alive across the drain below.
    fader->retain();
    EXPECT_EQ(source->getReferenceCount(), 2u);
    drainAutoreleasePool();
    // The slot stays locked after draining because the fader still holds the handle.
    EXPECT_TRUE(engine->isSourceLocked(0));
    EXPECT_EQ(fader->interpolationType(), CDInterpolationSCurve);
    fader->setInterpolationType(CDInterpolationLinear);
    fader->setStartValue(0.2f);
    EXPECT_FLOAT_EQ(fader->startValue(), 0.2f);
    fader->modify(0.5f);
    // Start 0.2 moving linearly to 1.0 gives 0.2 + 0.5 * 0.8 = 0.6 at t = 0.5.
    EXPECT_FLOAT_EQ(source->gain(), 0.6f);
    EXPECT_TRUE(fader->_allowableType() == typeid(CDSoundSource));
    fader->release();
    // Releasing the fader drops the last reference to the handle, which frees slot 0.
    EXPECT_FALSE(engine->isSourceLocked(0));
}

} // namespace

namespace {

// The long-audio fader works on a music channel: at t = 0.5 of a linear fade to 0 the music is
// at half its level, and completing with the stop flag pauses the channel.
TEST_F(CDSoundSourceTest, ALongAudioFaderHalvesTheMusicAndPausesItsChannel)
{
    Tone tone;
    // A two-channel, two-second tone at the music frequency gives the loopback a signal that can
    // be told apart from the effect tone.
    tone.channels = 2;
    tone.seconds = 2.0;
    tone.frequency = kMusicHz;
    const std::string path = dir.file("music.wav");
    ASSERT_TRUE(writeTone(path, tone));
    CDLongAudioSource* channel = CDLongAudioSource::create();
    ASSERT_NE(channel, nullptr);
    channel->load(path);
    channel->setNumberOfLoops(-1);
    channel->play();
    const double reference = loopback.measure(kMusicHz);
    ASSERT_GT(reference, 0.05);

    CDLongAudioSourceFader* fader =
        CDLongAudioSourceFader::create(channel, CDInterpolationLinear, 1.0f, 0.0f);
    // The fader retains the channel, just as source faders retain their handles.
    EXPECT_EQ(channel->getReferenceCount(), 2u);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(channel->volume(), 0.5f);
    // Half the volume should measure near half the reference level, within 0.02.
    EXPECT_NEAR(levelRatio(loopback.measure(kMusicHz), reference), 0.5, 0.02);
    EXPECT_TRUE(channel->isPlaying());

    fader->setStopTargetWhenComplete(true);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(channel->volume(), 0.0f);
    // With the stop flag, completion pauses the channel rather than stopping it, so paused() is
    // true.
    EXPECT_TRUE(channel->paused());
    EXPECT_FALSE(channel->isPlaying());
    EXPECT_TRUE(fader->_allowableType() == typeid(CDLongAudioSource));
}

} // namespace
