#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ShellRunLoop.h"
#include "platform/linux/Launcher.h"

class DesktopBridgeBackend;
class OverlaySpinner;
class OverlayView;
class RootViewController;

/**
 * The application controller: the game's shell around the desktop launcher. Through the
 * launcher's hooks it runs the launch road (the push client, Game Center, the view, the root view
 * controller with the overlays, the message box and the bridge backend, the application's run,
 * the local notifications cleared), turns the window's events into the application's life cycle,
 * gives the shell's run loop its turn every frame, and ends cleanly on a close or a signal
 * (the director purged, then the sound engine and the remote-configuration workers).
 *
 * Life cycle, from the window:
 * - minimised: will-resign-active posted (when active), the application to the background;
 * - restored: the application to the foreground, notifications cancelled; did-become-active
 *   posted, notifications cancelled;
 * - focus lost or regained while not minimised: will-resign-active or did-become-active posted
 *   (each only once per change), notifications cancelled on becoming active;
 * - closed, SIGINT or SIGTERM: will-terminate posted, the director ended and purged, then the
 *   sound engine's end and the remote workers aborted and joined.
 * The notifications go through the engine's notification centre (ShellNotifications).
 *
 * One controller at a time; main thread only (the signal handler only sets a flag).
 */
class AppController
{
public:
    /** The program's options: the launcher's, --config-host and --help. */
    struct Options
    {
        e2d::LaunchOptions launch;
        /** The launcher's own arguments, for its parser. */
        std::vector<std::string> launchArguments;
        std::string configHost;
        bool help = false;
    };

    /** False, with a sentence saying what is wrong, on bad input. */
    static bool parseCommandLine(const std::vector<std::string>& arguments, Options* options,
                                 std::string* error);
    /** The --help text. */
    static std::string usage(const std::string& program);
    /** The program's entry: options, the content pack (its index marks it; every file it lists
     *  must be whole), the signals, then the launcher's run with this controller around it.
     *  Answers the exit status. */
    static int main(int argc, char** argv);
    /** Runs `body` with the game's one application object alive around it, and answers what it
     *  answers. The object is made here rather than before the process's entry: its end lets go
     *  of what the autorelease pool still holds (a chapter stops its sounds as it goes), which
     *  must happen while the engine's own statics, such as the audio session, still stand. */
    static int withGame(const std::function<int()>& body);

    /** The live controller, or null. */
    static AppController* sharedController();
    /** The root view controller of the live controller (null before the launch road made it). */
    static RootViewController* viewController();

    AppController();
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    /** The hooks that put this controller around a launcher. */
    e2d::LaunchHooks launchHooks();

    // The launch road, in the order the launcher calls it.
    /** The push client and its registration (which fails, on the next run-loop turn), Game
     *  Center. */
    void startServices();
    /** The root view controller (analytics, the three queries, the launch count), registered as
     *  the shell's root; its root view becomes the director's notification node and touch
     *  filter; the shell's message box and the bridge backend go in. */
    void makeRootViewController();
    /** After the application's run: the root view follows the design size, and every local
     *  notification is cancelled. */
    void didFinishLaunching();

    /** What the launcher reports of the window. */
    void handleLifecycleEvent(e2d::LifecycleEvent event);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    /** Unused textures go; the memory-warning notification is posted. No desktop source calls
     *  it. */
    void applicationDidReceiveMemoryWarning();
    /** After the launcher's purge: the sound engine ends (its threads joined) and the remote
     *  workers are aborted and joined. */
    void finishTermination();

    // Remote notifications: the desktop has no push service, so only the failure comes.
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token);
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& reason);
    void didReceiveRemoteNotification(const std::string& payload);
    /** The push client calls it when the application is opened from a notification: a log line. */
    void onLaunchFromNotification(const std::string& notification, const std::string& message,
                                  const std::string& extra);

    /** "Velmor_App_ID" of AppInfo.plist; empty, with one line, when it is missing. */
    std::string appID() const;
    /** The internet probe (SocialManager's). */
    bool reachabilityToInternet() const;
    /** The busy overlay: a spinner over the whole window that takes every touch. */
    void showIndicator();
    /** Touches come back; the overlay goes (when it stands) and is kept for the next show. */
    void hideIndicator();
    bool isUserInteractionEnabled() const { return _userInteractionEnabled; }
    OverlayView* getOverlayView() const { return _overlayView; }

    bool isActive() const { return _active; }
    bool isMinimised() const { return _minimised; }

    /** SIGINT and SIGTERM set the quit flag, which the launcher's loop polls. */
    static void installSignalHandlers();
    static bool quitRequested();
    /** Clears the flag (a test that sent itself a signal). */
    static void clearQuitRequest();

private:
    void cancelAllLocalNotifications();

    std::unique_ptr<RootViewController> _viewController;
    std::unique_ptr<DesktopBridgeBackend> _backend;
    OverlayView* _overlayView = nullptr;        // retained
    OverlaySpinner* _indicatorView = nullptr;   // inside the overlay
    bool _userInteractionEnabled = true;
    bool _active = true;
    bool _minimised = false;
    bool _terminating = false;
    RunLoopOwner _owner;
};
