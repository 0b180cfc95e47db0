#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AudioTestSupport.h"
#include "ScriptedAudioSession.h"
#include "audio/CDAudioManager.h"
#include "audio/CDLongAudioSource.h"
#include "audio/linux/LongAudioPlayer.h"
#include "audio/platform/SimpleAudioEngine.h"
#include "foundation/base/Ref.h"
#include "foundation/time/Scheduler.h"
#include "support/TempDir.h"

namespace e2d_test {

/** Writes a tone named `name` into the folder; a failure is a test failure. */
inline std::string writeToneFile(const TempDir& dir, const std::string& name, double seconds,
                                 double frequency, ToneFile kind = ToneFile::Wav16,
                                 int channels = 2, int sampleRate = kAudioRate)
{
    std::string path = dir.file(name);
    Tone tone;
    tone.kind = kind;
    tone.sampleRate = sampleRate;
    tone.channels = channels;
    tone.seconds = seconds;
    tone.frequency = frequency;
    EXPECT_TRUE(writeTone(path, tone)) << path;
    return path;
}

/** Counts the completions the manager sends. */
class CompletionCounter : public e2d::Ref
{
public:
    void finished() { ++calls; }
    int calls = 0;
};

/**
 * The audio engine on a by-hand loopback output with a scripted session and a scheduler that only
 * the test ticks. Every test ends the engine, so the next one starts from nothing.
 */
class MusicFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loopback = std::make_unique<LoopbackOutput>();
        session = std::make_shared<ScriptedAudioSession>();
        e2d::audio::AudioSession::setSharedInstance(session);
        scheduler = new e2d::Scheduler();
    }

    void TearDown() override
    {
        e2d::audio::platform::SimpleAudioEngine::end();
        e2d::audio::CDAudioManager::end();
        drainAutoreleasePool();
        scheduler->release();
        e2d::audio::AudioSession::setSharedInstance(nullptr);
        e2d::audio::CDAudioManager::configure(e2d::audio::soloAmbientUnlessOtherAudio);
        EXPECT_EQ(e2d::audio::AudioOutput::current(), nullptr) << "the output outlived the engine";
        loopback.reset();
    }

public:
    /** The manager, its completions going to the test's scheduler. */
    e2d::audio::CDAudioManager* manager()
    {
        e2d::audio::CDAudioManager* m = e2d::audio::CDAudioManager::sharedManager();
        m->setScheduler(scheduler);
        return m;
    }

    e2d::audio::CDLongAudioSource* music() { return manager()->backgroundMusic(); }

    /** A stereo 16-bit WAV tone unless told otherwise. */
    std::string writeMusic(const std::string& name, double seconds, double frequency = kMusicHz,
                           ToneFile kind = ToneFile::Wav16, int channels = 2)
    {
        return writeToneFile(dir, name, seconds, frequency, kind, channels);
    }

    std::string writeEffect(const std::string& name, double seconds)
    {
        return writeMusic(name, seconds, kEffectHz, ToneFile::Wav16, 1);
    }

    /** Seconds of the channel's player; -1 without one. */
    double musicTime()
    {
        e2d::audio::LongAudioPlayer* player = music()->audioSourcePlayer();
        return player ? player->currentTime() : -1.0;
    }

    /** Renders (pumping the streams as it goes) and ticks the scheduler once. */
    void run(double seconds)
    {
        loopback->step(static_cast<int>(seconds * kAudioRate));
        scheduler->update(1.0f / 60.0f);
    }

    TempDir dir;
    std::unique_ptr<LoopbackOutput> loopback;
    std::shared_ptr<ScriptedAudioSession> session;
    e2d::Scheduler* scheduler = nullptr;
};

} // namespace e2d_test
