/*
 * Drives the engine through the default device factory, once as this machine provides it and once
 * with a device opener that yields no device. In each case it checks that an effect gets a voice,
 * that looping-off music streams to its end and reports completion, and that the output is gone
 * once everything holding it is released. The completion listener is reached only through the
 * scheduler, so the wait ticks it on every poll. The factory is reset to the default after the
 * loop.
 */
#include <gtest/gtest.h>

#include <AL/alc.h>

#include <string>

#include "AudioTestSupport.h"
#include "MusicFixture.h"
#include "audio/CDAudioManager.h"
#include "audio/CDSoundEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/linux/AudioOutput.h"
#include "audio/platform/SimpleAudioEngine.h"
#include "core/frame/Scheduler.h"
#include "support/TempDir.h"

using namespace e2d::audio;
using namespace e2d_test;

namespace {

// The engine as the game makes it: the default factory, whatever this machine has. With a sound
// device it plays there; without one it runs on silently in real time. Either way it functions,
// and music streams to its end on the output's own thread.
TEST(AudioSmokeTest, TheDefaultFactoryFunctionsWithOrWithoutASoundDevice)
{
    struct Row
    {
        const char* name;
        AudioOutput::DeviceFactory factory;
    };
    // The second row gives openDefaultDevice an opener that returns a null device, so the
    // no-device path runs even on a machine that has a sound card.
    const Row rows[] = {
        {"default", nullptr},
        {"no device", [](int rate) { return AudioOutput::openDefaultDevice(rate, [] {
                                         return static_cast<ALCdevice*>(nullptr);
                                     }); }},
    };
    TempDir dir;
    const std::string music = writeToneFile(dir, "BGM_1.wav", 0.4, kMusicHz);
    const std::string effect = writeToneFile(dir, "SE_Enter.wav", 0.2, kEffectHz, ToneFile::Wav16, 1);

    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A null factory, as in the first row, means the default one.
        AudioOutput::setDeviceFactory(row.factory);
        e2d::Scheduler* scheduler = new e2d::Scheduler();
        {
            e2d::audio::SimpleAudioEngine* facade = e2d::audio::SimpleAudioEngine::getInstance();
            facade->preloadEffect(effect.c_str());
            CDAudioManager* manager = CDAudioManager::sharedManager();
            manager->setScheduler(scheduler);
            CompletionCounter counter;
            manager->setBackgroundMusicCompletionListener(
                &counter, E2D_CALLFUNC_SELECTOR(CompletionCounter::finished));

            ASSERT_TRUE(manager->soundEngine()->functioning());
            ASSERT_NE(AudioOutput::current(), nullptr);
            // Neither row may fall back to by-hand rendering: nothing in this test calls render,
            // so the output has to advance on its own.
            EXPECT_NE(AudioOutput::current()->renderMode(), OutputRender::ByHand);
            const unsigned int id = facade->playEffect(effect.c_str());
            EXPECT_NE(id, CDResultMuted);
            EXPECT_NE(id, CDResultNoSource);

            facade->playBackgroundMusic(music.c_str(), false);
            EXPECT_TRUE(facade->isBackgroundMusicPlaying());
            // Each poll advances the scheduler by a 60th of a second, because the completion
            // listener is called only from a scheduler update; one call means the stream ended and
            // the callback ran.
            EXPECT_TRUE(waitFor(
                [&] {
                    scheduler->update(1.0f / 60.0f);
                    return counter.calls == 1;
                }))
                << "the music never finished";
            EXPECT_FALSE(facade->isBackgroundMusicPlaying());
            e2d::audio::platform::SimpleAudioEngine::end();
        }
        // The output should close only once the pool and the scheduler have let go of what holds
        // it, which the next check confirms.
        drainAutoreleasePool();
        scheduler->release();
        EXPECT_EQ(AudioOutput::current(), nullptr);
    }
    AudioOutput::setDeviceFactory(nullptr);
}

} // namespace
