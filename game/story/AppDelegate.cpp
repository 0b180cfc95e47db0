/*
 * Starts the game and follows it into and out of the background. Launch registers the story
 * scenes, makes or reuses the GL view, fits the design canvas, sets the search paths and loads the
 * sprite sheets. It then preloads the sounds, applies the saved volumes and runs the title scene.
 * The background pauses a running game, stops drawing and sound, and schedules a "hearts full"
 * notice; the foreground resumes and cancels it. Search paths come before any sheet is loaded by
 * its short name.
 */
#include "story/AppDelegate.h"

#include "audio/SimpleAudioEngine.h"
#include "foundation/base/Log.h"
#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "platform/GLView.h"
#include "screens/ScreenMetrics.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"
#include "story/ConversationLayer.h"
#include "story/GameLayerLink.h"
#include "story/GameScene.h"
#include "story/GameSceneLink.h"
#include "story/NativeBridge.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"
#include "story/StoryScenes.h"
#include "story/TimersManager.h"

const char* const AppDelegate::kHeartsNotificationLabel = "hearts_max";
const char* const AppDelegate::kHeartsNotificationMessage = "体力全部回复！";
const char* const AppDelegate::kViewName = "Velmor Game";

namespace {

/** Device pixels of the canvas's height: two pixels a point. */
constexpr float kPixelHeight = 1136.0f;

} // namespace

const std::vector<const char*>& AppDelegate::searchPaths()
{
    // Built once on first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<const char*> paths = {
        "fonts",          "particle",         "sounds",           "images",
        "images/main_back", "images/main_chara", "images/main_still", "plist",
        "plist/act_Anubis", "plist/act_Horus",   "plist/act_Medjed"};
    return paths;
}

const std::vector<const char*>& AppDelegate::preloadedMusic()
{
    static const std::vector<const char*> music = {"BGM_1.mp3", "BGM_2.mp3", "BGM_3.mp3",
                                                   "BGM_4.mp3", "SE_Matsuri.mp3"};
    return music;
}

const std::vector<const char*>& AppDelegate::preloadedEffects()
{
    static const std::vector<const char*> effects = {
        "SE_Enter.mp3",       "SE_Bell.mp3",         "SE_Camera.mp3",      "SE_Chime.mp3",
        "SE_ChurchBell.mp3",  "SE_Door.mp3",         "SE_Dustbox.mp3",     "SE_F1.mp3",
        "SE_Fall_Money.mp3",  "SE_Fireworks.mp3",    "SE_Foot.mp3",        "SE_FootStep_a.mp3",
        "SE_FootStep_b.mp3",  "SE_Lazer_Loop.mp3",   "SE_People.mp3",      "SE_Run_Loop.mp3",
        "SE_SchoolChime.mp3", "SE_Underwater_Loop.mp3", "SE_Water_Splash.mp3", "SE_crash.mp3",
        "SE_handclap.mp3"};
    return effects;
}

const std::vector<const char*>& AppDelegate::spriteSheets()
{
    static const std::vector<const char*> sheets = {"main_gameimage1.plist",
                                                    "main_gameimage2.plist",
                                                    "title_gameimage.plist",
                                                    "help_gameimage.plist"};
    return sheets;
}

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() = default;

namespace {

void useSearchPaths()
{
    const std::vector<const char*>& paths = AppDelegate::searchPaths();
    // Copied into std::string for FileUtils; the list replaces whatever paths were set before.
    e2d::FileUtils::getInstance()->setSearchPaths(std::vector<std::string>(paths.begin(), paths.end()));
}

} // namespace

void AppDelegate::decodeSheetsAhead()
{
    // The paths come first, so the sheet names resolve in the listed directories.
    useSearchPaths();
    e2d::SpriteFrameCache::decodeAhead(
        std::vector<std::string>(spriteSheets().begin(), spriteSheets().end()));
}

bool AppDelegate::setUpDisplayAndResources()
{
    e2d::Director* director = e2d::Director::getInstance();
    // An existing view is reused; one is made only when none is set.
    e2d::GLView* view = director->getOpenGLView();
    if (!view)
    {
        view = e2d::GLView::create(kViewName);
        if (!view)
        {
            e2d::log("AppDelegate: no GL view can be made; the game cannot start");
            return false;
        }
        director->setOpenGLView(view);
    }
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    // The game is played upright on a canvas at least 320 wide: a wide window shows the upright
    // canvas whole, not a landscape one, and a narrow one the 320-wide canvas whole, not a
    // narrower one that cuts the screens laid out for it.
    const ScreenMetrics::DesignFit fit = ScreenMetrics::designFitFor(view->getFrameSize());
    // The canvas's 1136 pixels divided by the design height: 568 points give 2, 480 give about
    // 2.37.
    director->setContentScaleFactor(kPixelHeight / fit.size.height);
    view->setDesignResolutionSize(fit.size.width, fit.size.height, fit.policy);

    useSearchPaths();
    // The sheets' pictures decode side by side (or were decoded ahead).
    e2d::SpriteFrameCache::getInstance()->addSpriteFramesWithFiles(
        std::vector<std::string>(spriteSheets().begin(), spriteSheets().end()));
    return true;
}

bool AppDelegate::applicationDidFinishLaunching()
{
    // The title and the game scene, before anything asks for them.
    GameScene::registerStoryScenes();
    // Without a view, launch stops here and returns false, before any sound is loaded.
    if (!setUpDisplayAndResources())
        return false;

    e2d::audio::SimpleAudioEngine* audio = SoundManager::getAudioEngine();
    for (const char* music : preloadedMusic())
        audio->preloadBackgroundMusic(music);
    for (const char* effect : preloadedEffects())
        audio->preloadEffect(effect);
    // A hand-edited store may hold any number: the volume table clamps it.
    audio->setBackgroundMusicVolume(
        SaveDataManager::getVolumeForStep(SaveDataManager::getSettingVolumeBGM()));
    audio->setEffectsVolume(SaveDataManager::getVolumeForStep(SaveDataManager::getSettingVolumeSE()));

    // If the title scene cannot be made, no scene runs, yet launch still returns true.
    if (e2d::Scene* title = StoryScenes::createTitleScene())
        e2d::Director::getInstance()->runWithScene(title);

    // A hearts notice left from an earlier session is cancelled once the game is open.
    NativeBridge::cancelLocalNotification(kHeartsNotificationLabel);
    return true;
}

bool AppDelegate::canPauseForBackground() const
{
    GameSceneLink* scene = GameSceneLink::running();
    // Pausing needs a game scene that is playing and not ended, with a game layer whose hearts
    // screen, if it has one, is closed.
    if (!scene || !scene->isPlaying() || scene->isEnded())
        return false;
    GameLayerLink* gameLayer = scene->getGameLayerLink();
    if (!gameLayer)
        return false;
    return !gameLayer->hasEnergyLayer() || !gameLayer->isEnergyScreenOpen();
}

void AppDelegate::applicationDidEnterBackground()
{
    if (GameSceneLink* scene = GameSceneLink::running())
    {
        // Only when canPauseForBackground agrees are the game menu opened and the conversation
        // paused; drawing and sound stop in every case.
        if (canPauseForBackground())
        {
            scene->openGameMenu(nullptr);
            if (GameLayerLink* gameLayer = scene->getGameLayerLink())
            {
                if (ConversationLayer* window = gameLayer->getConversationLayer())
                    window->pauseConversation();
            }
        }
    }

    e2d::Director::getInstance()->stopAnimation();
    SoundManager::getInstance()->pauseAll();
    // The earlier notice goes before any new one is scheduled.
    NativeBridge::cancelLocalNotification(kHeartsNotificationLabel);

    // Setting 0 turns notices off, and full hearts need none.
    if (SaveDataManager::getSettingPushNotification() == 0)
        return;
    TimersManager* timers = TimersManager::getInstance();
    if (timers->getSlots(TimersManager::kHearts) >= timers->getMaxSlots(TimersManager::kHearts))
        return;
    // A stopped refill clock answers 0 seconds: "full" would be announced at once, and wrongly.
    const std::int64_t seconds = timers->getSecondsToFull(TimersManager::kHearts);
    // E.g. 1800 seconds to full schedules the notice half an hour out under the "hearts_max"
    // label.
    if (seconds > 0)
        NativeBridge::showLocalNotification(kHeartsNotificationMessage, static_cast<long>(seconds),
                                            kHeartsNotificationLabel);
}

void AppDelegate::applicationWillEnterForeground()
{
    SoundManager::getInstance()->resumeAll();
    e2d::Director::getInstance()->startAnimation();
    // Back in the foreground the notice is cancelled, as at launch.
    NativeBridge::cancelLocalNotification(kHeartsNotificationLabel);
}
