/*
 * Tests CDAudioManager over the music fixture's loopback output and its scripted audio session,
 * whose recorded categories, activation attempts, deactivations and route the tests read and set.
 * They cover how mode and other applications' audio choose the session category and whether music
 * plays, creation on the calling thread and on a worker, retried session activation after an
 * interruption, resign and become-active handling through notifications, completion delivery
 * through the director's scheduler, muting by route, and mute and enable reaching every player.
 * DesktopAudioSession is checked on its own.
 */
#include <gtest/gtest.h>

#include <AL/alc.h>

#include <string>
#include <thread>
#include <vector>

#include "MusicFixture.h"
#include "audio/CDSoundEngine.h"
#include "audio/DesktopAudioSession.h"
#include "audio/NotificationCenter.h"
#include "core/frame/Director.h"
#include "support/TempDir.h"

using namespace e2d::audio;
using namespace e2d_test;
using Category = AudioSession::Category;

namespace {

// Thresholds on the bin level measure() returns: music that plays must read above kHeard, music
// kept off below kSilent.
constexpr double kHeard = 0.05;
constexpr double kSilent = 0.001;

class CDAudioManagerTest : public MusicFixture
{
};

TEST_F(CDAudioManagerTest, ModeAndOtherAudioChooseCategoryAndWhetherMusicPlays)
{
    const std::string path = writeMusic("BGM_1.wav", 2.0);
    struct Row
    {
        int mode;
        bool otherAudio;
        Category category;
        bool willPlay;
    };
    // Modes 7 and -1 are outside the named ones; 7 acts like soloAmbientUnlessOtherAudio either
    // way, and -1 with other audio gives Ambient and no music.
    const Row rows[] = {
        {ambientNoMusic, false, Category::Ambient, false},
        {ambientNoMusic, true, Category::Ambient, false},
        {soloAmbient, false, Category::SoloAmbient, true},
        {soloAmbient, true, Category::SoloAmbient, true},
        {soloAmbientUnlessOtherAudio, false, Category::SoloAmbient, true},
        {soloAmbientUnlessOtherAudio, true, Category::Ambient, false},
        {playback, true, Category::Playback, true},
        {playAndRecord, true, Category::PlayAndRecord, true},
        {7, false, Category::SoloAmbient, true},
        {7, true, Category::Ambient, false},
        {-1, true, Category::Ambient, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " other audio " << row.otherAudio);
        CDAudioManager* m = manager();
        session->otherAudio = row.otherAudio;
        m->setMode(row.mode);
        EXPECT_EQ(m->mode(), row.mode);
        EXPECT_EQ(m->audioSessionCategory(), row.category);
        ASSERT_FALSE(session->categories.empty());
        // The session records each category set on it; the last one must be the category setMode
        // chose.
        EXPECT_EQ(session->categories.back(), row.category);
        EXPECT_EQ(m->willPlayBackgroundMusic(), row.willPlay);

        // Played even when the mode keeps music off: the file is loaded but must not start.
        m->playBackgroundMusic(path, true);
        EXPECT_EQ(m->isBackgroundMusicPlaying(), row.willPlay);
        if (row.willPlay)
            EXPECT_GT(loopback->measure(kMusicHz), kHeard);
        else
            EXPECT_LT(loopback->measure(kMusicHz), kSilent);
        // Loaded all the same, and a resume of paused music is refused as well.
        EXPECT_EQ(music()->audioSourceFilePath(), path);
        m->pauseBackgroundMusic();
        m->resumeBackgroundMusic();
        EXPECT_EQ(m->isBackgroundMusicPlaying(), row.willPlay);
        m->stopBackgroundMusic();
    }
}

TEST_F(CDAudioManagerTest, CreationUsesTheConfiguredModeAndAnnouncesItself)
{
    struct Row
    {
        bool configure;
        int mode;
        int expected;
    };
    // The unconfigured row expects the default mode, soloAmbientUnlessOtherAudio.
    const Row rows[] = {{false, 0, soloAmbientUnlessOtherAudio}, {true, ambientNoMusic, ambientNoMusic}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.expected);
        if (row.configure)
            CDAudioManager::configure(row.mode);
        int announced = 0;
        int token = 0;
        NotificationCenter::getInstance().addObserver(
            &token, kCDN_AudioManagerInitialised,
            [&announced](const std::string&, e2d::Ref*) { ++announced; });
        // State 0 before the manager exists and 2 once it is made; manager() is what creates it
        // here.
        EXPECT_EQ(CDAudioManager::sharedManagerState(), 0);
        CDAudioManager* m = manager();
        EXPECT_EQ(CDAudioManager::sharedManager(), m);
        EXPECT_EQ(CDAudioManager::sharedManagerState(), 2);
        EXPECT_EQ(announced, 1);
        EXPECT_EQ(m->mode(), row.expected);
        EXPECT_TRUE(m->soundEngine()->functioning());
        EXPECT_FALSE(m->audioSessionActive()) << "creation does not activate the session";
        NotificationCenter::getInstance().removeObserver(&token);
        CDAudioManager::end();
        EXPECT_EQ(CDAudioManager::sharedManagerState(), 0);
    }
}

TEST_F(CDAudioManagerTest, AsynchronousCreationMakesOneManagerOnAJoinedWorker)
{
    CDAudioManager::initAsynchronously(playback);
    // Asked again while being made: nothing more happens.
    CDAudioManager::initAsynchronously(ambientNoMusic);
    // Creation runs on a worker, so the test polls until the state reaches 2; the mode must be the
    // first call's.
    EXPECT_TRUE(waitFor([] { return CDAudioManager::sharedManagerState() == 2; }));
    CDAudioManager* m = CDAudioManager::sharedManager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mode(), playback);
    CDAudioManager::end();
    EXPECT_EQ(CDAudioManager::sharedManagerState(), 0);
}

TEST_F(CDAudioManagerTest, SessionActivationRetriesTenTimesWithHalfSecondSleeps)
{
    struct Row
    {
        int failures;
        int attempts;
        int sleeps;
        bool active;
    };
    // No failure takes one attempt and no sleep; two failures take three attempts and two sleeps;
    // twenty failures stop after eleven attempts, the first and ten retries, with ten half-second
    // sleeps and the session left inactive.
    const Row rows[] = {{0, 1, 0, true}, {2, 3, 2, true}, {20, 11, 10, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.failures);
        CDAudioManager* m = manager();
        ScriptedSleep sleep;
        // The scripted sleep only records, so the retries cost no real time.
        m->setRetrySleep(sleep.function());
        ALCcontext* effects = m->soundEngine()->openALContext();
        ASSERT_EQ(alcGetCurrentContext(), effects);

        // Beginning an interruption clears the current OpenAL context and deactivates the session
        // once.
        session->delegate()->beginInterruption();
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
        EXPECT_EQ(session->deactivations, 1);
        // Reset so only the attempts made by endInterruption are counted.
        session->activationAttempts = 0;
        session->activationFailures = row.failures;
        session->delegate()->endInterruption();

        EXPECT_EQ(session->activationAttempts, row.attempts);
        ASSERT_EQ(sleep.calls().size(), static_cast<std::size_t>(row.sleeps));
        for (double seconds : sleep.calls())
            EXPECT_DOUBLE_EQ(seconds, 0.5);
        EXPECT_EQ(m->audioSessionActive(), row.active);
        // The effects get their context back whatever the session said.
        EXPECT_EQ(alcGetCurrentContext(), effects);

        // Only an interruption in progress ends.
        session->delegate()->endInterruption();
        EXPECT_EQ(session->activationAttempts, row.attempts);
        CDAudioManager::end();
        // The session outlives each row, so its deactivation count is reset for the next one.
        session->deactivations = 0;
    }
}

TEST_F(CDAudioManagerTest, ABadContextNoticeDuringAnInterruptionRestoresTheContext)
{
    CDAudioManager* m = manager();
    ScriptedSleep sleep;
    m->setRetrySleep(sleep.function());
    ALCcontext* effects = m->soundEngine()->openALContext();

    // Outside an interruption the notice changes nothing.
    NotificationCenter::getInstance().post(kCDN_BadAlContext);
    // No interruption is in progress, so no activation is attempted.
    EXPECT_EQ(session->activationAttempts, 0);

    // The manager's own interruption call clears the context as beginInterruption does.
    m->audioSessionInterrupted();
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    // During the interruption the notice makes one activation attempt, which succeeds because no
    // failures are scripted, and puts the effects context back.
    NotificationCenter::getInstance().post(kCDN_BadAlContext);
    EXPECT_EQ(alcGetCurrentContext(), effects);
    EXPECT_EQ(session->activationAttempts, 1);
    EXPECT_TRUE(m->audioSessionActive());
}

TEST_F(CDAudioManagerTest, ResignBehavioursThroughTheApplicationEvents)
{
    const std::string path = writeMusic("BGM_1.wav", 4.0);
    struct Row
    {
        int behaviour;
        bool playingWhileResigned;
        bool playingAfterwards;
    };
    const Row rows[] = {
        {resignKeepsPlaying, true, true},
        {resignPausesAndResumes, false, true},
        {resignStops, false, false},
    };
    NotificationCenter& centre = NotificationCenter::getInstance();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.behaviour);
        CDAudioManager* m = manager();
        m->setResignBehavior(row.behaviour, true);
        EXPECT_EQ(m->resignBehavior(), row.behaviour);
        m->playBackgroundMusic(path, true);
        // Half a second of play gives a non-zero position to compare against after resuming.
        run(0.5);
        const double before = musicTime();

        // Cleared so that the first category recorded is the one the resign applies: Ambient for
        // every behaviour.
        session->categories.clear();
        centre.post(kApplicationWillResignActive);
        ASSERT_FALSE(session->categories.empty());
        EXPECT_EQ(session->categories.front(), Category::Ambient);
        EXPECT_EQ(m->isBackgroundMusicPlaying(), row.playingWhileResigned);
        if (row.behaviour == resignPausesAndResumes)
        {
            EXPECT_TRUE(music()->systemPaused());
            EXPECT_NEAR(music()->systemPauseLocation(), before, 0.001);
        }
        // Time passes while resigned; with pause-and-resume the position must not move, as checked
        // after becoming active.
        run(0.3);

        centre.post(kApplicationDidBecomeActive);
        EXPECT_EQ(m->isBackgroundMusicPlaying(), row.playingAfterwards);
        EXPECT_FALSE(music()->systemPaused());
        if (row.behaviour == resignPausesAndResumes)
        {
            EXPECT_NEAR(musicTime(), before, 0.001) << "resumes from the stored position";
            EXPECT_GT(loopback->measure(kMusicHz), kHeard);
        }
        CDAudioManager::end();
        // Ended managers observe nothing.
        centre.post(kApplicationWillResignActive);
        centre.post(kApplicationDidBecomeActive);
    }
}

TEST_F(CDAudioManagerTest, ResignEventsAreIgnoredUntilAutoHandlingAndBecomeActiveNeedsAResign)
{
    const std::string path = writeMusic("BGM_1.wav", 4.0);
    CDAudioManager* m = manager();
    // Automatic handling is off, so the resign notice leaves the music playing.
    m->setResignBehavior(resignStops, false);
    m->playBackgroundMusic(path, true);
    NotificationCenter::getInstance().post(kApplicationWillResignActive);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());

    // Becoming active without a resign applies no mode.
    session->categories.clear();
    // Called directly, with no resign before it, so no category is applied.
    m->applicationDidBecomeActive();
    EXPECT_TRUE(session->categories.empty());

    m->setResignBehavior(resignKeepsPlaying, true);
    // With automatic handling on, termination stops the music even though the behaviour keeps it
    // playing on resign.
    NotificationCenter::getInstance().post(kApplicationWillTerminate);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_TRUE(music()->stopped());
}

TEST_F(CDAudioManagerTest, BecomingActiveChoosesTheModeAnew)
{
    CDAudioManager* m = manager();
    m->setResignBehavior(resignPausesAndResumes, true);
    m->playBackgroundMusic(writeMusic("BGM_1.wav", 4.0), true);
    m->applicationWillResignActive();
    // Another application's audio began meanwhile: the default mode now keeps the music off.
    session->otherAudio = true;
    // Becoming active re-chooses the mode; with other audio now playing, the default mode keeps
    // the music off and it stays paused by the system.
    m->applicationDidBecomeActive();
    EXPECT_FALSE(m->willPlayBackgroundMusic());
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_TRUE(music()->systemPaused());
}

// Without a scheduler given, music completions go to the director's, taken on the frame thread.
TEST_F(CDAudioManagerTest, CompletionsGoToTheDirectorsSchedulerByDefault)
{
    TempDir dataHome;
    // XDG_DATA_HOME points at a temporary directory for as long as the director lives.
    ScopedEnv dataHomeEnv("XDG_DATA_HOME", dataHome.path());
    e2d::Director* director = e2d::Director::getInstance();
    ASSERT_NE(director, nullptr);
    {
        CDAudioManager* m = CDAudioManager::sharedManager();
        CompletionCounter counter;
        m->setBackgroundMusicCompletionListener(&counter,
                                                E2D_CALLFUNC_SELECTOR(CompletionCounter::finished));
        m->playBackgroundMusic(writeMusic("short.wav", 0.2), false);
        EXPECT_EQ(m->scheduler(), director->getScheduler());
        // Half a second of render runs well past the 0.2 s file, yet the count stays 0 until the
        // director's scheduler is updated.
        loopback->step(kAudioRate / 2);
        EXPECT_EQ(counter.calls, 0);
        director->getScheduler()->update(1.0f / 60.0f);
        EXPECT_EQ(counter.calls, 1);
        CDAudioManager::end();
    }
    // mainLoop after end tears the director down, so no instance remains.
    director->end();
    director->mainLoop();
    EXPECT_EQ(e2d::Director::peekInstance(), nullptr);
}

TEST_F(CDAudioManagerTest, DeviceMutedWhenTheRouteIsMissingOrEmpty)
{
    CDAudioManager* m = manager();
    EXPECT_FALSE(m->isDeviceMuted());
    // An empty route counts as muted, and so does a missing one.
    session->route = "";
    EXPECT_TRUE(m->isDeviceMuted());
    session->routeMissing = true;
    EXPECT_TRUE(m->isDeviceMuted());
}

TEST(DesktopAudioSessionTest, AgreesToEverythingAndHearsNoOtherAudio)
{
    DesktopAudioSession session;
    for (Category category :
         {Category::Ambient, Category::SoloAmbient, Category::Playback, Category::PlayAndRecord})
        EXPECT_TRUE(session.setCategory(category));
    EXPECT_TRUE(session.setActive(true));
    EXPECT_TRUE(session.setActive(false));
    EXPECT_EQ(session.otherAudioIsPlaying(), 0u);
    std::string route;
    EXPECT_TRUE(session.audioRoute(route));
    EXPECT_FALSE(route.empty());
}

TEST_F(CDAudioManagerTest, MuteAndEnableReachTheEffectsEngineAndBothChannels)
{
    CDAudioManager* m = manager();
    // Mute reaches the effects engine and the sources on channels 0 and 1.
    m->setMute(true);
    EXPECT_TRUE(m->soundEngine()->mute());
    EXPECT_TRUE(m->audioSourceForChannel(0)->mute());
    EXPECT_TRUE(m->audioSourceForChannel(1)->mute());
    m->setEnabled(false);
    EXPECT_FALSE(m->soundEngine()->enabled());
    EXPECT_FALSE(m->audioSourceForChannel(0)->enabled());
    EXPECT_FALSE(m->audioSourceForChannel(1)->enabled());
    // Unmuting and re-enabling undo both settings on the same players.
    m->setMute(false);
    m->setEnabled(true);
    EXPECT_FALSE(m->audioSourceForChannel(1)->mute());
    EXPECT_TRUE(m->audioSourceForChannel(1)->enabled());
    EXPECT_TRUE(m->soundEngine()->enabled());
}

} // namespace
