#pragma once

#include <vector>

#include "platform/Application.h"

/**
 * The game's side of the application object: the launch sets up the display, the resources,
 * the sounds and the sprite sheets and runs the title scene; going to the background covers a
 * story being played with the in-game menu, stops the frames and the sounds and schedules the
 * "hearts full" notification; coming back restarts frames and sounds. The program makes exactly
 * one, which registers itself as the engine's application. Main thread only.
 */
class AppDelegate : private e2d::Application
{
public:
    /** The notification that the hearts are full again. */
    static const char* const kHeartsNotificationLabel;   // "hearts_max"
    static const char* const kHeartsNotificationMessage; // "体力全部回复！"
    /** The name of a GL view the launch makes itself. */
    static const char* const kViewName; // "Velmor Game"

    /** The resource folders, in search order. */
    static const std::vector<const char*>& searchPaths();
    /** The music files preloaded at launch, the last one played as music too. */
    static const std::vector<const char*>& preloadedMusic();
    /** The effects preloaded at launch, in order. */
    static const std::vector<const char*>& preloadedEffects();
    /** The sprite sheets loaded at launch, in order. */
    static const std::vector<const char*>& spriteSheets();

    /**
     * The display and the resources, as the launch sets them up and the screen tests reuse:
     * the director's GL view (one named "Velmor Game" is made when there is none), no
     * statistics, 60 frames a second, content scale 2, the upright design size of
     * `ScreenMetrics::designFitFor`, the search paths and the four sprite sheets. False, with a log line, when no GL view can be had.
     */
    static bool setUpDisplayAndResources();

    /** Sets the search paths and starts decoding the sprite sheets' pictures on worker threads,
     *  so that the launch finds them decoded; called before the window comes up. */
    static void decodeSheetsAhead();

    AppDelegate();
    ~AppDelegate() override;

    /** The display and resources, the sounds preloaded with the saved volumes, the title scene
     *  from `StoryScenes` (none registered: the scene stays, one log line), the hearts
     *  notification cancelled. True unless there is no GL view. */
    bool applicationDidFinishLaunching() override;
    /** Over a story being played, the in-game menu opens and the line holds; then the frames
     *  and the sounds stop and the hearts notification is scheduled again when it is due. */
    void applicationDidEnterBackground() override;
    /** Sounds and frames go on; the hearts notification is cancelled. The menu opened on the
     *  way out stays open. */
    void applicationWillEnterForeground() override;

    /** Whether the running scene plays a story that the in-game menu may cover: it plays, has
     *  not ended, has its game layer, and no item or store screen is open on its hearts panel. */
    bool canPauseForBackground() const;

private:
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;
};
