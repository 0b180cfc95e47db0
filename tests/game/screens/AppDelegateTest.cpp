// The application delegate: the launch (display, search paths, sounds, sheets, title scene,
// notification), the pause over a story on going to the background, and the "hearts full"
// notification.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "ScriptedAudioSession.h"
#include "audio/AudioSession.h"
#include "audio/CDAudioManager.h"
#include "audio/CDBufferManager.h"
#include "audio/CDLongAudioSource.h"
#include "audio/platform/SimpleAudioEngine.h"
#include "foundation/time/Scheduler.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/UserDefault.h"
#include "platform/GLView.h"
#include "scene/SpriteFrameCache.h"
#include "screens/TitleLayer.h"
#include "story/AppDelegate.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"
#include "story/TimersManager.h"
#include "support/LogLines.h"
#include "support/game/GameSeams.h"
#include "StoryTestDoubles.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

/** The four sheets of the launch, one frame each. */
void writeLaunchSheets(FixturePack& pack)
{
    // Writes each name from AppDelegate::spriteSheets as a sheet with a single 8 × 8 white frame
    // named frame_of_<sheet>.png, which TheFourSheetsAreCached looks up.
    for (const char* sheet : AppDelegate::spriteSheets())
        pack.writeSheet(sheet, {{std::string("frame_of_") + sheet + ".png", 8, 8, e2d::Color4B::WHITE}});
}

/** The launch on a director without a scene, in a pack of the test's own. */
class AppLaunchTest : public RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The sheets are written before every test, because each launch path in these tests loads
        // them.
        writeLaunchSheets(pack);
    }

    void TearDown() override
    {
        // Clears the registered story scenes, so a later test starts with no title factory, which
        // WithoutATitleFactoryNoSceneIsMadeAndTheLineSaysSo relies on.
        StoryScenes::forgetForTesting();
        RenderFixture::TearDown();
    }

    GameDataHome home;
    FixturePack pack;
    ScopedRecordingBridge bridge;
    AppDelegate app;
};

TEST_F(AppLaunchTest, TheDesignIsUprightInEveryFrameAndTheScaleIsTwo)
{
    // From 320:568 to 3:4 the fixed height is the design's and the width follows the frame; a
    // narrower frame (a phone of today, a tall window) shows the 320 × 568 canvas whole, centred,
    // its spare height above and below; a wider one (a landscape window, a square one) shows the
    // 3:4 canvas whole, centred, its spare width beside it.
    struct Row
    {
        // The frame size in pixels that the row sets before the display is set up.
        float width, height;
        e2d::Size design;
        e2d::ResolutionPolicy policy;
        // The expected viewport in frame pixels. For example, 360 × 800 is narrower than 320:568:
        // the height is 360 × 568 / 320 = 639, leaving (800 − 639) / 2 = 80.5 above. 1136 × 640 is
        // wider than 3:4: the width is 640 × 0.75 = 480, leaving (1136 − 480) / 2 = 328 beside it.
        e2d::Rect viewPort;
    };
    const auto fixed = e2d::ResolutionPolicy::FIXED_HEIGHT;
    const auto whole = e2d::ResolutionPolicy::SHOW_ALL;
    const Row rows[] = {
        {640, 1136, e2d::Size(320, 568), fixed, e2d::Rect(0, 0, 640, 1136)},
        {480, 852, e2d::Size(320, 568), fixed, e2d::Rect(0, 0, 480, 852)}, // exactly 320:568
        {720, 1278, e2d::Size(320, 568), fixed, e2d::Rect(0, 0, 720, 1278)},
        {720, 1280, e2d::Size(320, 568), whole, e2d::Rect(0, 1, 720, 1278)},
        {360, 800, e2d::Size(320, 568), whole, e2d::Rect(0, 80.5f, 360, 639)},
        {400, 800, e2d::Size(320, 568), whole, e2d::Rect(0, 45, 400, 710)},
        {300, 900, e2d::Size(320, 568), whole, e2d::Rect(0, 183.75f, 300, 532.5f)},
        {1080, 2340, e2d::Size(320, 568), whole, e2d::Rect(0, 211.5f, 1080, 1917)}, // 9:19.5
        {768, 1024, e2d::Size(426, 568), fixed, e2d::Rect(0, 0, 768, 1024)},
        {1136, 640, e2d::Size(426, 568), whole, e2d::Rect(328, 0, 480, 640)},
        {1280, 720, e2d::Size(426, 568), whole, e2d::Rect(370, 0, 540, 720)},
        {800, 800, e2d::Size(426, 568), whole, e2d::Rect(100, 0, 600, 800)},
        {900, 1000, e2d::Size(426, 568), whole, e2d::Rect(75, 0, 750, 1000)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        glView()->setFrameSize(row.width, row.height);
        // Called once per row; each call sets the display up again for the current frame size.
        ASSERT_TRUE(AppDelegate::setUpDisplayAndResources());
        EXPECT_FLOAT_EQ(glView()->getDesignResolutionSize().width, row.design.width);
        EXPECT_FLOAT_EQ(glView()->getDesignResolutionSize().height, row.design.height);
        EXPECT_EQ(glView()->getResolutionPolicy(), row.policy);
        const e2d::Rect& viewPort = glView()->getViewPortRect();
        EXPECT_NEAR(viewPort.origin.x, row.viewPort.origin.x, 0.5f);
        EXPECT_NEAR(viewPort.origin.y, row.viewPort.origin.y, 0.5f);
        EXPECT_NEAR(viewPort.size.width, row.viewPort.size.width, 1.0f);
        EXPECT_NEAR(viewPort.size.height, row.viewPort.size.height, 0.5f);
        EXPECT_TRUE(director()->getWinSize().equals(row.design)) << "the screens are laid out upright";
        // The content scale factor is 2 in every row, whatever the frame size.
        EXPECT_FLOAT_EQ(director()->getContentScaleFactor(), 2.0f);
        EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
        EXPECT_FALSE(director()->isDisplayStats());
    }
}

TEST_F(AppLaunchTest, TheSearchPathsAreTheElevenFoldersInOrder)
{
    ASSERT_TRUE(AppDelegate::setUpDisplayAndResources());
    std::vector<std::string> expected;
    for (const char* folder : {"fonts", "particle", "sounds", "images", "images/main_back",
                               "images/main_chara", "images/main_still", "plist",
                               "plist/act_Anubis", "plist/act_Horus", "plist/act_Medjed"})
        expected.push_back(std::string(folder) + "/");
    expected.push_back(""); // the resource root itself is always searched last
    // The launch's search paths are the eleven folders in this order, followed by the empty root
    // entry.
    EXPECT_EQ(e2d::FileUtils::getInstance()->getSearchPaths(), expected);
}

TEST_F(AppLaunchTest, TheFourSheetsAreCached)
{
    ASSERT_TRUE(AppDelegate::setUpDisplayAndResources());
    e2d::SpriteFrameCache* frames = e2d::SpriteFrameCache::getInstance();
    for (const char* sheet : {"main_gameimage1.plist", "main_gameimage2.plist",
                              "title_gameimage.plist", "help_gameimage.plist"})
    {
        EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(sheet)) << sheet;
        EXPECT_NE(frames->getSpriteFrameByName(std::string("frame_of_") + sheet + ".png"), nullptr)
            << sheet;
    }
}

TEST_F(AppLaunchTest, TheLaunchPreloadsInTableOrderSetsTheVolumesAndRunsTheTitle)
{
    RecordingAudio audio;
    SaveDataManager::setSettingVolumeBGM(0);
    SaveDataManager::setSettingVolumeSE(3);

    // The expected calls are the five music preloads in table order, then the 21 effects, then the
    // two volumes. A BGM setting of 0 gives "0" and an SE setting of 3 gives "1".
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    std::vector<std::string> expected;
    for (const char* music : {"BGM_1.mp3", "BGM_2.mp3", "BGM_3.mp3", "BGM_4.mp3", "SE_Matsuri.mp3"})
        expected.push_back(std::string("preloadBackgroundMusic ") + music);
    for (const char* effect :
         {"SE_Enter.mp3", "SE_Bell.mp3", "SE_Camera.mp3", "SE_Chime.mp3", "SE_ChurchBell.mp3",
          "SE_Door.mp3", "SE_Dustbox.mp3", "SE_F1.mp3", "SE_Fall_Money.mp3", "SE_Fireworks.mp3",
          "SE_Foot.mp3", "SE_FootStep_a.mp3", "SE_FootStep_b.mp3", "SE_Lazer_Loop.mp3",
          "SE_People.mp3", "SE_Run_Loop.mp3", "SE_SchoolChime.mp3", "SE_Underwater_Loop.mp3",
          "SE_Water_Splash.mp3", "SE_crash.mp3", "SE_handclap.mp3"})
        expected.push_back(std::string("preloadEffect ") + effect);
    expected.push_back("setBackgroundMusicVolume 0");
    expected.push_back("setEffectsVolume 1");
    EXPECT_EQ(audio.calls(), expected);

    // Two frames pass before the title scene is running.
    stepFrames(2);
    EXPECT_NE(dynamic_cast<TitleLayer*>(director()->getRunningScene()), nullptr)
        << "the launch runs the game's own title";
    // The notification is cancelled by the launch, before the title reports its screen.
    EXPECT_THAT(bridge.bridge().getCalls(),
                ElementsAre("cancelLocalNotification(\"hearts_max\")", "setScene(1)"));
}

TEST_F(AppLaunchTest, VolumeStepsAndHandEditedOnes)
{
    // Settings 0 to 3 map to 0, 0.3, 0.5 and 1. A hand-edited 7 above the top gives 1, and a -2
    // below the bottom gives 0.
    const std::pair<int, std::string> rows[] = {{0, "0"}, {1, "0.3"}, {2, "0.5"}, {3, "1"},
                                                {7, "1"}, {-2, "0"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.first);
        // A fresh recorder for each row, so each count sees only that row's launch.
        RecordingAudio audio;
        SaveDataManager::setSettingVolumeBGM(row.first);
        SaveDataManager::setSettingVolumeSE(row.first);
        EXPECT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_EQ(audio.count("setBackgroundMusicVolume " + row.second), 1);
        EXPECT_EQ(audio.count("setEffectsVolume " + row.second), 1);
    }
}

TEST_F(AppLaunchTest, TheLaunchRegistersTheStoryScenesOverEarlierOnes)
{
    RecordingAudio audio;
    bool stale = false;
    // An earlier factory that sets stale if it is ever called; the launch must register its own
    // factory over it.
    StoryScenes::setTitleSceneFactory([&stale] {
        stale = true;
        return e2d::Scene::create();
    });
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_FALSE(stale) << "the launch's own registration wins";
    EXPECT_NE(dynamic_cast<TitleLayer*>(StoryScenes::createTitleScene()), nullptr);
}

TEST_F(AppLaunchTest, WithoutATitleFactoryNoSceneIsMadeAndTheLineSaysSo)
{
    LogLines log;
    // With no launch there is no factory: createTitleScene returns null and logs a single line,
    // and after a frame no scene is running.
    EXPECT_EQ(StoryScenes::createTitleScene(), nullptr);
    stepFrames(1);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(log.countContaining("StoryScenes: no title scene is registered"), 1) << log.joined();
}

/** The launch with the real audio facade on a loopback output: the preloads decode the pack's
 *  sounds. */
class AppLaunchAudioTest : public AppLaunchTest
{
protected:
    using Platform = e2d::audio::platform::SimpleAudioEngine;

    void SetUp() override
    {
        // The loopback output and the scripted session are in place before the base SetUp.
        // TearDown undoes them in reverse: the engines end, the session is cleared, the
        // configuration is reset, the base tears down, and the loopback goes last.
        loopback = std::make_unique<LoopbackOutput>();
        e2d::audio::AudioSession::setSharedInstance(std::make_shared<ScriptedAudioSession>());
        AppLaunchTest::SetUp();
    }

    void TearDown() override
    {
        SoundManager::forgetInstanceForTesting();
        Platform::end();
        e2d::audio::CDAudioManager::end();
        e2d::audio::AudioSession::setSharedInstance(nullptr);
        // Puts the CDAudioManager configuration back to soloAmbientUnlessOtherAudio, so later
        // tests start from that mode.
        e2d::audio::CDAudioManager::configure(e2d::audio::soloAmbientUnlessOtherAudio);
        AppLaunchTest::TearDown();
        loopback.reset();
    }

    std::unique_ptr<LoopbackOutput> loopback;
};

TEST_F(AppLaunchAudioTest, ThePreloadsDecodeTheSoundsInTableOrder)
{
    pack.writeFile("sounds/README", "the launch's sounds");
    Tone tone;
    tone.kind = ToneFile::Mp3;
    tone.seconds = 0.1;
    // Each preloaded music and effect name gets a 0.1-second mp3 tone in the pack's sounds folder.
    for (const char* name : AppDelegate::preloadedMusic())
        ASSERT_TRUE(writeTone(pack.root() + "/sounds/" + name, tone)) << name;
    for (const char* name : AppDelegate::preloadedEffects())
        ASSERT_TRUE(writeTone(pack.root() + "/sounds/" + name, tone)) << name;

    EXPECT_TRUE(app.applicationDidFinishLaunching());
    e2d::audio::CDBufferManager* buffers = Platform::sharedEngine()->bufferManager();
    int id = 0;
    for (const char* name : AppDelegate::preloadedEffects())
    {
        const std::string path = e2d::FileUtils::getInstance()->fullPathForFilename(name);
        EXPECT_EQ(path, pack.root() + "/sounds/" + name);
        // Buffer ids 0, 1, 2 … in the effects table's order show that the effects were decoded in
        // that order.
        EXPECT_EQ(buffers->bufferForFile(path, false), id++) << name << " decoded, in order";
    }
    // Music is opened when the channel is first needed, not in front of the first frame; then it
    // is the music preloaded last.
    e2d::audio::CDLongAudioSource* music =
        Platform::sharedEngine()->audioManager()->backgroundMusic();
    EXPECT_EQ(music->audioSourceFilePath(), "") << "nothing opened by the launch";
    // This query is what first needs the music channel; after it, the channel holds the file of
    // the music preloaded last.
    EXPECT_FALSE(Platform::sharedEngine()->isBackgroundMusicPlaying());
    EXPECT_EQ(music->audioSourceFilePath(), pack.root() + "/sounds/SE_Matsuri.mp3")
        << "the last music preloaded";
}

/** Going to the background and coming back, over the doubles of the game's scenes. */
class AppBackgroundTest : public StoryScreenFixture
{
protected:
    /** A game scene playing a line that is still typing. */
    TestGameScene* playingStory()
    {
        // Plays one ten-character line and steps three frames, so the line is still typing.
        TestGameScene* game = runGameScene();
        game->gameLayer()->play({{"一二三四五六七八九十", "Horus", 0}});
        step(3);
        return game;
    }

    bool paused(e2d::Node* node) const { return director()->getScheduler()->isTargetPaused(node); }

    /** Hearts down to `hearts` of 5, with `secondsLeft` until the next comes back. */
    void heartsAt(int hearts, std::int64_t secondsLeft)
    {
        // Uses hearts from 5 down to hearts, then moves the clock on by 3600 − secondsLeft, with
        // one heart coming back every 3600 s. For example, heartsAt(2, 1000) uses three hearts and
        // advances 2600 s, leaving 1000 s until the next heart.
        TimersManager* timers = TimersManager::getInstance();
        for (int i = 5; i > hearts; --i)
            ASSERT_TRUE(timers->useSlot(TimersManager::kHearts));
        wallClock.advance(3600 - secondsLeft);
        ASSERT_EQ(timers->getSlots(TimersManager::kHearts), hearts);
        ASSERT_EQ(timers->getSecondsToNextSlot(TimersManager::kHearts), secondsLeft);
    }

    const std::map<std::string, RecordingBridge::Notification>& pending()
    {
        return bridge.bridge().getPendingNotifications();
    }

    // A virtual wall clock that starts at a fixed value and moves only when a test advances it.
    VirtualWallClock wallClock{1704067200};
    AppDelegate app;
};

TEST_F(AppBackgroundTest, ABackgroundDuringALineOpensOneMenuAndHoldsTheTextPastTheForeground)
{
    TestGameScene* game = playingStory();
    ConversationLayer* window = game->gameLayer()->getConversationLayer();
    ASSERT_NE(window, nullptr);
    // Cleared, so the recorded calls start at the background.
    audio.clear();

    app.applicationDidEnterBackground();
    EXPECT_EQ(game->menuRequests, 1);
    EXPECT_TRUE(game->menuOpen());
    EXPECT_TRUE(paused(window));
    EXPECT_TRUE(paused(window->getMessageLabel()));
    // Going to the background pauses music and then effects; coming back resumes them in reverse
    // order.
    EXPECT_THAT(audio.calls(), ElementsAre("pauseBackgroundMusic", "pauseAllEffects"));

    app.applicationWillEnterForeground();
    EXPECT_THAT(audio.calls(), ElementsAre("pauseBackgroundMusic", "pauseAllEffects",
                                           "resumeAllEffects", "resumeBackgroundMusic"));
    // The text is captured after the foreground; one more second must not change it while the menu
    // holds the line.
    const std::string typed = window->getMessageLabel()->getString();
    stepSeconds(1.0f);
    EXPECT_TRUE(game->menuOpen()) << "the menu stays until the player closes it";
    EXPECT_EQ(game->menuRequests, 1);
    EXPECT_EQ(window->getMessageLabel()->getString(), typed) << "the line holds";
}

TEST_F(AppBackgroundTest, TheFramesStopAndStartAgain)
{
    playingStory();
    app.applicationDidEnterBackground();
    // The frame count is frozen while the app is in the background.
    const unsigned int frames = director()->getTotalFrames();
    step(5);
    EXPECT_EQ(director()->getTotalFrames(), frames) << "nothing is drawn in the background";
    app.applicationWillEnterForeground();
    step(5);
    EXPECT_GT(director()->getTotalFrames(), frames);
}

TEST_F(AppBackgroundTest, NoMenuOverScreensThatAreNoPlayingStory)
{
    struct Case
    {
        const char* name;
        // The scene's state for this case, and whether a menu is expected. A menu opens only over
        // a playing story that has not ended and has no hearts screen open; a screen flagged open
        // without a hearts panel does not count.
        bool gameScene, playing, ended, energyLayer, energyScreenOpen;
        bool menu;
    };
    const Case cases[] = {
        {"the title (no game scene)", false, false, false, false, false, false},
        {"before play starts", true, false, false, false, false, false},
        {"after the end", true, true, true, false, false, false},
        {"the item or store screen open", true, true, false, true, true, false},
        {"a hearts panel with nothing open", true, true, false, true, false, true},
        {"a game layer without a hearts panel", true, true, false, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without a game scene there is nothing to pause; the test still runs a background and
        // foreground round trip.
        if (!c.gameScene)
        {
            EXPECT_FALSE(app.canPauseForBackground());
            app.applicationDidEnterBackground();
            app.applicationWillEnterForeground();
            continue;
        }
        TestGameScene* game = runGameScene();
        game->playing = c.playing;
        game->ended = c.ended;
        game->gameLayer()->energyLayer = c.energyLayer;
        game->gameLayer()->energyScreenOpen = c.energyScreenOpen;
        EXPECT_EQ(app.canPauseForBackground(), c.menu);
        app.applicationDidEnterBackground();
        app.applicationWillEnterForeground();
        EXPECT_EQ(game->menuOpen(), c.menu);
    }
}

TEST_F(AppBackgroundTest, ASceneWithoutItsGameLayerOpensNoMenu)
{
    TestGameScene* game = runGameScene();
    // Removing the child with tag 1 leaves the scene without its game layer.
    game->removeChildByTag(1);
    EXPECT_FALSE(app.canPauseForBackground());
    app.applicationDidEnterBackground();
    EXPECT_FALSE(game->menuOpen());
    app.applicationWillEnterForeground();
}

TEST_F(AppBackgroundTest, TheHeartsNotificationIsDueWhenTheLastHeartComesBack)
{
    // With 2 of 5 hearts, three must come back: the first in 1000 s and two more after 3600 s
    // each, so 1000 + 7200 = 8200.
    heartsAt(2, 1000);
    app.applicationDidEnterBackground();
    ASSERT_EQ(pending().size(), 1u);
    const RecordingBridge::Notification& due = pending().at("hearts_max");
    EXPECT_EQ(due.seconds, 8200) << "1000 s, then two more hours";
    EXPECT_EQ(due.message, "体力全部回复！");

    // The foreground cancels the notification. Two backgrounds in a row still leave a single
    // pending "hearts_max", and the final foreground cancels it again.
    app.applicationWillEnterForeground();
    app.applicationDidEnterBackground();
    app.applicationDidEnterBackground();
    EXPECT_EQ(pending().size(), 1u) << "never two";
    app.applicationWillEnterForeground();
    EXPECT_THAT(pending(), IsEmpty());
    EXPECT_EQ(bridge.bridge().getCalls().back(), "cancelLocalNotification(\"hearts_max\")");
}

TEST_F(AppBackgroundTest, NoNotificationWhenFullSwitchedOffOrNotDue)
{
    // With all 5 hearts there is nothing to come back, so nothing is scheduled.
    app.applicationDidEnterBackground();
    EXPECT_THAT(pending(), IsEmpty()) << "5 of 5";
    app.applicationWillEnterForeground();

    heartsAt(2, 1000);
    SaveDataManager::setSettingPushNotification(0);
    app.applicationDidEnterBackground();
    EXPECT_THAT(pending(), IsEmpty()) << "notifications off";
    app.applicationWillEnterForeground();

    // Below the maximum with the refill clock stopped: "full" is never due, not due now.
    SaveDataManager::setSettingPushNotification(1);
    // Writing "0" as the stored seconds stops the refill clock, so secondsToFull is 0 even at 2 of
    // 5.
    e2d::UserDefault::getInstance()->setStringForKey("TimersManager_hearts_seconds", "0");
    ASSERT_EQ(TimersManager::getInstance()->getSlots(TimersManager::kHearts), 2);
    ASSERT_EQ(TimersManager::getInstance()->getSecondsToFull(TimersManager::kHearts), 0);
    app.applicationDidEnterBackground();
    EXPECT_THAT(pending(), IsEmpty());
    app.applicationWillEnterForeground();
}

} // namespace
