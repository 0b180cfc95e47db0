/*
 * Checks SoundManager, a singleton that reads the "music_state" and "sound_state" switches (true
 * means off) from UserDefault once at creation. It forwards effect, music, pause, stop and volume
 * calls to the audio engine. The first fixture's RecordingAudio becomes the engine SoundManager
 * returns, and calls() lists each forwarded call as text, so tests compare exact call sequences.
 * Effects return engine ids, and the manager remembers only the newest id per file name, which
 * stopEffect uses and then forgets. The output fixture plays real tone files through the engine on
 * a loopback device and checks OpenAL source states.
 */
#include <gtest/gtest.h>

#include <AL/al.h>

#include <string>

#include "MusicFixture.h"
#include "StoryTestSupport.h"
#include "audio/platform/SimpleAudioEngine.h"
#include "foundation/io/UserDefault.h"
#include "story/SoundManager.h"
#include "support/LogLines.h"
#include "support/game/FixturePack.h"
#include "support/game/RecordingAudio.h"

namespace {

using namespace e2d_test;

class SoundManagerTest : public StoryFixture
{
protected:
    /** The store's switches, then a sound manager that reads them. */
    SoundManager* soundWith(bool musicOff, bool soundOff)
    {
        e2d::UserDefault::getInstance()->setBoolForKey("music_state", musicOff);
        e2d::UserDefault::getInstance()->setBoolForKey("sound_state", soundOff);
        // The singleton must be dropped after the writes, because the switches are read only when
        // the next getInstance creates it.
        SoundManager::forgetInstanceForTesting();
        return SoundManager::getInstance();
    }

    RecordingAudio audio;
};

TEST_F(SoundManagerTest, TheSwitchesAreReadOnceAndDefaultToOn)
{
    SoundManager* sound = SoundManager::getInstance();
    EXPECT_FALSE(sound->isMusicOff());
    EXPECT_FALSE(sound->isSoundOff());
    // A switch changed after creation has no effect on the existing instance.
    e2d::UserDefault::getInstance()->setBoolForKey("sound_state", true);
    EXPECT_FALSE(SoundManager::getInstance()->isSoundOff()) << "read at creation only";
    EXPECT_EQ(SoundManager::getInstance(), sound);
    EXPECT_EQ(SoundManager::getAudioEngine(), &audio);
}

TEST_F(SoundManagerTest, EffectsPassTheirSettingsAndRememberOneIdPerFile)
{
    SoundManager* sound = soundWith(false, false);
    // The recorder hands out ids 1, 2, 3 in call order. The third call replaces the remembered id
    // for SE_People.mp3, turning 2 into 3.
    EXPECT_EQ(sound->playEffect("SE_Enter.mp3", false, 1.0f, 0.0f, 1.0f), 1u);
    EXPECT_EQ(sound->playEffect("SE_People.mp3", true, 0.5f, -1.0f, 0.25f), 2u);
    EXPECT_EQ(sound->playEffect("SE_People.mp3", true, 1.0f, 0.0f, 1.0f), 3u);
    // Entry 1 is the second call: loop true prints as 1, followed by pitch 0.5, pan -1 and gain
    // 0.25 in argument order.
    EXPECT_EQ(audio.calls().at(1),
              "playEffect SE_People.mp3 loop=1 pitch=0.5 pan=-1 gain=0.25 -> 2");
    EXPECT_EQ(sound->getRememberedEffect("SE_People.mp3"), 3u);

    audio.clear();
    sound->stopEffect("SE_People.mp3");
    // Id 2 was overwritten by id 3, so stopping by name reaches only the newest playback.
    EXPECT_EQ(audio.calls(), std::vector<std::string>{"stopEffect 3"}) << "only the second playback";
    EXPECT_EQ(sound->getRememberedEffect("SE_People.mp3"), 0u);
    // After the stop the name has no id left, and an unknown name never had one, so neither call
    // reaches the engine.
    sound->stopEffect("SE_People.mp3");
    sound->stopEffect("SE_Never.mp3");
    EXPECT_EQ(audio.calls().size(), 1u) << "nothing is left to stop";
}

TEST_F(SoundManagerTest, WithSoundOffEffectsPlayNothingButAllStopStillGoesThrough)
{
    SoundManager* sound = soundWith(false, true);
    // With sound off, playEffect returns 0 and remembers nothing. So stopEffect by name finds no
    // id, while stopAllEffects still goes through, and resumeAll resumes only the music.
    EXPECT_EQ(sound->playEffect("SE_Enter.mp3", false, 1.0f, 0.0f, 1.0f), 0u);
    EXPECT_EQ(sound->getRememberedEffect("SE_Enter.mp3"), 0u);
    sound->stopEffect("SE_Enter.mp3");
    sound->stopAllEffects();
    sound->resumeAll();
    EXPECT_EQ(audio.calls(), (std::vector<std::string>{"stopAllEffects", "resumeBackgroundMusic"}));
}

TEST_F(SoundManagerTest, TheClickIsTheEnterEffectOnceAndFollowsTheSoundSwitch)
{
    SoundManager* sound = soundWith(false, false);
    // playClick is a one-shot SE_Enter.mp3 at pitch 1, pan 0 and gain 1, remembered under that
    // name like any effect.
    EXPECT_EQ(sound->playClick(), 1u);
    EXPECT_EQ(audio.calls(), (std::vector<std::string>{
                                 "playEffect SE_Enter.mp3 loop=0 pitch=1 pan=0 gain=1 -> 1"}));
    EXPECT_EQ(sound->getRememberedEffect("SE_Enter.mp3"), 1u);

    audio.clear();
    // soundWith builds a new singleton with sound off, and its click reaches no engine call.
    EXPECT_EQ(soundWith(false, true)->playClick(), 0u);
    EXPECT_TRUE(audio.calls().empty()) << "sound off plays no click";
}

TEST_F(SoundManagerTest, WithMusicOffOnlyPauseAndStopReachTheMusic)
{
    SoundManager* sound = soundWith(true, false);
    // With music off, play and resume are dropped. Pause and stop (sent with release=0) pass.
    // pauseAll still pauses the music, but resumeAll resumes only the effects.
    sound->playBackgroundMusic("BGM_1.mp3", true);
    sound->resumeBackgroundMusic();
    sound->pauseBackgroundMusic();
    sound->stopBackgroundMusic();
    sound->pauseAll();
    sound->resumeAll();
    EXPECT_EQ(audio.calls(),
              (std::vector<std::string>{"pauseBackgroundMusic", "stopBackgroundMusic release=0",
                                        "pauseBackgroundMusic", "pauseAllEffects", "resumeAllEffects"}));
}

TEST_F(SoundManagerTest, MusicAndVolumesGoToTheFacade)
{
    SoundManager* sound = soundWith(false, false);
    sound->playBackgroundMusic("BGM_2.mp3", true);
    sound->resumeBackgroundMusic();
    sound->setBackgroundMusicVolume(0.3f);
    sound->setEffectsVolume(0.5f);
    EXPECT_FLOAT_EQ(sound->getBackgroundMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(sound->getEffectsVolume(), 0.5f);
    // pauseAll pauses music, then effects. resumeAll runs in reverse: effects, then music.
    sound->pauseAll();
    sound->resumeAll();
    EXPECT_EQ(audio.calls(),
              (std::vector<std::string>{"playBackgroundMusic BGM_2.mp3 loop=1", "resumeBackgroundMusic",
                                        "setBackgroundMusicVolume 0.3", "setEffectsVolume 0.5",
                                        "pauseBackgroundMusic", "pauseAllEffects", "resumeAllEffects",
                                        "resumeBackgroundMusic"}));
}

TEST_F(SoundManagerTest, ANullFileIsRefused)
{
    SoundManager* sound = soundWith(false, false);
    // LogLines collects log output while it exists. The single count shows the message comes from
    // playEffect, not from stopEffect(nullptr).
    LogLines log;
    EXPECT_EQ(sound->playEffect(nullptr, false, 1.0f, 0.0f, 1.0f), 0u);
    sound->stopEffect(nullptr);
    EXPECT_TRUE(audio.calls().empty());
    EXPECT_EQ(log.countContaining("SoundManager: playEffect without a file"), 1);
}

/** The real engine on the loopback output. */
class SoundManagerOutputTest : public MusicFixture
{
protected:
    // The singleton is dropped before the base teardown, so no instance carries into the next
    // test.
    void TearDown() override
    {
        SoundManager::forgetInstanceForTesting();
        MusicFixture::TearDown();
    }

    GameDataHome home;
    FixturePack pack{{""}};
};

// playEffect's ids are used as OpenAL source names here. If the query fails it leaves state at 0,
// which reads as not playing.
bool sourcePlaying(unsigned int id)
{
    ALint state = 0;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

TEST_F(SoundManagerOutputTest, StoppingALoopedEffectByNameStopsOnlyItsLastPlayback)
{
    Tone tone;
    tone.kind = ToneFile::Mp3;
    tone.seconds = 0.5;
    // A half-second MP3 tone at the pack root, under the name the effect asks for.
    ASSERT_TRUE(writeTone(pack.root() + "/SE_People.mp3", tone));

    SoundManager* sound = SoundManager::getInstance();
    const unsigned int first = sound->playEffect("SE_People.mp3", true, 1.0f, 0.0f, 1.0f);
    run(0.25);
    // The two playbacks start at different moments and get distinct ids.
    const unsigned int second = sound->playEffect("SE_People.mp3", true, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(first, second);
    // One second is longer than the half-second tone, so both sources still playing shows both
    // loop.
    run(1.0);
    ASSERT_TRUE(sourcePlaying(first));
    ASSERT_TRUE(sourcePlaying(second));

    // Only the remembered, newer id is stopped. The first source keeps sounding at kEffectHz and
    // still plays a second later.
    sound->stopEffect("SE_People.mp3");
    EXPECT_FALSE(sourcePlaying(second));
    EXPECT_TRUE(sourcePlaying(first)) << "its id was forgotten when the second started";
    EXPECT_GT(loopback->measure(kEffectHz), 0.05) << "the first loop is still heard";
    run(1.0);
    EXPECT_TRUE(sourcePlaying(first));
}

} // namespace
