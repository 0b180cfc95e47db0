/*
 * Tests the SimpleAudioEngine facade and the platform engine behind it, on the fixture's loopback
 * output. It covers volume clamping, effect loading and the buffer ids it uses, looping, gain,
 * pause and resume by id, background preloads, music preloads resolved on first use, search paths,
 * mute and enable, sound sources, a first use from two threads, and end(). Buffer ids are read
 * with bufferForFile(path, false); in these tests -1 means the file holds none. Effects are mono
 * tones at kEffectHz and music is stereo at kMusicHz, so each can be measured on its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MusicFixture.h"
#include "audio/CDBufferManager.h"
#include "audio/CDSoundEngine.h"
#include "audio/CDSoundSource.h"
#include "audio/SimpleAudioEngine.h"
#include "foundation/io/FileUtils.h"
#include "support/FileHelpers.h"

using namespace e2d::audio;
using namespace e2d_test;
using Facade = e2d::audio::SimpleAudioEngine;
using Platform = e2d::audio::platform::SimpleAudioEngine;

namespace {

// Level below which output counts as silent.
constexpr double kSilent = 0.001;

class SimpleAudioEngineTest : public MusicFixture
{
protected:
    // The facade is what the game calls; Platform is the engine behind it, which owns the buffers,
    // sources and manager.
    Facade* facade() { return Facade::getInstance(); }
    CDBufferManager* buffers() { return Platform::sharedEngine()->bufferManager(); }
    // Measures only the effect frequency, so any music playing does not affect the reading.
    double effectLevel() { return loopback->measure(kEffectHz); }
};

TEST_F(SimpleAudioEngineTest, VolumesAreClampedWithNotANumberGivingOne)
{
    struct Row
    {
        float in;
        float stored;
    };
    // Values are clamped to [0, 1] and NaN is stored as 1; 1.7 gives 1 and -0.2 gives 0.
    const Row rows[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.35f, 0.35f}, {std::nanf(""), 1.0f},
                        {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.in);
        // Setting 0.6 first makes sure each row's result comes from its own set call, not from the
        // previous row.
        facade()->setBackgroundMusicVolume(0.6f);
        facade()->setBackgroundMusicVolume(row.in);
        EXPECT_FLOAT_EQ(facade()->getBackgroundMusicVolume(), row.stored);
        facade()->setEffectsVolume(0.6f);
        facade()->setEffectsVolume(row.in);
        EXPECT_FLOAT_EQ(facade()->getEffectsVolume(), row.stored);
    }
}

TEST_F(SimpleAudioEngineTest, AnUnknownNameIsRefusedAndTriedAgainOnTheNextPlay)
{
    LogCapture log;
    EXPECT_EQ(facade()->playEffect("no_such_effect.wav"), CDResultMuted);
    EXPECT_EQ(facade()->playEffect("no_such_effect.wav"), CDResultMuted);
    // A failed load is not remembered; each play tries it again and logs again.
    EXPECT_EQ(log.count("no_such_effect.wav"), 2) << "one load attempt per play";
    EXPECT_EQ(buffers()->bufferForFile("no_such_effect.wav", false), -1);
    // A null name is refused the same way as an unknown one.
    EXPECT_EQ(facade()->playEffect(nullptr), CDResultMuted);
}

TEST_F(SimpleAudioEngineTest, TwoPlaysShareOneBufferOnTwoSources)
{
    const std::string path = writeEffect("SE_Enter.wav", 0.5);
    const unsigned int first = facade()->playEffect(path.c_str());
    const unsigned int second = facade()->playEffect(path.c_str());
    for (unsigned int id : {first, second})
    {
        EXPECT_NE(id, CDResultMuted);
        EXPECT_NE(id, CDResultNoSource);
    }
    EXPECT_NE(first, second);
    // Both plays use buffer 0 and only one id is taken, while each gets its own source id.
    EXPECT_EQ(buffers()->bufferForFile(path, false), 0);
    EXPECT_EQ(buffers()->nextBufferId(), 1);
}

TEST_F(SimpleAudioEngineTest, ALoopPlaysUntilItIsStopped)
{
    const std::string path = writeEffect("SE_People.wav", 0.2);
    struct Row
    {
        const char* name;
        std::function<void(Facade*, unsigned int)> stop;
    };
    const Row rows[] = {
        {"stopEffect", [](Facade* f, unsigned int id) { f->stopEffect(id); }},
        {"stopAllEffects", [](Facade* f, unsigned int) { f->stopAllEffects(); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The 0.2 s effect loops. A one-second step covers five of its lengths, so any sound at
        // the end comes from looping.
        const unsigned int id = facade()->playEffect(path.c_str(), true);
        loopback->step(kAudioRate);
        EXPECT_GT(effectLevel(), 0.05) << "still playing five lengths later";
        row.stop(facade(), id);
        EXPECT_LT(effectLevel(), kSilent);
    }
    // Without the loop the effect ends by itself.
    facade()->playEffect(path.c_str(), false);
    // Half a second is longer than the 0.2 s effect, so without a loop it has ended.
    loopback->step(kAudioRate / 2);
    EXPECT_LT(effectLevel(), kSilent);
}

TEST_F(SimpleAudioEngineTest, GainScalesTheEffect)
{
    const std::string path = writeEffect("SE_Enter.wav", 0.5);
    // The fifth argument is the gain; the same file played at 1.0 and at 0.5 gives the reference
    // and the halved level.
    facade()->playEffect(path.c_str(), true, 1.0f, 0.0f, 1.0f);
    const double full = effectLevel();
    facade()->stopAllEffects();
    facade()->playEffect(path.c_str(), true, 1.0f, 0.0f, 0.5f);
    EXPECT_NEAR(levelRatio(effectLevel(), full), 0.5, 0.02);
}

TEST_F(SimpleAudioEngineTest, IdsThatNameNoEffectChangeNothing)
{
    const std::string path = writeEffect("SE_Enter.wav", 0.5);
    const unsigned int id = facade()->playEffect(path.c_str(), true);
    ASSERT_NE(id, CDResultMuted);
    const double reference = effectLevel();
    // None of these ids belongs to the playing effect, so stop, pause and resume must leave its
    // level unchanged.
    for (unsigned int other : {0u, CDResultMuted, CDResultNoSource, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(other);
        facade()->stopEffect(other);
        facade()->pauseEffect(other);
        facade()->resumeEffect(other);
        EXPECT_NEAR(levelRatio(effectLevel(), reference), 1.0, 0.02);
    }
    facade()->pauseEffect(id);
    EXPECT_LT(effectLevel(), kSilent);
    facade()->resumeEffect(id);
    EXPECT_NEAR(levelRatio(effectLevel(), reference), 1.0, 0.02);
    facade()->pauseAllEffects();
    EXPECT_LT(effectLevel(), kSilent);
    facade()->resumeAllEffects();
    EXPECT_NEAR(levelRatio(effectLevel(), reference), 1.0, 0.02);
}

TEST_F(SimpleAudioEngineTest, PreloadThenUnloadFreesTheId)
{
    const std::string a = writeEffect("a.wav", 0.2);
    const std::string b = writeEffect("b.wav", 0.2);
    // A preload takes id 0, an unload frees it, and the next file's preload takes id 0 again.
    facade()->preloadEffect(a.c_str());
    EXPECT_EQ(buffers()->bufferForFile(a, false), 0);
    facade()->unloadEffect(a.c_str());
    EXPECT_EQ(buffers()->bufferForFile(a, false), -1);
    facade()->preloadEffect(b.c_str());
    EXPECT_EQ(buffers()->bufferForFile(b, false), 0);
    // An unreadable file leaves nothing behind either.
    facade()->preloadEffect(dir.file("missing.wav").c_str());
    EXPECT_EQ(buffers()->bufferForFile(dir.file("missing.wav"), false), -1);
    EXPECT_EQ(facade()->playEffect(a.c_str()) != CDResultMuted, true);
    EXPECT_EQ(buffers()->bufferForFile(a, false), 1);
}

TEST_F(SimpleAudioEngineTest, APreloadedEffectLoadsInTheBackgroundAndPlaysWhenAsked)
{
    const std::string path = writeEffect("SE_Bell.wav", 0.3);
    facade()->preloadEffect(path.c_str());
    CDSoundEngine* engine = Platform::sharedEngine()->soundEngine();
    // Nothing here asks for the buffer: only the background loader can fill it. (A hang guard,
    // not a measure.)
    waitFor([engine] { return engine->bufferState(0) == CD_BS_LOADED; });
    ASSERT_EQ(engine->bufferState(0), CD_BS_LOADED);

    const unsigned int id = facade()->playEffect(path.c_str());
    EXPECT_NE(id, CDResultMuted);
    EXPECT_EQ(buffers()->bufferForFile(path, false), 0) << "the preload's buffer is played";
    EXPECT_EQ(buffers()->nextBufferId(), 1);
    EXPECT_GT(effectLevel(), kSilent);
}

TEST_F(SimpleAudioEngineTest, APreloadThatFailsLaterLeavesNothingBehindOnceItIsAskedFor)
{
    // Readable, so the preload takes an id; not a sound, so the background load fails.
    const std::string broken = dir.file("broken.wav");
    // The file starts like a WAV header but holds no sound.
    e2d_test::writeFile(broken, "RIFF but no sound in here");
    const std::string good = writeEffect("good.wav", 0.2);
    facade()->preloadEffect(broken.c_str());
    EXPECT_EQ(buffers()->bufferForFile(broken, false), -1);
    EXPECT_EQ(facade()->playEffect(broken.c_str()), CDResultMuted);
    // Its id went back: the next file takes it.
    facade()->preloadEffect(good.c_str());
    EXPECT_EQ(buffers()->bufferForFile(good, false), 0);
    EXPECT_NE(facade()->playEffect(good.c_str()), CDResultMuted);
    // Released while its load may still run, a preload frees its id all the same.
    facade()->unloadEffect(good.c_str());
    EXPECT_EQ(buffers()->bufferForFile(good, false), -1);
    // A preload unloaded at once must free its id even though its background load fails.
    facade()->preloadEffect(broken.c_str());
    facade()->unloadEffect(broken.c_str());
    EXPECT_EQ(buffers()->bufferForFile(broken, false), -1);
    EXPECT_NE(facade()->playEffect(good.c_str()), CDResultMuted);
    // After all of this, id 0 is free again for the good file.
    EXPECT_EQ(buffers()->bufferForFile(good, false), 0) << "the id came back once more";
}

/** Records the files the music channel opens. */
class OpenedFiles : public CDLongAudioSourceDelegate
{
public:
    // Called each time the music channel changes its file; records the source's path.
    void cdAudioSourceFileDidChange(CDLongAudioSource* source) override
    {
        opened.push_back(source->audioSourceFilePath());
    }
    std::vector<std::string> opened;
};

TEST_F(SimpleAudioEngineTest, PreloadedMusicOpensOnlyWhenTheChannelIsFirstNeeded)
{
    const std::string a = writeMusic("a.wav", 1.0);
    const std::string b = writeMusic("b.wav", 1.0);
    const std::string c = writeMusic("c.wav", 1.0);
    OpenedFiles files;
    music()->setDelegate(&files);

    // Preloads replace each other: only the last is opened, and only when asked about.
    facade()->preloadBackgroundMusic(a.c_str());
    facade()->preloadBackgroundMusic(b.c_str());
    // Changing the volume does not need the file opened.
    facade()->setBackgroundMusicVolume(0.5f);
    EXPECT_TRUE(files.opened.empty());
    // Asking whether music plays is the first use of the channel, and it opens b, the last
    // preload.
    EXPECT_FALSE(facade()->isBackgroundMusicPlaying());
    EXPECT_EQ(files.opened, std::vector<std::string>({b}));
    EXPECT_EQ(music()->audioSourceFilePath(), b);

    // A play opens its own file; the preload before it is never opened.
    facade()->preloadBackgroundMusic(a.c_str());
    // A play opens its own file, c, and drops the pending preload of a.
    facade()->playBackgroundMusic(c.c_str(), true);
    EXPECT_EQ(files.opened, std::vector<std::string>({b, c}));
    EXPECT_TRUE(facade()->isBackgroundMusicPlaying());
    // The volume set before the channel opened still applies.
    EXPECT_FLOAT_EQ(music()->volume(), 0.5f);
    EXPECT_GT(loopback->measure(kMusicHz), 0.05);

    // A preload then a rewind plays the preloaded file from its start, as when it was opened at
    // once.
    facade()->preloadBackgroundMusic(a.c_str());
    facade()->rewindBackgroundMusic();
    EXPECT_EQ(files.opened, std::vector<std::string>({b, c, a}));
    EXPECT_TRUE(facade()->isBackgroundMusicPlaying());
    // files is a local and the channel belongs to the manager until TearDown, so the delegate is
    // cleared before files goes out of scope.
    music()->setDelegate(nullptr);
}

TEST_F(SimpleAudioEngineTest, MusicNamesGoThroughTheSearchPaths)
{
    const std::string path = writeMusic("BGM_1.wav", 2.0);
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    const std::vector<std::string> saved = files->getSearchPaths();
    // With only the temporary folder searched, the bare name BGM_1.wav resolves to the written
    // file.
    files->setSearchPaths({dir.path()});
    facade()->preloadBackgroundMusic("BGM_1.wav");
    EXPECT_FALSE(facade()->isBackgroundMusicPlaying());
    EXPECT_TRUE(facade()->willPlayBackgroundMusic());
    facade()->playBackgroundMusic("BGM_1.wav", true);
    // The saved paths are restored and cached lookups purged before the checks that follow, so the
    // resolved full path is what the channel already holds.
    files->setSearchPaths(saved);
    files->purgeCachedEntries();

    EXPECT_EQ(music()->audioSourceFilePath(), path);
    EXPECT_TRUE(facade()->isBackgroundMusicPlaying());
    EXPECT_GT(loopback->measure(kMusicHz), 0.05);
    facade()->pauseBackgroundMusic();
    EXPECT_FALSE(facade()->isBackgroundMusicPlaying());
    facade()->resumeBackgroundMusic();
    EXPECT_TRUE(facade()->isBackgroundMusicPlaying());
    // stopBackgroundMusic(false) stops playback but keeps the file, so rewind can start it again.
    facade()->stopBackgroundMusic(false);
    EXPECT_FALSE(facade()->isBackgroundMusicPlaying());
    EXPECT_EQ(music()->audioSourceFilePath(), path) << "stopping keeps the music loaded";
    facade()->rewindBackgroundMusic();
    EXPECT_TRUE(facade()->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, MuteAndEnableGoToTheManagerOnlyWhenTheyChange)
{
    Platform* engine = Platform::sharedEngine();
    engine->setMute(true);
    EXPECT_TRUE(engine->mute());
    EXPECT_TRUE(engine->audioManager()->mute());
    // The manager changed behind the engine's back; the same value is not forwarded again.
    engine->audioManager()->setMute(false);
    // The engine already holds true, so nothing is forwarded and the manager stays unmuted.
    engine->setMute(true);
    EXPECT_FALSE(engine->audioManager()->mute());
    engine->setEnabled(false);
    EXPECT_FALSE(engine->audioManager()->enabled());
    // With the engine disabled, even a valid file gives CDResultMuted. The file written here is
    // reused once the engine is enabled again.
    EXPECT_EQ(facade()->playEffect(writeEffect("e.wav", 0.2).c_str()), CDResultMuted);
    engine->setEnabled(true);
    EXPECT_NE(facade()->playEffect(dir.file("e.wav").c_str()), CDResultMuted);
}

TEST_F(SimpleAudioEngineTest, ASoundSourceForAFileHoldsItsBuffer)
{
    const std::string path = writeEffect("SE_Enter.wav", 0.5);
    Platform* engine = Platform::sharedEngine();
    // The source loads its file into buffer 0, the first id taken.
    CDSoundSource* source = engine->soundSourceForFile(path);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->soundId(), 0);
    // A file that cannot be loaded gives no source.
    EXPECT_EQ(engine->soundSourceForFile(dir.file("missing.wav")), nullptr);
    source->setLooping(true);
    EXPECT_TRUE(source->play());
    EXPECT_GT(effectLevel(), 0.05);
}

TEST_F(SimpleAudioEngineTest, AFirstUseFromTwoThreadsMakesOneEngine)
{
    Platform* seen[2] = {};
    // Both threads make their first call to sharedEngine at the same time; both must get the same
    // engine.
    std::thread other([&seen] { seen[1] = Platform::sharedEngine(); });
    seen[0] = Platform::sharedEngine();
    other.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    // The engine uses the process-wide manager, not one of its own.
    EXPECT_EQ(seen[0]->audioManager(), CDAudioManager::sharedManager());
}

TEST_F(SimpleAudioEngineTest, EndClosesTheOutputAndTheNextCallStartsAfresh)
{
    facade()->playBackgroundMusic(writeMusic("BGM_1.wav", 2.0).c_str(), true);
    const unsigned int id = facade()->playEffect(writeEffect("e.wav", 0.5).c_str(), true);
    EXPECT_NE(id, CDResultMuted);
    ASSERT_NE(AudioOutput::current(), nullptr);
    // end closes the output and takes the manager's shared state back to 0.
    Platform::end();
    EXPECT_EQ(AudioOutput::current(), nullptr);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), 0);

    // The next facade call builds a new engine and opens a new output, with an empty buffer table.
    EXPECT_FALSE(facade()->isBackgroundMusicPlaying());
    EXPECT_NE(AudioOutput::current(), nullptr);
    EXPECT_EQ(buffers()->bufferForFile(dir.file("e.wav"), false), -1) << "a fresh buffer table";
    EXPECT_NE(facade()->playEffect(dir.file("e.wav").c_str()), CDResultMuted);
}

} // namespace
