// The program in the test's process: the application controller around a headless launcher.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "app/DesktopBridgeBackend.h"
#include "app/RootViewController.h"
#include "app/ShellNotifications.h"
#include "audio/NotificationCenter.h"
#include "base/ShellRecords.h"
#include "base/ShellSettings.h"
#include "director/Director.h"
#include "overlay/OverlayHost.h"
#include "overlay/PlaceholderAdView.h"
#include "overlay/ShellRoot.h"
#include "platform/E2DEAGLView.h"
#include "platform/GLView.h"
#include "renderer/TextureCache.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "services/DesktopPushClient.h"
#include "services/LocalNotificationManager.h"
#include "services/PlaceholderBanner.h"
#include "services/RemoteConfig.h"
#include "services/RemoteKeys.h"
#include "screens/ScreenMetrics.h"
#include "screens/TitleLayer.h"
#include "story/AppDelegate.h"
#include "story/ConversationLayer.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/NativeBridge.h"
#include "story/StageFactory.h"
#include "support/game/ScriptedTestStage.h"
#include "story/BridgeBackend.h"
#include "story/SaveDataManager.h"
#include "story/TimersManager.h"
#include "story/UserDefaultAccess.h"
#include "support/FileHelpers.h"
#include "support/LocalHttpServer.h"
#include "support/shell/LaunchFixture.h"

namespace {

using namespace e2d_test;
using Rgba = std::array<std::uint8_t, 4>;

/** The application's notifications as they are posted. */
class PostedNotifications
{
public:
    // Registers this object under the four lifecycle names; each post records the name and whether
    // a Director exists at that moment, so a test can tell a post made before the director's purge
    // from one made after.
    PostedNotifications()
    {
        for (const char* name :
             {ShellNotifications::kWillResignActive, ShellNotifications::kDidBecomeActive,
              ShellNotifications::kWillTerminate, ShellNotifications::kDidReceiveMemoryWarning})
            e2d::audio::NotificationCenter::getInstance().addObserver(
                this, name, [this](const std::string& posted, e2d::Ref*) {
                    names.push_back(posted);
                    directorThere.push_back(e2d::Director::peekInstance() != nullptr);
                });
    }
    // Drops every registration made under this pointer; the lambdas capture this and must not
    // outlive the object.
    ~PostedNotifications() { e2d::audio::NotificationCenter::getInstance().removeObserver(this); }

    // Hands over the names posted since the last take and leaves names empty; directorThere is
    // never cleared, so it keeps the whole history.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(names);
        return taken;
    }

    std::vector<std::string> names;
    std::vector<bool> directorThere;
};

/** The director's animation is stopped (every frame of the pump does nothing). */
bool framesStopped()
{
    // A director of another type counts as running, so this is true only for a stopped
    // display-link director.
    auto* director = dynamic_cast<e2d::DisplayLinkDirector*>(e2d::Director::getInstance());
    return director != nullptr && director->isInvalid();
}

using LaunchTest = LaunchFixture;

TEST_F(LaunchTest, TheLaunchRoadRunsInItsOrder)
{
    // Every request to this server gets a 200 reply with an empty JSON object.
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.setReply(LocalHttpServer::answer(200, "{}"));
    // Points the remote configuration at the local server, so the immediate queries reach it.
    ShellSettings::get().setConfigHost(server.hostOption());
    // A notification still pending from before the launch; the afterRun hook checks it survives
    // until the original hook and is gone after it.
    LocalNotificationManager::showLocalNotification("left over", 100, "other");
    ASSERT_EQ(DesktopPushClient::getInstance()->getPending().size(), 1u);
    // The baseline, so the view-ready check counts only the workers this launch starts.
    const int workersBefore = RemoteConfig::getInstance()->getWorkersStarted();

    std::vector<std::string> road;
    // Each hook is wrapped: the wrapper records its name in road, calls the launcher's original,
    // then checks the state the original should have left.
    wrapHooks = [&](e2d::LaunchHooks& hooks) {
        const auto beforeView = hooks.beforeView;
        // The original is copied into the lambda; road, log and workersBefore are taken by
        // reference and outlive the launch.
        hooks.beforeView = [&, beforeView] {
            road.push_back("before view");
            // No view yet: there is either no director or one without a GL view.
            EXPECT_EQ(e2d::Director::peekInstance() != nullptr &&
                          e2d::Director::peekInstance()->getOpenGLView() != nullptr,
                      false);
            beforeView();
            // The original beforeView starts the game centre.
            EXPECT_EQ(log->countContaining("startGameCenter OK"), 1) << log->joined();
        };
        const auto viewReady = hooks.viewReady;
        hooks.viewReady = [&, viewReady](e2d::E2DEAGLView* view) {
            road.push_back("view ready");
            viewReady(view);
            // The shell stands before the game runs: root, overlays, message box and backend.
            EXPECT_NE(AppController::viewController(), nullptr);
            EXPECT_EQ(ShellRoot::current(), AppController::viewController());
            EXPECT_NE(dynamic_cast<DesktopBridgeBackend*>(BridgeBackend::current()), nullptr);
            // The director's notification node is the shell root's overlay host.
            EXPECT_EQ(e2d::Director::getInstance()->getNotificationNode(),
                      AppController::viewController()->getView());
            // Scene 0 until the game reports its layout.
            EXPECT_EQ(AppController::viewController()->getScene(), 0);
            // Analytics first, then the two immediate queries.
            const std::string analytics = readFile(ShellRecords::pathOf("analytics.jsonl"));
            EXPECT_NE(analytics.find("\"event\":\"start\""), std::string::npos) << analytics;
            // Two worker threads for the immediate queries, and the launch counted once in the
            // store.
            EXPECT_EQ(RemoteConfig::getInstance()->getWorkersStarted(), workersBefore + 2);
            EXPECT_EQ(UserDefaultAccess::getInt(RemoteKeys::kStoreLaunchCount, 0), 1);
        };
        const auto afterRun = hooks.afterRun;
        hooks.afterRun = [&, afterRun] {
            road.push_back("after run");
            EXPECT_EQ(DesktopPushClient::getInstance()->getPending().size(), 1u);
            afterRun();
            EXPECT_TRUE(DesktopPushClient::getInstance()->getPending().empty())
                << "every local notification is cancelled";
        };
    };

    ASSERT_TRUE(launch(30));
    EXPECT_EQ(road, (std::vector<std::string>{"before view", "view ready", "after run"}));
    EXPECT_EQ(log->countContaining("デバイストークン受取り失敗"), 0) << "it answers at the next turn";
    bool titleRuns = false;
    int sceneId = -1;
    // The callback gets the frame count; at frame 3 it samples the running scene and the reported
    // layout, and run must return 0.
    EXPECT_EQ(run([&](int frames) {
                  if (frames != 3)
                      return;
                  titleRuns = dynamic_cast<TitleLayer*>(
                                  e2d::Director::getInstance()->getRunningScene()) != nullptr;
                  sceneId = AppController::viewController()->getScene();
              }),
              0);
    EXPECT_TRUE(titleRuns) << "the title screen runs";
    EXPECT_EQ(sceneId, 1) << "it reported its layout through the desktop backend";
    // The log line absent right after launch is logged once during the run.
    EXPECT_EQ(log->countContaining("デバイストークン受取り失敗"), 1) << log->joined();
    // The server saw exactly the two immediate queries.
    EXPECT_EQ(server.requestLines().size(), 2u);
}

TEST_F(LaunchTest, WithoutAHostTheGameRunsOfflineAndStoresOnlyTheLaunchAndTheUser)
{
    const int workersBefore = RemoteConfig::getInstance()->getWorkersStarted();
    ASSERT_TRUE(launch(4 * 60));
    EXPECT_EQ(run(), 0);
    // With no host set, every remote query gets a local error reply, counted by the view
    // controller.
    EXPECT_EQ(AppController::viewController()->getRemoteReplyCount(), 3) << "three local errors";
    EXPECT_EQ(RemoteConfig::getInstance()->getWorkersStarted(), workersBefore) << "no thread";
    // The store is read as text and searched for plist keys: the launch count and user info are
    // there, and none of the four remote keys.
    const std::string store = storeBytes(data());
    EXPECT_NE(store.find("<key>LaunchCount</key>"), std::string::npos);
    EXPECT_NE(store.find("<key>user_info</key>"), std::string::npos);
    for (const char* key : {RemoteKeys::kStoreNewsType, RemoteKeys::kStoreBannerType,
                            RemoteKeys::kStoreGenuineAdUrl, RemoteKeys::kStoreAdIndex})
        EXPECT_EQ(store.find(std::string("<key>") + key + "</key>"), std::string::npos) << key;
}

TEST_F(LaunchTest, TheBannerPlaceholderStandsOverTheTitlesBottomOnlyInTheCommonLayout)
{
    // 480 × 852 pixels: 1.5 a point, the banner's 50 points are the bottom 75 rows.
    ASSERT_TRUE(launch(200));
    // The exact colour the placeholder draws, compared channel by channel below.
    const e2d::Color4B grey = PlaceholderAdView::colourOf(PlaceholderBanner::kPlatformNetwork);
    struct Sample
    {
        int placeholderPixels = 0;
        Rgba above{};
    };
    const auto sample = [&] {
        Sample taken;
        e2d::E2DEAGLView* view = launcher().getView();
        // Rows 777 to 851, the bottom 75 of 852, read top row first as RGBA.
        const std::vector<std::uint8_t> rows = view->readPixels(0, 852 - 75, 480, 75);
        // Four bytes a pixel; only exact matches of red, green and blue count, and alpha is
        // ignored.
        for (std::size_t i = 0; i + 3 < rows.size(); i += 4)
            taken.placeholderPixels += rows[i] == grey.r && rows[i + 1] == grey.g &&
                                       rows[i + 2] == grey.b;
        // A single pixel 90 rows from the bottom, 15 rows above the banner, to check that the
        // title behind is unchanged.
        const std::vector<std::uint8_t> above = view->readPixels(20, 852 - 90, 1, 1);
        taken.above = {above[0], above[1], above[2], above[3]};
        return taken;
    };
    Sample before, common, title;
    EXPECT_EQ(run([&](int frames) {
                  // At frame 60 the ad is attached and the bottom sampled before any screen shows
                  // it; then scene 0, the common layout, is reported.
                  if (frames == 60)
                  {
                      // The layout answer's banner, as SPL01 attaches it.
                      AppController::viewController()->attachAd();
                      before = sample();
                      NativeBridge::setScene(0);
                  }
                  // 36 frames later the banner is sampled, then scene 1, the title's layout, is
                  // reported.
                  if (frames == 60 + 36)
                  {
                      common = sample();
                      NativeBridge::setScene(1);
                  }
                  // 66 more frames for the title's layout to take the banner away.
                  if (frames == 60 + 36 + 66)
                      title = sample();
              }),
              0);
    EXPECT_EQ(before.placeholderPixels, 0) << "hidden until a screen shows it";
    // 240 × 75 × 9 / 10 = 16200 of the 36000 pixels sampled.
    EXPECT_GT(common.placeholderPixels, 240 * 75 * 9 / 10) << "the placeholder at the bottom";
    EXPECT_EQ(common.above, before.above) << "above it the title";
    EXPECT_EQ(title.placeholderPixels, 0) << "the title's layout has no banner";
}

TEST_F(LaunchTest, ANarrowWindowShowsTheWholeCanvasBetweenBarsWithTheBannerAtItsFoot)
{
    // 360 × 800 pixels, narrower than 320:568: the whole canvas, 1.125 pixels a point, is rows
    // 80.5 to 719.5 with black above and below; a point of the game is a point of the shell, so
    // the banner's 50 points are the canvas's bottom 56 rows, where the game leaves them room.
    ScreenMetrics::forgetForTesting();
    ASSERT_TRUE(launch(200, 360, 800));
    e2d::GLView* glView = e2d::Director::getInstance()->getOpenGLView();
    ASSERT_NE(glView, nullptr);
    // The design canvas stays 320 × 568 whatever the window.
    EXPECT_TRUE(glView->getDesignResolutionSize().equals(e2d::Size(320, 568)));
    // 568 points × 1.125 = 639 rows, centred in 800: (800 − 639) / 2 = 80.5 rows above and below.
    EXPECT_TRUE(glView->getViewPortRect().equals(e2d::Rect(0, 80.5f, 360, 639)));
    // A point of the game is one point of the shell in both directions.
    const e2d::Vec2 pointScale = ScreenMetrics::getPointScale();
    EXPECT_FLOAT_EQ(pointScale.x, 1.0f);
    EXPECT_FLOAT_EQ(pointScale.y, 1.0f);
    EXPECT_FLOAT_EQ(ScreenMetrics::getBannerHeight(), 50.0f);

    const e2d::Color4B grey = PlaceholderAdView::colourOf(PlaceholderBanner::kPlatformNetwork);
    struct Rows
    {
        int placeholder = 0;
        int lit = 0; // neither black nor clear
    };
    // Counts over whole rows from top, 360 pixels wide, top row first.
    const auto count = [&](int top, int height) {
        Rows counted;
        const std::vector<std::uint8_t> rows =
            launcher().getView()->readPixels(0, top, 360, height);
        for (std::size_t i = 0; i + 3 < rows.size(); i += 4)
        {
            counted.placeholder +=
                rows[i] == grey.r && rows[i + 1] == grey.g && rows[i + 2] == grey.b;
            // Any non-zero colour channel counts, so a cleared pixel of any alpha is not lit.
            counted.lit += rows[i] != 0 || rows[i + 1] != 0 || rows[i + 2] != 0;
        }
        return counted;
    };
    Rows above, foot, below;
    EXPECT_EQ(run([&](int frames) {
                  if (frames == 60)
                  {
                      // The common layout, which has the banner.
                      AppController::viewController()->attachAd();
                      NativeBridge::setScene(0);
                  }
                  if (frames == 60 + 36)
                  {
                      // Rows 0–79 lie above the canvas's top at 80.5; the foot is rows 664–718;
                      // below starts at 721, so rows 719 and 720 around the canvas's edge at 719.5
                      // are left out of both.
                      above = count(0, 80);
                      foot = count(664, 55);
                      below = count(721, 79);
                  }
              }),
              0);
    // Forgotten again, so the narrow window's metrics are not left to later tests.
    ScreenMetrics::forgetForTesting();
    EXPECT_EQ(above.lit, 0) << "nothing is drawn above the canvas";
    EXPECT_EQ(below.lit, 0) << "nothing is drawn below the canvas, the banner neither";
    // 320 × 1.125 × 55 × 9 / 10 = 17820 of the 19800 pixels in the foot's rows.
    EXPECT_GT(foot.placeholder, 320 * 1.125 * 55 * 9 / 10) << "the banner at the canvas's foot";
}

TEST_F(LaunchTest, TheRunLoopRunsWhileTheGameIsInTheBackground)
{
    ASSERT_TRUE(launch(120));
    int ran = 0;
    EXPECT_EQ(run([&](int frames) {
                  if (frames == 10)
                  {
                      // Minimising stops the director's frames at once.
                      launcher().sendLifecycleEvent(e2d::LifecycleEvent::Minimised);
                      ASSERT_TRUE(framesStopped());
                      // A shell timer due half a second later, while no frame is drawn.
                      AppController::viewController()->performBlock([&] { ++ran; }, 0.5);
                  }
                  if (frames == 60)
                  {
                      EXPECT_EQ(ran, 1) << "shell timers run while no frame is drawn";
                  }
              }),
              0);
}

class AppLifecycleTest : public LaunchFixture
{
protected:
    /** Hearts down to `hearts` of 5. */
    static void heartsAt(int hearts)
    {
        // Uses one heart slot per step, from the current count down to hearts; from 5 to 2 it uses
        // three.
        TimersManager* timers = TimersManager::getInstance();
        for (int i = timers->getSlots(TimersManager::kHearts); i > hearts; --i)
            ASSERT_TRUE(timers->useSlot(TimersManager::kHearts));
    }

    // Labels of the desktop push client's pending notifications, in the client's order.
    static std::vector<std::string> pendingLabels()
    {
        std::vector<std::string> labels;
        for (const DesktopPushClient::Pending& pending :
             DesktopPushClient::getInstance()->getPending())
            labels.push_back(pending.label);
        return labels;
    }

    /** Focus lost, minimised, focus regained while minimised, restored; then the run ends. */
    void minimiseAndRestore(int hearts, int pushSetting, const std::vector<std::string>& labels)
    {
            // 1 allows push notifications and 0 turns them off, as the tests using this helper
            // show.
            SaveDataManager::setSettingPushNotification(pushSetting);
        heartsAt(hearts);
        ASSERT_TRUE(launch(10));
        // Notifications and sound calls from the launch are discarded, so each check sees only
        // this sequence.
        posted.take();
        audio.clear();

        // Focus lost then minimised: the two events together post a single willResignActive.
        launcher().sendLifecycleEvent(e2d::LifecycleEvent::FocusLost);
        launcher().sendLifecycleEvent(e2d::LifecycleEvent::Minimised);
        EXPECT_EQ(posted.take(), std::vector<std::string>{ShellNotifications::kWillResignActive});
        EXPECT_TRUE(controller().isMinimised());
        EXPECT_TRUE(framesStopped()) << "the frames stop";
        EXPECT_EQ(audio.count("pauseBackgroundMusic"), 1)
            << ::testing::PrintToString(audio.calls());
        // Minimising schedules the hearts notification only when hearts are missing and push is
        // allowed.
        EXPECT_EQ(pendingLabels(), labels);
        const std::string file = readFile(ShellRecords::pathOf("notifications.json"));
        // The notifications record names hearts_max exactly when that label is expected.
        EXPECT_EQ(file.find("hearts_max") != std::string::npos, !labels.empty()) << file;

        // A focus change while minimised belongs to the minimise.
        launcher().sendLifecycleEvent(e2d::LifecycleEvent::FocusGained);
        EXPECT_TRUE(posted.take().empty());

        // Restoring posts didBecomeActive, resumes the music and cancels what was scheduled.
        launcher().sendLifecycleEvent(e2d::LifecycleEvent::Restored);
        EXPECT_EQ(posted.take(), std::vector<std::string>{ShellNotifications::kDidBecomeActive});
        EXPECT_FALSE(framesStopped());
        EXPECT_EQ(audio.count("resumeBackgroundMusic"), 1)
            << ::testing::PrintToString(audio.calls());
        EXPECT_TRUE(pendingLabels().empty());
        EXPECT_EQ(run(), 0);
    }

    // Registered when the fixture is built, before any launch, so it sees every post of the test.
    PostedNotifications posted;
};

TEST_F(AppLifecycleTest, FocusChangesOnlyResignAndBecomeActive)
{
    ASSERT_TRUE(launch(10));
    AppController& app = controller();
    launcher().sendLifecycleEvent(e2d::LifecycleEvent::FocusLost);
    EXPECT_EQ(posted.take(), std::vector<std::string>{ShellNotifications::kWillResignActive});
    EXPECT_FALSE(app.isActive());
    EXPECT_FALSE(framesStopped()) << "the game goes on drawing";
    // A second focus loss while already inactive posts nothing.
    launcher().sendLifecycleEvent(e2d::LifecycleEvent::FocusLost);
    EXPECT_TRUE(posted.take().empty()) << "once per change";

    // Left pending so the focus gain has something to cancel.
    LocalNotificationManager::showLocalNotification("x", 100, "other");
    launcher().sendLifecycleEvent(e2d::LifecycleEvent::FocusGained);
    EXPECT_EQ(posted.take(), std::vector<std::string>{ShellNotifications::kDidBecomeActive});
    EXPECT_TRUE(pendingLabels().empty()) << "becoming active cancels every notification";
    EXPECT_EQ(run(), 0);
}

TEST_F(AppLifecycleTest, MinimisedWithHeartsMissingTheHeartsNotificationIsScheduled)
{
    // Three hearts missing with push on: the hearts notification is expected.
    minimiseAndRestore(2, 1, {"hearts_max"});
}

TEST_F(AppLifecycleTest, MinimisedWithAllHeartsNoNotification)
{
    // All five hearts: nothing is scheduled.
    minimiseAndRestore(5, 1, {});
}

TEST_F(AppLifecycleTest, MinimisedWithNotificationsSwitchedOffNoNotification)
{
    // Hearts missing but push off: nothing is scheduled.
    minimiseAndRestore(2, 0, {});
}

TEST_F(AppLifecycleTest, MinimisedDuringALineTheInGameMenuCoversTheStory)
{
    // The first act's chapter as the tests' scripted stage, on the pack's own scenario.
    ScriptedTestStage::install("Stage1Layer", ScriptedTestStage::fixtureAct1());
    // Saves act 0 as reached 1, the chapter the scripted stage plays.
    SaveDataManager::setAct(0, 1);
    // One heart missing, so minimising schedules hearts_max.
    heartsAt(4);
    bool minimised = false;
    wrapHooks = [&](e2d::LaunchHooks& hooks) {
        // The run ends once the check is done.
        const auto quitRequested = hooks.quitRequested;
        // Ends the run as soon as the check has run, so frames drawn stay under the launch's 20 ×
        // 60.
        hooks.quitRequested = [&, quitRequested] { return minimised || quitRequested(); };
    };
    ASSERT_TRUE(launch(20 * 60));
    GameScene* game = nullptr;
    EXPECT_EQ(run([&](int frames) {
                  if (frames == 5)
                  {
                      // Created at frame 5 and retained, so the pointer stays valid for later
                      // frames until it is released after the run.
                      game = GameScene::create(0);
                      ASSERT_NE(game, nullptr);
                      game->retain();
                      e2d::Director::getInstance()->replaceScene(game);
                  }
                  // Each later frame waits until the game plays and its message window is showing.
                  if (game == nullptr || minimised)
                      return;
                  GameLayer* layer = game->getGameLayer();
                  ConversationLayer* window = layer ? layer->getConversationLayer() : nullptr;
                  if (!game->isPlaying() || window == nullptr || !window->isWindowVisible())
                      return;
                  // A line is being typed: the player minimises the window.
                  minimised = true;
                  audio.clear();
                  // Minimising mid-line opens the in-game menu over the story.
                  launcher().sendLifecycleEvent(e2d::LifecycleEvent::Minimised);
                  EXPECT_TRUE(game->isGameMenuOpen());
                  EXPECT_NE(game->getChildByTag(GameScene::kTagGameMenu), nullptr);
                  EXPECT_TRUE(framesStopped());
                  EXPECT_EQ(audio.count("pauseBackgroundMusic"), 1)
                      << ::testing::PrintToString(audio.calls());
                  EXPECT_EQ(pendingLabels(), std::vector<std::string>{"hearts_max"});

                  launcher().sendLifecycleEvent(e2d::LifecycleEvent::Restored);
                  EXPECT_TRUE(game->isGameMenuOpen()) << "the menu stays until it is closed";
                  EXPECT_TRUE(pendingLabels().empty());
                  EXPECT_FALSE(framesStopped());
              }),
              0);
    EXPECT_TRUE(minimised) << "no line was typed";
    EXPECT_LT(launcher().getFramesDrawn(), 20 * 60);
    // Releases the retain taken at creation.
    if (game != nullptr)
        game->release();
    // Drops the scripted stage's creator, so later tests build the pack's own stages.
    StageFactory::forgetCreatorsForTesting();
}

TEST_F(AppLifecycleTest, ClosingPurgesThenEndsTheSoundAndJoinsTheWorkers)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    // The server never replies, so both query workers are still waiting when the run ends.
    LocalHttpServer::Reply never;
    never.neverAnswer = true;
    server.setReply(never);
    ShellSettings::get().setConfigHost(server.hostOption());
    bool directorGoneBeforeTheEnd = false;
    wrapHooks = [&](e2d::LaunchHooks& hooks) {
        const auto afterEnd = hooks.afterEnd;
        hooks.afterEnd = [&, afterEnd] {
            // When the end hook runs, the director is already purged while the workers are still
            // asking.
            directorGoneBeforeTheEnd = e2d::Director::peekInstance() == nullptr;
            EXPECT_EQ(RemoteConfig::getInstance()->getWorkerCount(), 2u) << "still asking";
            afterEnd();
        };
    };
    ASSERT_TRUE(launch(20));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(posted.names, std::vector<std::string>{ShellNotifications::kWillTerminate});
    // willTerminate is posted while the director still exists.
    EXPECT_EQ(posted.directorThere, std::vector<bool>{true}) << "posted before the purge";
    EXPECT_TRUE(directorGoneBeforeTheEnd);
    EXPECT_EQ(e2d::Director::peekInstance(), nullptr);
    // After the run, the workers are aborted and joined.
    EXPECT_EQ(RemoteConfig::getInstance()->getWorkerCount(), 0u) << "aborted and joined";
}

TEST_F(AppLifecycleTest, TheQuitFlagEndsTheRunAsAClosedWindowDoes)
{
    // SIGTERM then sets the quit flag rather than killing the test's process.
    AppController::installSignalHandlers();
    ASSERT_TRUE(launch(1000));
    EXPECT_EQ(run([](int frames) {
                  if (frames == 5)
                      std::raise(SIGTERM);
              }),
              0);
    EXPECT_EQ(launcher().getFramesDrawn(), 5);
    EXPECT_EQ(posted.names, std::vector<std::string>{ShellNotifications::kWillTerminate});
    EXPECT_EQ(e2d::Director::peekInstance(), nullptr);
    // Default handlers back, so later tests are not affected.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

TEST_F(LaunchTest, TheBusyOverlayTakesEveryTouchUntilItIsHidden)
{
    ASSERT_TRUE(launch(5));
    AppController& app = controller();
    OverlayHost* host = AppController::viewController()->getView();
    // Hiding with no overlay shown only restores touch handling.
    app.hideIndicator();
    EXPECT_TRUE(app.isUserInteractionEnabled());
    EXPECT_EQ(app.getOverlayView(), nullptr) << "hide before show only gives touches back";

    app.showIndicator();
    OverlayView* overlay = app.getOverlayView();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(app.isUserInteractionEnabled());
    EXPECT_TRUE(host->hasModalView());
    bool swallowed = false;
    // The modal overlay takes the touch without returning a view: the hit test gives null and
    // marks it swallowed.
    EXPECT_EQ(host->hitTest(e2d::Vec2(10, 10), &swallowed), nullptr);
    EXPECT_TRUE(swallowed);

    app.hideIndicator();
    EXPECT_TRUE(app.isUserInteractionEnabled());
    EXPECT_FALSE(host->hasModalView());
    app.showIndicator();
    // The same overlay object comes back on the next show.
    EXPECT_EQ(app.getOverlayView(), overlay) << "reused";
    app.hideIndicator();
    EXPECT_EQ(run(), 0);
}

TEST_F(LaunchTest, AMemoryWarningDropsTexturesOnlyTheCacheHolds)
{
    ASSERT_TRUE(launch(5));
    e2d::TextureCache* cache = e2d::Director::getInstance()->getTextureCache();
    // Loaded only through the cache, so the cache is its sole holder.
    ASSERT_NE(cache->addImage("closeButton.png"), nullptr);
    // Registered after launch, so it sees only the warning's post.
    PostedNotifications posted;
    controller().applicationDidReceiveMemoryWarning();
    EXPECT_EQ(cache->getTextureForKey("closeButton.png"), nullptr);
    EXPECT_EQ(posted.names,
              std::vector<std::string>{ShellNotifications::kDidReceiveMemoryWarning});
    EXPECT_EQ(run(), 0);
}

/** A scene that, as the director's purge makes it exit, leaves an object in the pool. */
class LeavingScene : public e2d::Scene
{
public:
    class Left : public e2d::Ref
    {
    public:
        // Shares the test's flag; the destructor sets it, showing when the pool let the object go.
        explicit Left(std::shared_ptr<bool> gone) : _gone(std::move(gone)) {}
        ~Left() override { *_gone = true; }

    private:
        std::shared_ptr<bool> _gone;
    };

    explicit LeavingScene(std::shared_ptr<bool> gone) : _gone(std::move(gone)) {}
    // The scene's exit during the director's purge autoreleases a Left, leaving it in the pool.
    void onExit() override
    {
        e2d::Scene::onExit();
        (new Left(_gone))->autorelease();
    }

private:
    std::shared_ptr<bool> _gone;
};

TEST_F(LaunchTest, WhatThePoolHoldsAtTheEndGoesBeforeTheProgramReturns)
{
    auto gone = std::make_shared<bool>(false);
    bool goneByTheLastFrame = false;
    wrapHooks = [&](e2d::LaunchHooks& hooks) {
        const auto willTerminate = hooks.willTerminate;
        // Runs the original first, then records whether the Left was already destroyed at that
        // point.
        hooks.willTerminate = [&, willTerminate] {
            willTerminate();
            goneByTheLastFrame = *gone;
        };
    };
    ASSERT_TRUE(launch(5));
    // Replaces the running scene, so the purge at the end makes this scene exit.
    auto* scene = new LeavingScene(gone);
    scene->init();
    scene->autorelease();
    e2d::Director::getInstance()->replaceScene(scene);
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(goneByTheLastFrame) << "it is made by the purge, after the last frame";
    // The program's end ends the sounds right after: a chapter let go later would find none.
    EXPECT_TRUE(*gone) << "released by the program's end, not left to the exit handlers";
}

TEST_F(LaunchTest, TheRemoteNotificationCallbacksKeepTheirLines)
{
    ASSERT_TRUE(launch(2));
    AppController& app = controller();
    // Each of the three callbacks logs its own line once.
    app.didRegisterForRemoteNotificationsWithDeviceToken("token");
    app.didReceiveRemoteNotification("{}");
    app.onLaunchFromNotification("n", "m", "e");
    EXPECT_EQ(log->countContaining("デバイストークン受取り成功"), 1);
    EXPECT_EQ(log->countContaining("プッシュ通知受信成功"), 1);
    EXPECT_EQ(log->countContaining("ここでextraの中身にひもづいたインセンティブの付与などを行うことが出来ます"), 1);
    // A fixed application id, and the internet reported reachable.
    EXPECT_EQ(app.appID(), "1000000001");
    EXPECT_TRUE(app.reachabilityToInternet());
    EXPECT_EQ(run(), 0);
}

} // namespace
