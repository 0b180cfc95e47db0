/*
 * Checks that the music and the effects can be controlled independently. startBoth plays looping
 * music and a looping effect through the SimpleAudioEngine facade, and levels() renders a block
 * from the loopback output and measures the power at kMusicHz and at kEffectHz. Each control
 * change is then judged by how much it alters each of the two levels compared with a reference
 * taken just before it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MusicFixture.h"
#include "audio/CDFloatInterpolator.h"
#include "audio/CDPropertyModifier.h"
#include "audio/CDSoundEngine.h"
#include "audio/SimpleAudioEngine.h"

using namespace e2d::audio;
using namespace e2d_test;

namespace {

// Goertzel levels of the music tone and the effect tone, taken from the same render.
struct Levels
{
    double music;
    double effect;
};

/** An effect and the music playing together; each change must move only its own bin. */
class AudioIndependenceTest : public MusicFixture
{
public:
    void startBoth()
    {
        facade = e2d::audio::SimpleAudioEngine::getInstance();
        facade->playBackgroundMusic(writeMusic("BGM_1.wav", 3.0).c_str(), true);
        manager();
        effectId = facade->playEffect(writeEffect("SE_Enter.wav", 0.5).c_str(), true);
        // playEffect returns either a source name or one of these sentinels; either sentinel would
        // mean there is no effect to measure.
        ASSERT_NE(effectId, CDResultMuted);
        ASSERT_NE(effectId, CDResultNoSource);
    }

    /** Both bins from one render, after settling. */
    Levels levels()
    {
        loopback->settle();
        std::vector<float> render = loopback->step(kMeasureFrames);
        // The render is interleaved stereo, hence the channel count of 2.
        return {goertzel(render, 2, kMusicHz), goertzel(render, 2, kEffectHz)};
    }

    e2d::audio::SimpleAudioEngine* facade = nullptr;
    // The source name returned by playEffect; the second test compares it with the music source's
    // name.
    unsigned int effectId = 0;
};

TEST_F(AudioIndependenceTest, EachVolumeAndMuteChangesOnlyItsOwnChannel)
{
    using Fixture = AudioIndependenceTest;
    struct Row
    {
        const char* name;
        std::function<void(Fixture&)> change;
        double musicRatio;
        double effectRatio;
    };
    // A ratio of 1 means untouched, 0 silenced and 0.5 halved. Only the manager's mute reaches
    // both channels, and unmuting brings both back.
    const Row rows[] = {
        {"effects volume 0", [](Fixture& f) { f.facade->setEffectsVolume(0.0f); }, 1.0, 0.0},
        {"effects mute", [](Fixture& f) { f.manager()->soundEngine()->setMute(true); }, 1.0, 0.0},
        {"effects fader at 0.5",
         [](Fixture& f) {
             // A linear fader from 1.0 to 0.0, modified at 0.5, sets a gain of 0.5.
             CDSoundEngineFader* fader = CDSoundEngineFader::create(
                 f.manager()->soundEngine(), CDInterpolationLinear, 1.0f, 0.0f);
             fader->modify(0.5f);
         },
         1.0, 0.5},
        {"stopping every effect", [](Fixture& f) { f.facade->stopAllEffects(); }, 1.0, 0.0},
        {"music volume 0", [](Fixture& f) { f.facade->setBackgroundMusicVolume(0.0f); }, 0.0, 1.0},
        {"music fader at 0.5",
         [](Fixture& f) {
             CDLongAudioSourceFader* fader = CDLongAudioSourceFader::create(
                 f.music(), CDInterpolationLinear, 1.0f, 0.0f);
             fader->modify(0.5f);
         },
         0.5, 1.0},
        {"music paused", [](Fixture& f) { f.facade->pauseBackgroundMusic(); }, 0.0, 1.0},
        {"manager mute", [](Fixture& f) { f.manager()->setMute(true); }, 0.0, 0.0},
        {"manager mute, then unmute",
         [](Fixture& f) {
             f.manager()->setMute(true);
             // Renders once while muted, so the mute reaches the output before it is undone.
             f.levels();
             f.manager()->setMute(false);
         },
         1.0, 1.0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Changes are not undone, so each row starts both sounds anew and ends the engine
        // afterwards.
        startBoth();
        const Levels reference = levels();
        ASSERT_GT(reference.music, 0.05);
        ASSERT_GT(reference.effect, 0.05);

        row.change(*this);
        const Levels after = levels();
        EXPECT_NEAR(levelRatio(after.music, reference.music), row.musicRatio, 0.02);
        EXPECT_NEAR(levelRatio(after.effect, reference.effect), row.effectRatio, 0.02);

        e2d::audio::platform::SimpleAudioEngine::end();
        drainAutoreleasePool();
    }
}

// Source names are per context: an effect call given the music source's name reaches no music.
TEST_F(AudioIndependenceTest, AnEffectIdNeverReachesTheMusic)
{
    startBoth();
    const ALuint musicName = music()->audioSourcePlayer()->sourceName();
    // The music and the effects use separate contexts, so their source names can hold the same
    // number. In that case the effect is restarted on another source so that calls made with the
    // music's name reach neither sound.
    if (effectId == musicName)
    {
        // Free that name on the effects side: the next play takes another source.
        facade->stopAllEffects();
        effectId = facade->playEffect(dir.file("SE_Enter.wav").c_str(), true);
        ASSERT_NE(effectId, musicName);
    }
    const Levels reference = levels();
    facade->pauseEffect(musicName);
    facade->stopEffect(musicName);
    const Levels after = levels();
    EXPECT_NEAR(levelRatio(after.music, reference.music), 1.0, 0.02);
    EXPECT_NEAR(levelRatio(after.effect, reference.effect), 1.0, 0.02);
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
}

} // namespace
