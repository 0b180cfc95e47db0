/*
 * Tests the long-audio channels behind CDAudioManager's background music. It covers preloading,
 * transport calls, reloading, disabling, completion delivery, broken files, a standalone
 * CDLongAudioSource with a delegate, channel indexing and channel volume. MusicFixture provides
 * the manager, its music channel, a scheduler, a loopback output and generated tone files.
 * writeMusic writes a tone at kMusicHz unless another frequency is passed. Audibility is judged by
 * measuring each frequency on the loopback against kHeard and kSilent, and position by musicTime.
 * The table tests run shared code per row, and each row stops or ends the music so the next row
 * starts from a known state.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "MusicFixture.h"
#include "audio/CDLongAudioSource.h"

using namespace e2d::audio;
using namespace e2d_test;

namespace {

// A second tone frequency, so that two music files can be told apart on the loopback.
constexpr double kOtherHz = 330.0;
// A level above kHeard counts as audible and one below kSilent as silent; these apply to every
// measurement in the file.
constexpr double kHeard = 0.05;
constexpr double kSilent = 0.001;

class MusicChannelTest : public MusicFixture
{
protected:
    // The level of the default music tone on the loopback right now.
    double musicLevel() { return loopback->measure(kMusicHz); }
};

TEST_F(MusicChannelTest, PreloadingTwoFilesLeavesTheSecondAndPlayingTheFirstLoadsItAgain)
{
    const std::string first = writeMusic("BGM_1.wav", 2.0);
    const std::string second = writeMusic("BGM_2.wav", 2.0, kOtherHz);
    CDAudioManager* m = manager();
    // Preloading only loads: the second preload replaces the first as the channel's file, and
    // nothing plays.
    m->preloadBackgroundMusic(first);
    m->preloadBackgroundMusic(second);
    EXPECT_EQ(music()->audioSourceFilePath(), second);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());

    m->playBackgroundMusic(second, true);
    EXPECT_GT(loopback->measure(kOtherHz), kHeard);
    EXPECT_LT(loopback->measure(kMusicHz), kSilent);

    // Playing the first file after the second loads it back into the channel, and the other tone
    // goes quiet.
    m->playBackgroundMusic(first, true);
    EXPECT_EQ(music()->audioSourceFilePath(), first);
    EXPECT_GT(loopback->measure(kMusicHz), kHeard);
    EXPECT_LT(loopback->measure(kOtherHz), kSilent);
}

TEST_F(MusicChannelTest, TransportTable)
{
    // The file is 3 seconds long, so a 0.6-second run plus any action stays well inside it.
    const std::string path = writeMusic("BGM_1.wav", 3.0);
    struct Row
    {
        const char* name;
        std::function<void(CDAudioManager*)> after;
        bool playing;
        // Where the music is heard from, relative to where it was (-1: from the start).
        double expectedTime;
    };
    const Row rows[] = {
        {"stop, then resume: silence",
         [](CDAudioManager* m) {
             m->stopBackgroundMusic();
             m->resumeBackgroundMusic();
         },
         false, 0.0},
        // A stopped channel stays stopped whoever resumes it: its own resume, or the manager's
        // once a pause has made the channel look paused.
        {"stop, then the channel's own resume: silence",
         [](CDAudioManager* m) {
             m->backgroundMusic()->stop();
             m->backgroundMusic()->resume();
         },
         false, 0.0},
        {"stop, pause, then resume: silence",
         [](CDAudioManager* m) {
             m->stopBackgroundMusic();
             m->pauseBackgroundMusic();
             m->resumeBackgroundMusic();
         },
         false, 0.0},
        {"pause, then resume: the same position",
         [](CDAudioManager* m) {
             m->pauseBackgroundMusic();
             m->resumeBackgroundMusic();
         },
         true, 0.0},
        {"rewind after stop: from 0",
         [](CDAudioManager* m) {
             m->stopBackgroundMusic();
             m->rewindBackgroundMusic();
         },
         true, -1.0},
        {"replay: from 0",
         [path](CDAudioManager* m) { m->playBackgroundMusic(path, true); }, true, -1.0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CDAudioManager* m = manager();
        m->playBackgroundMusic(path, true);
        run(0.6);
        // After 0.6 seconds of running, the position must already be past 0.5.
        const double before = musicTime();
        ASSERT_GT(before, 0.5);

        row.after(m);
        EXPECT_EQ(m->isBackgroundMusicPlaying(), row.playing);
        // expectedTime 0 means the position from before the action is kept, for example about 0.6
        // after a stop or after "pause, then resume". Any negative value means position 0.
        const double expected = row.expectedTime < 0 ? 0.0 : before;
        EXPECT_NEAR(musicTime(), expected, 0.01);
        if (row.playing)
            EXPECT_GT(musicLevel(), kHeard);
        else
            EXPECT_LT(musicLevel(), kSilent);
        // Stops between rows so that every row starts its play from the same state.
        m->stopBackgroundMusic();
    }
}

// Loading the loaded file goes back to its start without starting it, and a replay is silent
// while muted or while music is not allowed.
TEST_F(MusicChannelTest, ReloadingTheLoadedFileStartsNothingByItself)
{
    const std::string path = writeMusic("BGM_1.wav", 3.0);
    struct Row
    {
        const char* name;
        std::function<void(CDAudioManager*)> setUp;
        std::function<void(CDAudioManager*)> again;
        bool playing;
        bool heard;
    };
    // Each row sets up, runs 0.5 seconds, then loads or plays the same file again. Every row must
    // then be at position 0, with playing and heard as the row gives them.
    const Row rows[] = {
        {"preload while silent", [path](CDAudioManager* m) { m->preloadBackgroundMusic(path); },
         [path](CDAudioManager* m) { m->preloadBackgroundMusic(path); }, false, false},
        {"preload while playing",
         [path](CDAudioManager* m) { m->playBackgroundMusic(path, true); },
         [path](CDAudioManager* m) { m->preloadBackgroundMusic(path); }, true, true},
        {"replay while muted, not playing",
         [path](CDAudioManager* m) {
             m->preloadBackgroundMusic(path);
             m->setMute(true);
         },
         [path](CDAudioManager* m) { m->playBackgroundMusic(path, true); }, false, false},
        {"replay while muted, playing",
         [path](CDAudioManager* m) {
             m->playBackgroundMusic(path, true);
             m->setMute(true);
         },
         [path](CDAudioManager* m) { m->playBackgroundMusic(path, true); }, true, false},
        {"replay when not allowed",
         [path](CDAudioManager* m) {
             // ambientNoMusic is set before the preload, so the later replay must neither play nor
             // be heard.
             m->setMode(ambientNoMusic);
             m->preloadBackgroundMusic(path);
         },
         [path](CDAudioManager* m) { m->playBackgroundMusic(path, true); }, false, false},
        {"replay while playing",
         [path](CDAudioManager* m) { m->playBackgroundMusic(path, true); },
         [path](CDAudioManager* m) { m->playBackgroundMusic(path, true); }, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CDAudioManager* m = manager();
        row.setUp(m);
        run(0.5);
        row.again(m);
        EXPECT_NEAR(musicTime(), 0.0, 0.001);
        EXPECT_EQ(m->isBackgroundMusicPlaying(), row.playing);
        if (row.heard)
            EXPECT_GT(musicLevel(), kHeard);
        else
            EXPECT_LT(musicLevel(), kSilent);
        // Ends the manager, so every row starts from a fresh one.
        platform::SimpleAudioEngine::end();
        CDAudioManager::end();
    }
}

TEST_F(MusicChannelTest, DisablingStopsAtTheStartWithoutStarting)
{
    const std::string path = writeMusic("BGM_1.wav", 3.0);
    struct Row
    {
        const char* name;
        bool playingBefore;
    };
    const Row rows[] = {{"playing", true}, {"paused", false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CDAudioManager* m = manager();
        m->playBackgroundMusic(path, true);
        run(0.5);
        if (!row.playingBefore)
            m->pauseBackgroundMusic();

        // Disabling stops the music at position 0, whether it was playing or paused. Afterwards
        // neither the manager's resume nor the channel's own play makes it audible.
        m->setEnabled(false);
        EXPECT_FALSE(m->isBackgroundMusicPlaying());
        EXPECT_NEAR(musicTime(), 0.0, 0.001);
        EXPECT_LT(musicLevel(), kSilent);
        m->resumeBackgroundMusic();
        music()->play();
        EXPECT_LT(musicLevel(), kSilent);

        // Enabling again starts nothing; the next play does.
        m->setEnabled(true);
        EXPECT_LT(musicLevel(), kSilent);
        m->playBackgroundMusic(path, true);
        EXPECT_GT(musicLevel(), kHeard);
        m->stopBackgroundMusic();
    }
}

TEST_F(MusicChannelTest, LoopingForEverNeverCompletes)
{
    // CompletionCounter counts calls of finished, the selector registered as the completion
    // listener below.
    CompletionCounter counter;
    CDAudioManager* m = manager();
    m->setBackgroundMusicCompletionListener(&counter,
                                            E2D_CALLFUNC_SELECTOR(CompletionCounter::finished));
    // A 0.3-second file looping through 1.6 seconds (eight runs of 0.2) wraps several times
    // without one completion. numberOfLoops -1 marks endless looping.
    m->playBackgroundMusic(writeMusic("short.wav", 0.3), true);
    for (int i = 0; i < 8; ++i)
        run(0.2);
    EXPECT_EQ(counter.calls, 0);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(music()->numberOfLoops(), -1);
}

TEST_F(MusicChannelTest, PlayingOnceCompletesOnceAndOnlyWhenTheSchedulerTicks)
{
    CompletionCounter counter;
    CDAudioManager* m = manager();
    m->setBackgroundMusicCompletionListener(&counter,
                                            E2D_CALLFUNC_SELECTOR(CompletionCounter::finished));
    m->playBackgroundMusic(writeMusic("short.wav", 0.3), false);
    // Playing without looping gives numberOfLoops 0.
    EXPECT_EQ(music()->numberOfLoops(), 0);
    // Renders 0.6 seconds of audio without ticking the scheduler. The 0.3-second file ends, yet
    // the listener is called only on the next scheduler update, and only once over the later runs.
    loopback->step(static_cast<int>(0.6 * kAudioRate));
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(counter.calls, 0) << "delivered outside the frame thread's queue";
    scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(counter.calls, 1);
    run(0.5);
    run(0.5);
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(MusicChannelTest, ACompletionOfAReplacedPlayerIsDropped)
{
    CompletionCounter counter;
    CDAudioManager* m = manager();
    m->setBackgroundMusicCompletionListener(&counter,
                                            E2D_CALLFUNC_SELECTOR(CompletionCounter::finished));
    const std::string first = writeMusic("first.wav", 0.3);
    const std::string second = writeMusic("second.wav", 2.0, kOtherHz);
    struct Row
    {
        const char* name;
        std::string next;
    };
    // Replaced by another file, and restarted by loading the same one again.
    const Row rows[] = {{"another file", second}, {"the same file", first}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        counter.calls = 0;
        // The 0.3-second first file ends during the 0.6-second step. A new play then replaces it,
        // with another file or by reloading the same one, before the scheduler ticks, and the
        // pending completion must not reach the listener.
        m->playBackgroundMusic(first, false);
        loopback->step(static_cast<int>(0.6 * kAudioRate));
        m->playBackgroundMusic(row.next, false);
        scheduler->update(1.0f / 60.0f);
        EXPECT_EQ(counter.calls, 0);
        EXPECT_TRUE(m->isBackgroundMusicPlaying());
        m->stopBackgroundMusic();
    }
}

TEST_F(MusicChannelTest, ABrokenFileLoopingForEverEndsInsteadOfSpinning)
{
    CompletionCounter counter;
    CDAudioManager* m = manager();
    m->setBackgroundMusicCompletionListener(&counter,
                                            E2D_CALLFUNC_SELECTOR(CompletionCounter::finished));
    const std::string path = writeMusic("cut.wav", 1.0);
    m->playBackgroundMusic(path, true);
    run(0.1);
    // Empties the file under the playing loop. Within 3 seconds of running the loop must stop and
    // report a single completion.
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    for (int i = 0; i < 10; ++i)
        run(0.3);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(counter.calls, 1);

    // A file that is unusable from the start gives no player at all.
    LogCapture log;
    // Now the emptied file and a missing one are played. Neither gives a player, state becomes 1,
    // and the missing file's name appears in one log line.
    m->playBackgroundMusic(path, true);
    m->playBackgroundMusic(dir.file("never.wav"), true);
    EXPECT_EQ(music()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(music()->state(), 1);
    EXPECT_EQ(log.count("never.wav"), 1);
    // With no player, the transport calls and setVolume start nothing.
    m->pauseBackgroundMusic();
    m->resumeBackgroundMusic();
    m->rewindBackgroundMusic();
    m->backgroundMusic()->setVolume(0.5f);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

// Counts the two delegate callbacks: finished playing and file changed.
class CountingDelegate : public CDLongAudioSourceDelegate
{
public:
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource*) override { ++finished; }
    void cdAudioSourceFileDidChange(CDLongAudioSource*) override { ++changed; }
    int finished = 0;
    int changed = 0;
};

TEST_F(MusicChannelTest, AChannelOfItsOwnTellsItsDelegateOfNewFilesAndTheEnd)
{
    const std::string a = writeMusic("a.wav", 0.3);
    const std::string b = writeMusic("b.wav", 0.3, kOtherHz);
    CountingDelegate delegate;
    // A source made outside the manager. Its completion goes through the fixture's scheduler,
    // which run drives.
    CDLongAudioSource* source = CDLongAudioSource::create();
    source->setDelegate(&delegate);
    source->setCompletionScheduler(scheduler);
    // A fresh source has state 0 and is not playing.
    EXPECT_EQ(source->state(), 0);
    EXPECT_FALSE(source->isPlaying());

    // Only a load that gives a player for a different file counts as a change. Loading a twice, or
    // loading the missing file, leaves the count at 1.
    source->load(a);
    EXPECT_EQ(delegate.changed, 1);
    source->load(a);
    EXPECT_EQ(delegate.changed, 1) << "the same file is no change";
    source->load(dir.file("missing.wav"));
    EXPECT_EQ(delegate.changed, 1) << "no player, no change";
    source->load(b);
    EXPECT_EQ(delegate.changed, 2);

    source->play();
    EXPECT_GT(loopback->measure(kOtherHz), kHeard);
    run(0.5);
    EXPECT_EQ(delegate.finished, 1);
    // Clears the delegate before the local CountingDelegate goes out of scope.
    source->setDelegate(nullptr);
}

TEST_F(MusicChannelTest, OnlyChannelsZeroAndOneExist)
{
    CDAudioManager* m = manager();
    // Channel 0 is the background-music channel; channel 1 exists but is not marked as background
    // music.
    EXPECT_EQ(m->audioSourceForChannel(0), m->backgroundMusic());
    ASSERT_NE(m->audioSourceForChannel(1), nullptr);
    EXPECT_TRUE(m->audioSourceForChannel(0)->backgroundMusic());
    EXPECT_FALSE(m->audioSourceForChannel(1)->backgroundMusic());
    // For indices outside 0 and 1 there is no channel, and audioSourceLoad returns null.
    for (int index : {-1, 2, 7})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(m->audioSourceForChannel(index), nullptr);
        EXPECT_EQ(m->audioSourceLoad(writeMusic("x.wav", 0.5), index), nullptr);
    }
    // The second channel plays on its own.
    CDLongAudioSource* second = m->audioSourceLoad(writeMusic("two.wav", 2.0, kOtherHz), 1);
    ASSERT_EQ(second, m->audioSourceForChannel(1));
    second->play();
    EXPECT_GT(loopback->measure(kOtherHz), kHeard);
    // Channel 1 is heard while the background music still reports not playing.
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(MusicChannelTest, ChannelVolumeAndMuteReachThePlayerOnlyWhenTheyShould)
{
    CDAudioManager* m = manager();
    m->playBackgroundMusic(writeMusic("vol.wav", 3.0), true);
    const double full = musicLevel();
    CDLongAudioSource* channel = music();
    // Muting the channel silences it while the music keeps running.
    channel->setMute(true);
    EXPECT_LT(musicLevel(), kSilent);
    // Set while muted: remembered and applied on unmuting.
    channel->setVolume(0.5f);
    EXPECT_LT(musicLevel(), kSilent);
    EXPECT_FLOAT_EQ(channel->volume(), 0.5f);
    channel->setMute(false);
    // After unmuting, the remembered volume of 0.5 applies: the level is half the full level,
    // within 0.02.
    EXPECT_NEAR(levelRatio(musicLevel(), full), 0.5, 0.02);
}

} // namespace
