/*
 * Tests CDSoundEngine, the OpenAL effects engine. It covers mixer-rate checks, the buffer table
 * and its growth, loading and buffer queries, how playSound picks a source or refuses, and
 * source-group blocking. It also covers enabling, mute and master gain, pause and resume,
 * unloading, and behaviour without a device or a context. The fixture's loopback output is stepped
 * by a given number of frames and measured per frequency, and the fixture also supplies the
 * engine, loadEffect and sourcePlaying. stereoSine builds raw PCM for loadBufferFromData. RawMusic
 * plays a looping tone straight in the output's music context to show that tearing down the
 * effects engine leaves other users of the shared output playing. Table tests create a new engine
 * for each row so that rows do not see each other's sources or buffers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "SoundEngineFixture.h"
#include "audio/CDSoundEngine.h"
#include "audio/CDSoundSource.h"
#include "audio/NotificationCenter.h"
#include "audio/linux/AudioOutput.h"
#include "core/base/Value.h"

using namespace e2d::audio;
using namespace e2d_test;

namespace {

constexpr double kPi = 3.14159265358979323846;

/** Stereo 16-bit PCM of a sine, the same on both channels. */
std::vector<std::int16_t> stereoSine(int frames, double frequency, double amplitude)
{
    // Two samples per frame, left then right. For example, 64 frames give 128 samples, which is
    // the 256 bytes the tests pass with them.
    std::vector<std::int16_t> pcm(static_cast<size_t>(frames) * 2);
    for (int f = 0; f < frames; ++f)
    {
        // Each sample is the sine at frame f for rate kAudioRate, scaled by amplitude times 32767
        // and rounded to the nearest integer. An amplitude of at most 1 keeps it within int16.
        const auto v = static_cast<std::int16_t>(
            std::lround(32767.0 * amplitude * std::sin(2.0 * kPi * frequency * f / kAudioRate)));
        pcm[static_cast<size_t>(f) * 2] = v;
        pcm[static_cast<size_t>(f) * 2 + 1] = v;
    }
    return pcm;
}

/** A looping 220 Hz source in the output's music context, as a music player would have. */
class RawMusic
{
public:
    // Holds a share of the output so that it stays open while this source plays, and makes the
    // buffer and the source in the music context.
    explicit RawMusic(std::shared_ptr<AudioOutput> output)
        : _output(std::move(output))
        , _context(_output->musicContext())
    {
        // The AL calls that follow act on the music context, not on the effects engine's context.
        ContextGuard guard(_context);
        // One second holds 220 whole periods, so the loop has no seam.
        const std::vector<std::int16_t> pcm = stereoSine(kAudioRate, kMusicHz, kToneAmplitude);
        alGenBuffers(1, &_buffer);
        alBufferData(_buffer, AL_FORMAT_STEREO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(pcm[0])), kAudioRate);
        alGenSources(1, &_source);
        alSourcei(_source, AL_BUFFER, static_cast<ALint>(_buffer));
        alSourcei(_source, AL_LOOPING, AL_TRUE);
        alSourcePlay(_source);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }
    ~RawMusic()
    {
        // Deletes the source and buffer under the same context. The output share is dropped only
        // afterwards, with the member.
        ContextGuard guard(_context);
        alSourceStop(_source);
        alDeleteSources(1, &_source);
        alDeleteBuffers(1, &_buffer);
    }

private:
    std::shared_ptr<AudioOutput> _output;
    ALCcontext* _context;
    ALuint _buffer = 0;
    ALuint _source = 0;
};

class CDSoundEngineTest : public SoundEngineFixture
{
protected:
    /** The source name of the next play of the buffer in group 0. */
    unsigned int play(int soundId, bool loop = false, float gain = 1.0f)
    {
        // Plays in group 0 with pitch 1 and pan 0.
        return engine->playSound(soundId, 0, 1.0f, 0.0f, gain, loop);
    }

    float listenerGain() const
    {
        // The value stays -1 if the query writes nothing, so a failed read cannot pass as a real
        // gain.
        float gain = -1.0f;
        alGetListenerf(AL_GAIN, &gain);
        return gain;
    }
};

TEST(CDSoundEngineRateTest, UnusableMixerRatesMeanTheDefault)
{
    // NaN, infinities, zero, negative and too-large (1e12) rates all fall back to
    // kDefaultMixerRate. A usable rate loses its fraction, so 48000.5 gives 48000.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float asked;
        int expected;
    } cases[] = {
        {22050.0f, 22050}, {48000.5f, 48000}, {nan, AudioOutput::kDefaultMixerRate},
        {inf, AudioOutput::kDefaultMixerRate}, {-inf, AudioOutput::kDefaultMixerRate},
        {-5.0f, AudioOutput::kDefaultMixerRate}, {1e12f, AudioOutput::kDefaultMixerRate},
        {0.0f, AudioOutput::kDefaultMixerRate},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.asked);
        CDSoundEngine::setMixerSampleRate(c.asked);
        EXPECT_EQ(AudioOutput::mixerSampleRate(), c.expected);
    }
    // Restores the rate that the other tests render at.
    AudioOutput::setMixerSampleRate(e2d_test::kAudioRate);
}

TEST_F(CDSoundEngineTest, StartsWithThirtyTwoSourcesInOneGroupAndSixtyFourBuffers)
{
    EXPECT_EQ(engine->sourceTotal(), CD_SOURCE_LIMIT);
    EXPECT_EQ(engine->sourceGroupTotal(), 1);
    EXPECT_EQ(engine->bufferTotal(), CD_BUFFERS_START);
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_TRUE(engine->enabled());
    EXPECT_FALSE(engine->mute());
    EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f);
    // The engine's context is current once construction returns.
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    for (int id = 0; id < CD_BUFFERS_START; ++id)
    {
        EXPECT_EQ(engine->bufferState(id), CD_BS_EMPTY);
        // Every starting record is empty yet already owns an OpenAL buffer.
        EXPECT_TRUE(alIsBuffer(engine->bufferName(id)));
    }
}

TEST_F(CDSoundEngineTest, TheBufferTableGrowsInStepsOfSixteen)
{
    struct Row
    {
        int soundId;
        int total;
    };
    // The table grows to the next multiple of 16 above the id: 63 fits in 64, 64 needs 80, 80
    // needs 96 and 100 needs 112.
    const Row rows[] = {{63, 64}, {64, 80}, {80, 96}, {100, 112}};
    const std::vector<std::int16_t> pcm = stereoSine(64, kEffectHz, kToneAmplitude);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.soundId);
        // A fresh engine for each row, so every growth starts from 64 records.
        engine->release();
        engine = new CDSoundEngine();
        // Record 0 is loaded first to show that growth keeps earlier data; 256 bytes are the 64
        // stereo frames of pcm.
        ASSERT_TRUE(engine->loadBufferFromData(0, pcm.data(), AL_FORMAT_STEREO16, 256, kAudioRate));
        ASSERT_TRUE(engine->loadBufferFromData(row.soundId, pcm.data(), AL_FORMAT_STEREO16, 256,
                                               kAudioRate));
        EXPECT_EQ(engine->bufferTotal(), row.total);
        EXPECT_TRUE(engine->validateBufferId(row.soundId));
        EXPECT_TRUE(engine->validateBufferId(0)) << "records before the growth keep their data";
        EXPECT_EQ(engine->bufferState(row.total - 1),
                  row.soundId == row.total - 1 ? CD_BS_LOADED : CD_BS_EMPTY);
        EXPECT_TRUE(alIsBuffer(engine->bufferName(row.total - 1)));
        // The id equal to the total is out of range, and bufferState answers -1.
        EXPECT_EQ(engine->bufferState(row.total), -1);
    }
}

TEST_F(CDSoundEngineTest, LoadingIntoBuffers)
{
    const std::vector<std::int16_t> pcm = stereoSine(64, kEffectHz, kToneAmplitude);
    // A negative id is refused outright.
    EXPECT_FALSE(engine->loadBufferFromData(-1, pcm.data(), AL_FORMAT_STEREO16, 256, kAudioRate));

    // Null data fails and marks the record failed, and a failed record cannot be played.
    EXPECT_FALSE(engine->loadBufferFromData(3, nullptr, AL_FORMAT_STEREO16, 256, kAudioRate));
    EXPECT_EQ(engine->bufferState(3), CD_BS_FAILED);
    EXPECT_EQ(play(3), CDResultMuted);

    // A failed or loaded record is emptied before new data goes in.
    ASSERT_TRUE(engine->loadBufferFromData(3, pcm.data(), AL_FORMAT_STEREO16, 256, kAudioRate));
    // Reloading with 128 bytes of mono data at 22050 Hz replaces the stereo data, and the size and
    // frequency report the new values.
    ASSERT_TRUE(engine->loadBufferFromData(3, pcm.data(), AL_FORMAT_MONO16, 128, 22050));
    EXPECT_EQ(engine->bufferSizeInBytes(3), 128);
    EXPECT_EQ(engine->bufferFrequencyInHertz(3), 22050);

    // OpenAL refuses a size that is not whole frames.
    EXPECT_FALSE(engine->loadBufferFromData(4, pcm.data(), AL_FORMAT_STEREO16, 3, kAudioRate));
    // The failure marks the record failed and leaves the AL error readable through lastErrorCode.
    EXPECT_EQ(engine->bufferState(4), CD_BS_FAILED);
    EXPECT_NE(engine->lastErrorCode(), AL_NO_ERROR);

    EXPECT_FALSE(engine->loadBuffer(5, dir.file("missing.wav")));
    EXPECT_EQ(engine->bufferState(5), CD_BS_FAILED);
}

TEST_F(CDSoundEngineTest, DurationsSizesAndRates)
{
    const std::vector<std::int16_t> pcm = stereoSine(44100, kEffectHz, kToneAmplitude);
    // 44100 stereo 16-bit frames are 44100 * 4 = 176400 bytes, which is one second at 44100 Hz.
    ASSERT_TRUE(engine->loadBufferFromData(0, pcm.data(), AL_FORMAT_STEREO16, 176400, 44100));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(0), 1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(0), 176400);
    EXPECT_EQ(engine->bufferFrequencyInHertz(0), 44100);

    // An unsigned 8-bit WAV of 22050 frames at 22050 Hz also lasts one second, so the duration is
    // computed from the loaded format.
    Tone u8;
    u8.kind = ToneFile::WavU8;
    u8.sampleRate = 22050;
    u8.frames = 22050;
    const std::string path = dir.file("u8.wav");
    ASSERT_TRUE(writeTone(path, u8));
    ASSERT_TRUE(engine->loadBuffer(1, path));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), 1.0f);

    // Id 2 lies inside the table but is empty, and 64 is one past the starting table. Every query
    // answers -1 or false for them.
    for (int invalid : {-1, 2, 64, 1000})
    {
        SCOPED_TRACE(invalid);
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(invalid), -1.0f);
        EXPECT_EQ(engine->bufferSizeInBytes(invalid), -1);
        EXPECT_EQ(engine->bufferFrequencyInHertz(invalid), -1);
        EXPECT_FALSE(engine->validateBufferId(invalid));
    }
}

TEST_F(CDSoundEngineTest, PlayingSetsTheSourceAndAnswersItsName)
{
    loadEffect(0, 1.0);
    // Pitch 1.5, pan -0.5, gain 0.75, looping. The first play in a fresh group takes source 0, and
    // the pan becomes the x position.
    const unsigned int id = engine->playSound(0, 0, 1.5f, -0.5f, 0.75f, true);
    ASSERT_EQ(id, engine->sourceName(0));
    EXPECT_TRUE(sourcePlaying(id));
    float value = 0.0f;
    alGetSourcef(id, AL_PITCH, &value);
    EXPECT_FLOAT_EQ(value, 1.5f);
    alGetSourcef(id, AL_GAIN, &value);
    EXPECT_FLOAT_EQ(value, 0.75f);
    ALint looping = 0;
    alGetSourcei(id, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);
    float x = 0.0f, y = 1.0f, z = 1.0f;
    alGetSource3f(id, AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, -0.5f);
    ALint buffer = 0;
    alGetSourcei(id, AL_BUFFER, &buffer);
    EXPECT_EQ(static_cast<ALuint>(buffer), engine->bufferName(0));

    // Values OpenAL refuses leave the source as it was; the effect still plays.
    const unsigned int second = engine->playSound(0, 0, -2.0f, 0.0f, -1.0f, false);
    ASSERT_EQ(second, engine->sourceName(1));
    alGetSourcef(second, AL_GAIN, &value);
    EXPECT_FLOAT_EQ(value, 1.0f);
    alGetSourcef(second, AL_PITCH, &value);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_TRUE(sourcePlaying(second));
}

// Which source a play gets, or which refusal.
TEST_F(CDSoundEngineTest, SourceChoiceTable)
{
    struct Row
    {
        const char* name;
        // Each entry of groups gives a group's size in sources, in order.
        e2d::ValueVector groups; // empty: the start-up group
        int group;
        bool nonInterruptible;
        bool blocked;
        int lockedHandles; // handles taken in the group before the play
        int busyPlays;     // long plays made before the measured one
        int bufferId;
        int expectedIndex;         // the source index played, or -1
        unsigned int expectedCode; // the refusal when expectedIndex is -1
    };
    using e2d::Value;
    // Sources are taken in turn within a group: after 3 busy plays the next gets index 3, and
    // after 32 the 33rd wraps to index 0. A group's sources start after those of earlier groups,
    // so with sizes {4, 4} group 1 starts at index 4. A size of 0, a negative size or a non-number
    // gives an empty group, and with {32, 4} group 1 lies past the 32 sources made. Retained
    // handles lock slots, which plays skip.
    const Row rows[] = {
        {"idle group", {}, 0, false, false, 0, 0, 0, 0, 0},
        {"next in turn", {}, 0, false, false, 0, 3, 0, 3, 0},
        {"33 quick plays reuse the first source", {}, 0, false, false, 0, 32, 0, 0, 0},
        {"non-interruptible and all busy", {}, 0, true, false, 0, 32, 0, -1, CDResultNoSource},
        {"non-interruptible with one idle", {}, 0, true, false, 0, 31, 0, 31, 0},
        {"blocked", {}, 0, false, true, 0, 0, 0, -1, CDResultMuted},
        {"buffer id past the table", {}, 0, false, false, 0, 0, 500, -1, CDResultMuted},
        {"buffer never loaded", {}, 0, false, false, 0, 0, 7, -1, CDResultMuted},
        {"negative buffer id", {}, 0, false, false, 0, 0, -1, -1, CDResultMuted},
        {"group id -1", {}, -1, false, false, 0, 0, 0, -1, CDResultNoSource},
        {"group id past the total", {}, 1, false, false, 0, 0, 0, -1, CDResultNoSource},
        {"group of size 0", {Value(0), Value(4)}, 0, false, false, 0, 0, 0, -1, CDResultNoSource},
        {"group after a group of size 0", {Value(0), Value(4)}, 1, false, false, 0, 0, 0, 0, 0},
        {"second group starts after the first",
         {Value(4), Value(4)},
         1,
         false,
         false,
         0,
         0,
         0,
         4,
         0},
        {"negative size counts 0", {Value(-3), Value(2)}, 1, false, false, 0, 0, 0, 0, 0},
        {"size that is no number counts 0", {Value("x"), Value(2)}, 1, false, false, 0, 0, 0, 0, 0},
        {"slots past the sources made",
         {Value(32), Value(4)},
         1,
         false,
         false,
         0,
         0,
         0,
         -1,
         CDResultNoSource},
        {"all slots locked", {Value(2)}, 0, false, false, 2, 0, 0, -1, CDResultNoSource},
        {"locked slot skipped", {Value(2)}, 0, false, false, 1, 0, 0, 1, 0},
        {"locked slots skipped when the rest is busy", {Value(3)}, 0, false, false, 1, 2, 0, 1, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        engine->release();
        drainAutoreleasePool();
        engine = new CDSoundEngine();
        // A 2-second effect keeps every busy play still sounding when the measured play comes.
        loadEffect(0, 2.0);
        if (!row.groups.empty())
            engine->defineSourceGroups(row.groups);
        if (row.nonInterruptible)
            engine->setSourceGroupNonInterruptible(row.group, true);
        std::vector<CDSoundSource*> handles;
        for (int i = 0; i < row.lockedHandles; ++i)
        {
            // Each retained handle from soundSourceForSound keeps a slot in the group locked until
            // the handle is released at the end of the row.
            CDSoundSource* handle = engine->soundSourceForSound(0, row.group);
            ASSERT_NE(handle, nullptr);
            handle->retain();
            handles.push_back(handle);
        }
        for (int i = 0; i < row.busyPlays; ++i)
        {
            const unsigned int id = engine->playSound(0, row.group, 1.0f, 0.0f, 1.0f, false);
            ASSERT_NE(id, CDResultMuted);
            ASSERT_NE(id, CDResultNoSource);
        }
        if (row.blocked)
            engine->setSourceGroupEnabled(row.group, true);

        const unsigned int result =
            engine->playSound(row.bufferId, row.group, 1.0f, 0.0f, 1.0f, false);
        // On success playSound returns the OpenAL source name, so the result is compared with
        // sourceName of the expected index.
        if (row.expectedIndex >= 0)
            EXPECT_EQ(result, engine->sourceName(row.expectedIndex));
        else
            EXPECT_EQ(result, row.expectedCode);
        for (CDSoundSource* handle : handles)
            handle->release();
    }
}

// A looping effect is not cut while other sources are idle; only when every free source plays
// does the next play take one over.
TEST_F(CDSoundEngineTest, ALoopSurvivesManyShortPlaysWhileSourcesAreIdle)
{
    loadEffect(0, 1.0);
    loadEffect(1, 0.01);
    const unsigned int loopId = play(0, true);
    ASSERT_EQ(loopId, engine->sourceName(0));
    for (int i = 0; i < 40; ++i)
    {
        // Each step lets the 0.01-second play end before the next one, so an idle source is always
        // there besides the loop.
        const unsigned int shortId = play(1);
        ASSERT_NE(shortId, loopId) << i;
        ASSERT_NE(shortId, CDResultNoSource) << i;
        loopback.step(kSettleFrames * 2);
    }
    EXPECT_TRUE(sourcePlaying(loopId));
    EXPECT_GT(loopback.measure(kEffectHz), 0.05);
}

TEST_F(CDSoundEngineTest, BlockingAGroupStopsItsSourcesUntilUnblocked)
{
    loadEffect(0, 1.0);
    const unsigned int id = play(0, true);
    // A fresh group reports false. Passing true blocks it, stopping its playing source and muting
    // plays, and passing false unblocks it.
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_FALSE(sourcePlaying(id));
    EXPECT_EQ(play(0), CDResultMuted);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    EXPECT_NE(play(0), CDResultMuted);
}

TEST_F(CDSoundEngineTest, DisablingStopsEverythingAndRefusesPlays)
{
    loadEffect(0, 1.0);
    const unsigned int a = play(0, true);
    const unsigned int b = play(0, true);
    engine->setEnabled(false);
    EXPECT_FALSE(engine->enabled());
    EXPECT_FALSE(sourcePlaying(a));
    EXPECT_FALSE(sourcePlaying(b));
    EXPECT_EQ(play(0), CDResultMuted);
    // Both looping sources are stopped, so nothing of the effect tone is left in the render.
    EXPECT_LT(loopback.measure(kEffectHz), 1e-4);
    engine->setEnabled(true);
    EXPECT_TRUE(sourcePlaying(play(0, true)));
}

TEST_F(CDSoundEngineTest, MuteKeepsTheMasterGainInTheListenerAndTheRender)
{
    loadEffect(0, 1.0);
    play(0, true);
    // The reference level at master gain 1; each step's level is compared as a ratio to it.
    const double reference = loopback.measure(kEffectHz);
    ASSERT_GT(reference, 0.05);

    struct Step
    {
        const char* name;
        std::function<void(CDSoundEngine*)> action;
        float masterGain;
        float listener;
        double ratio;
    };
    // Mute keeps masterGain and sets the listener gain to 0. A gain set while muted is stored and
    // reaches the listener on unmute, for example 0.3 after "mute, then 0.3".
    const Step steps[] = {
        {"gain 0.5", [](CDSoundEngine* e) { e->setMasterGain(0.5f); }, 0.5f, 0.5f, 0.5},
        {"mute", [](CDSoundEngine* e) { e->setMute(true); }, 0.5f, 0.0f, 0.0},
        {"mute again", [](CDSoundEngine* e) { e->setMute(true); }, 0.5f, 0.0f, 0.0},
        {"unmute", [](CDSoundEngine* e) { e->setMute(false); }, 0.5f, 0.5f, 0.5},
        {"mute, then 0.3",
         [](CDSoundEngine* e) {
             e->setMute(true);
             e->setMasterGain(0.3f);
         },
         0.3f, 0.0f, 0.0},
        {"unmute", [](CDSoundEngine* e) { e->setMute(false); }, 0.3f, 0.3f, 0.3},
        {"gain above 1 is not clamped", [](CDSoundEngine* e) { e->setMasterGain(1.5f); }, 1.5f,
         1.5f, 1.5},
        {"a negative gain is refused by OpenAL", [](CDSoundEngine* e) { e->setMasterGain(-1.0f); },
         1.5f, 1.5f, 1.5},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.action(engine);
        EXPECT_FLOAT_EQ(engine->masterGain(), step.masterGain);
        EXPECT_FLOAT_EQ(listenerGain(), step.listener);
        EXPECT_NEAR(levelRatio(loopback.measure(kEffectHz), reference), step.ratio, 0.02);
    }
}

TEST_F(CDSoundEngineTest, ResumeOnlyStartsAPausedSource)
{
    loadEffect(0, 2.0);
    const unsigned int id = play(0);
    // Renders 4410 frames so that the offset moves past 0.05 seconds.
    loopback.step(4410);
    ALfloat offset = 0.0f;
    alGetSourcef(id, AL_SEC_OFFSET, &offset);
    ASSERT_GT(offset, 0.05f);

    engine->resumeSound(id);
    ALfloat after = 0.0f;
    alGetSourcef(id, AL_SEC_OFFSET, &after);
    EXPECT_FLOAT_EQ(after, offset) << "resuming a playing source must not restart it";
    EXPECT_TRUE(sourcePlaying(id));

    // While the source is paused, the offset stays put over another 4410 frames.
    engine->pauseSound(id);
    loopback.step(4410);
    alGetSourcef(id, AL_SEC_OFFSET, &after);
    EXPECT_FLOAT_EQ(after, offset);
    engine->resumeSound(id);
    EXPECT_TRUE(sourcePlaying(id));

    engine->stopSound(id);
    // A stopped source is not paused, so resume leaves it stopped.
    engine->resumeSound(id);
    ALint state = 0;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);

    // All at once: only the paused ones come back.
    const unsigned int a = play(0, true);
    const unsigned int b = play(0, true);
    // Both loops are paused, then b is stopped, so only a is still paused when everything is
    // resumed.
    engine->pauseAllSounds();
    engine->stopSound(b);
    engine->resumeAllSounds();
    EXPECT_TRUE(sourcePlaying(a));
    EXPECT_FALSE(sourcePlaying(b));
    engine->stopAllSounds();
    EXPECT_FALSE(sourcePlaying(a));
}

TEST_F(CDSoundEngineTest, UnloadingWhilePlayingStopsAndDetaches)
{
    loadEffect(0, 1.0);
    const unsigned int id = play(0, true);
    ASSERT_GT(loopback.measure(kEffectHz), 0.05);

    // Unloading a playing buffer stops its source and detaches the buffer, which OpenAL requires
    // before a buffer in use can be deleted. The record is left empty with a fresh OpenAL buffer.
    EXPECT_TRUE(engine->unloadBuffer(0));
    EXPECT_FALSE(sourcePlaying(id));
    ALint buffer = -1;
    alGetSourcei(id, AL_BUFFER, &buffer);
    EXPECT_EQ(buffer, 0);
    EXPECT_EQ(engine->bufferState(0), CD_BS_EMPTY);
    // A fresh, empty OpenAL buffer (OpenAL may hand the same name out again).
    EXPECT_TRUE(alIsBuffer(engine->bufferName(0)));
    ALint size = -1;
    alGetBufferi(engine->bufferName(0), AL_SIZE, &size);
    EXPECT_EQ(size, 0);
    EXPECT_LT(loopback.measure(kEffectHz), 1e-4);
    EXPECT_EQ(play(0), CDResultMuted);

    // -1 and 64 are outside the 64-record table.
    EXPECT_FALSE(engine->unloadBuffer(-1));
    EXPECT_FALSE(engine->unloadBuffer(64));
    EXPECT_TRUE(engine->unloadBuffer(5)) << "an empty record unloads";
}

// Ids that name none of the effects (refusal values, 0, any number) reach nothing audible.
TEST_F(CDSoundEngineTest, IdsThatNameNoSourceChangeNothing)
{
    loadEffect(0, 1.0);
    play(0, true);
    const double reference = loopback.measure(kEffectHz);
    // OpenAL never names a source 0. The two refusal codes, an arbitrary number and all bits set
    // are checked the same way.
    for (unsigned int id : {0u, CDResultMuted, CDResultNoSource, 12345u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(id);
        engine->pauseSound(id);
        engine->stopSound(id);
        engine->resumeSound(id);
        EXPECT_NEAR(levelRatio(loopback.measure(kEffectHz), reference), 1.0, 0.02);
        EXPECT_EQ(alGetError(), AL_NO_ERROR) << "the error is cleared";
    }
}

// The engine destroys only its own context and lets go of its share: music on the same output
// plays on.
TEST_F(CDSoundEngineTest, MusicPlaysOnAfterTheEffectsEngineGoes)
{
    // The loopback's output, shared here by the engine and by RawMusic.
    std::shared_ptr<AudioOutput> output = loopback.output();
    ASSERT_NE(output, nullptr);
    {
        RawMusic music(output);
        loadEffect(0, 1.0);
        play(0, true);
        loopback.settle();
        std::vector<float> before = loopback.step(kMeasureFrames);
        // Both tones are measured from the same rendered block, so the effect and the music are
        // checked side by side.
        const double musicBefore = goertzel(before, 2, kMusicHz);
        ASSERT_GT(musicBefore, 0.05);
        ASSERT_GT(goertzel(before, 2, kEffectHz), 0.05);

        engine->release();
        engine = nullptr;
        // The engine leaves no context current, yet the output stays open because this test and
        // RawMusic still hold shares of it.
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
        EXPECT_EQ(AudioOutput::current(), output);

        loopback.settle();
        std::vector<float> after = loopback.step(kMeasureFrames);
        EXPECT_NEAR(levelRatio(goertzel(after, 2, kMusicHz), musicBefore), 1.0, 0.02);
        EXPECT_LT(goertzel(after, 2, kEffectHz), 1e-4);
    }
    // RawMusic's share went at the closing brace, so dropping this last share closes the output.
    output.reset();
    EXPECT_EQ(AudioOutput::current(), nullptr) << "the last holder closed the output";
}

// Without an output, or when the context cannot be made, the engine is not functioning, the
// device is closed and every play is refused.
TEST(CDSoundEngineNoOutputTest, NoDeviceOrNoContextLeavesTheEngineSilent)
{
    struct Row
    {
        const char* name;
        AudioOutput::DeviceFactory factory;
    };
    const Row rows[] = {
        {"no device", [](int) { return OutputDevice(); }},
        {"context refused",
         [](int) { return AudioOutput::openLoopbackDevice(OutputRender::ByHand, 0x1501, 0x7777); }},
    };
    // 256 zero samples, which is 512 bytes.
    const std::vector<std::int16_t> pcm(256, 0);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AudioOutput::setDeviceFactory(row.factory);
        CDSoundEngine* engine = new CDSoundEngine();
        EXPECT_FALSE(engine->functioning());
        EXPECT_EQ(AudioOutput::current(), nullptr) << "the device is closed";
        EXPECT_EQ(engine->openALContext(), nullptr);
        EXPECT_FALSE(engine->loadBufferFromData(0, pcm.data(), AL_FORMAT_STEREO16, 512, 44100));
        EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), CDResultMuted);
        EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
        // These calls must return quietly when there is no context.
        engine->stopSound(1);
        engine->pauseSound(1);
        engine->resumeSound(1);
        engine->stopAllSounds();
        // Without a context the master gain is the last one set.
        EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f);
        engine->setMasterGain(0.25f);
        EXPECT_FLOAT_EQ(engine->masterGain(), 0.25f);
        engine->setMute(true);
        EXPECT_FLOAT_EQ(engine->masterGain(), 0.25f);
        engine->setMute(false);
        EXPECT_FLOAT_EQ(engine->masterGain(), 0.25f);
        engine->release();
    }
    // Resetting the factory to null for the later tests.
    AudioOutput::setDeviceFactory(nullptr);
}

// Where no sound device opens, the default factory falls back to an output that renders in real
// time and is heard by nobody: effects still run and end.
TEST(CDSoundEngineNoOutputTest, WithoutASoundDeviceEffectsRunSilentlyInRealTime)
{
    TempDir dir;
    Tone tone;
    tone.seconds = 0.1;
    const std::string path = dir.file("short.wav");
    ASSERT_TRUE(writeTone(path, tone));

    LogCapture log;
    // The opener passed in returns no device, so the fallback output is used and the fact is
    // logged.
    AudioOutput::setDeviceFactory([](int rate) {
        return AudioOutput::openDefaultDevice(rate,
                                              [] { return static_cast<ALCdevice*>(nullptr); });
    });
    CDSoundEngine* engine = new CDSoundEngine();
    ASSERT_TRUE(engine->functioning());
    ASSERT_NE(AudioOutput::current(), nullptr);
    EXPECT_EQ(AudioOutput::current()->renderMode(), OutputRender::RealTime);
    EXPECT_EQ(log.count("audio: no output device; continuing without sound"), 1);
    // That notice is the only line logged.
    EXPECT_EQ(log.lines().size(), 1u);

    ASSERT_TRUE(engine->loadBuffer(0, path));
    const unsigned int id = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    ASSERT_NE(id, CDResultMuted);
    ASSERT_NE(id, CDResultNoSource);
    // Rendering in real time, the 0.1-second effect ends by itself; waitFor polls until the source
    // reports stopped.
    EXPECT_TRUE(waitFor(
        [id] {
            ALint state = 0;
            alGetSourcei(id, AL_SOURCE_STATE, &state);
            return state == AL_STOPPED;
        }));
    engine->release();
    AudioOutput::setDeviceFactory(nullptr);
    // Releasing the engine and resetting the factory log no second notice.
    EXPECT_EQ(log.count("no output device"), 1);
}

// A failed start with no context current is announced, so that an interrupted manager can put
// its context back.
TEST_F(CDSoundEngineTest, AFailedStartWithoutAContextIsAnnounced)
{
    loadEffect(0, 1.0);
    int notices = 0;
    NotificationCenter::getInstance().addObserver(
        this, kCDN_BadAlContext, [&notices](const std::string&, e2d::Ref*) { ++notices; });
    // With no current context the play cannot start: it returns CDResultNoSource and posts
    // kCDN_BadAlContext once.
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(play(0), CDResultNoSource);
    EXPECT_EQ(notices, 1);
    // With the context restored, plays succeed again and no further notice is posted.
    alcMakeContextCurrent(engine->openALContext());
    EXPECT_NE(play(0), CDResultNoSource);
    EXPECT_EQ(notices, 1);
    NotificationCenter::getInstance().removeObserver(this);
}

} // namespace
