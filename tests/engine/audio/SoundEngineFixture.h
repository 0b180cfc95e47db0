#pragma once

#include <gtest/gtest.h>

#include <string>

#include "AudioTestSupport.h"
#include "audio/CDSoundEngine.h"
#include "support/TempDir.h"

namespace e2d_test {

/** A functioning effects engine on a by-hand loopback output, and a folder for tone files. */
class SoundEngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = new e2d::audio::CDSoundEngine();
        ASSERT_TRUE(engine->functioning());
    }

    void TearDown() override
    {
        drainAutoreleasePool();
        if (engine)
            engine->release();
        engine = nullptr;
        EXPECT_EQ(e2d::audio::AudioOutput::current(), nullptr) << "the output outlived the engine";
    }

    /** Writes an effect tone (1 kHz mono 16-bit WAV unless told otherwise) once per name. */
    std::string effectFile(const std::string& name, double seconds, ToneFile kind = ToneFile::Wav16)
    {
        const std::string path = dir.file(name);
        Tone tone;
        tone.kind = kind;
        tone.seconds = seconds;
        EXPECT_TRUE(writeTone(path, tone)) << path;
        return path;
    }

    /** Loads an effect tone of that length into the buffer id. */
    void loadEffect(int soundId, double seconds)
    {
        const std::string path = effectFile("effect" + std::to_string(soundId) + ".wav", seconds);
        ASSERT_TRUE(engine->loadBuffer(soundId, path));
    }

    bool sourcePlaying(ALuint source) const
    {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    LoopbackOutput loopback;
    TempDir dir;
    e2d::audio::CDSoundEngine* engine = nullptr;
};

} // namespace e2d_test
