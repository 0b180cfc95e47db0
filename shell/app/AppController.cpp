/*
 * Runs the desktop program: main parses the shell's own options, checks the content pack, claims
 * the data folder and starts sheet decoding and sound output ahead. It then installs quit-signal
 * handlers and hands the other arguments to the engine launcher together with hooks. Those hooks
 * call back into one AppController, which the constructor records as the shared instance. Window
 * lifecycle events are folded into minimised and active flags, so each resign, become-active,
 * background and foreground notice fires once per real change.
 */
#include "app/AppController.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "app/DesktopBridgeBackend.h"
#include "app/RootViewController.h"
#include "app/ShellNotifications.h"
#include "audio/NotificationCenter.h"
#include "audio/linux/AudioOutput.h"
#include "audio/platform/SimpleAudioEngine.h"
#include "base/AppInfo.h"
#include "base/PackCheck.h"
#include "base/ShellSettings.h"
#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/Log.h"
#include "foundation/io/FolderClaim.h"
#include "foundation/io/XdgPaths.h"
#include "director/Director.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlaySpinner.h"
#include "overlay/ShellMessageBox.h"
#include "platform/Application.h"
#include "platform/linux/FileUtilsLinux.h"
#include "renderer/ImageDecodeAhead.h"
#include "renderer/TextureCache.h"
#include "services/DesktopPushClient.h"
#include "services/GameCenter.h"
#include "services/LocalNotificationManager.h"
#include "services/RemoteConfig.h"
#include "services/SocialManager.h"
#include "story/AppDelegate.h"

namespace {

// Cleared by the destructor only while it still points at that object, so the static accessors
// return null outside a controller's lifetime.
AppController* g_shared = nullptr;
// Written only by the signal handler and read through the launcher's quitRequested hook; volatile
// sig_atomic_t is the type a handler may store to.
volatile std::sig_atomic_t g_quit = 0;

extern "C" void onQuitSignal(int)
{
    g_quit = 1;
}

void post(const char* name)
{
    e2d::audio::NotificationCenter::getInstance().post(name);
}

std::string programName(const char* argv0)
{
    if (argv0 == nullptr || *argv0 == '\0')
        return "velmor";
    // Keeps the last path component: "/opt/x/game" gives "game", and a bare "game" has no slash
    // and stays as it is.
    const char* slash = std::strrchr(argv0, '/');
    return slash != nullptr ? slash + 1 : argv0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The program

bool AppController::parseCommandLine(const std::vector<std::string>& arguments, Options* options,
                                     std::string* error)
{
    // Results build in a local copy and reach *options only on success, so a failed parse leaves
    // the caller's options untouched.
    Options parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // Help is recorded but the scan goes on, so a bad --config-host after it still fails; with
        // help set, the launcher's own parse is skipped.
        if (argument == "--help" || argument == "-h")
        {
            parsed.help = true;
            continue;
        }
        // rfind at position 0 is a prefix test: "--config-host=a:80" is joined, while a bare
        // "--config-host" takes the next argument.
        const bool joined = argument.rfind("--config-host=", 0) == 0;
        if (argument != "--config-host" && !joined)
        {
            // Every argument the shell does not own passes through in order, for the engine
            // launcher to parse.
            parsed.launchArguments.push_back(argument);
            continue;
        }
        // A joined option takes its value after '='. Otherwise the value is the next argument,
        // which ++i consumes so it is not read as an option. A trailing --config-host with nothing
        // after it is a usage error.
        std::string value;
        if (joined)
            value = argument.substr(std::strlen("--config-host="));
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
        {
            *error = "--config-host needs a value";
            return false;
        }
        if (!ShellSettings::isValidHostOption(value))
        {
            *error = "--config-host needs HOST[:PORT] (a host name or an address in brackets, "
                     "port 1 to 65535), not '" + value + "'";
            return false;
        }
        // A repeated option keeps the last valid value.
        parsed.configHost = value;
    }
    if (!parsed.help &&
        !e2d::Launcher::parseCommandLine(parsed.launchArguments, &parsed.launch, error))
        return false;
    *options = parsed;
    return true;
}

std::string AppController::usage(const std::string& program)
{
    return "Usage: " + program +
           " [options]\n"
           "Plays Velmor: in a window when a display exists, else headless.\n"
           "\n"
           "  --headless              draw off-screen, without a window (also E2D_HEADLESS=1)\n"
           "  --frames N              end after N frames (1 to 1000000; headless default 60)\n"
           "  --screenshot PATH       write the last frame as a PNG\n"
           "  --window-size WxH       the window (or headless picture) in pixels\n"
           "  --console-port N        the debug console on 127.0.0.1:N (0: any free port)\n"
           "  --config-host HOST[:PORT]\n"
           "                          ask this host for the remote configuration (as\n"
           "                          VELMOR_CONFIG_HOST); without one the game stays offline\n"
           "  --help                  this text\n"
           "\n"
           "The content pack is read from $E2D_RESOURCES or the resources folder beside the\n"
           "program; saved data and the shell's records go to $XDG_DATA_HOME/velmor, which\n"
           "serves one game at a time.\n";
}

int AppController::main(int argc, char** argv)
{
    const std::string program = programName(argc > 0 ? argv[0] : nullptr);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    Options options;
    std::string error;
    if (!parseCommandLine(arguments, &options, &error))
    {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return e2d::Launcher::kExitUsage;
    }
    if (options.help)
    {
        std::fputs(usage(program).c_str(), stdout);
        return e2d::Launcher::kExitDone;
    }
    if (!options.configHost.empty())
        ShellSettings::get().setConfigHost(options.configHost);

    const std::string& root = e2d::FileUtilsLinux::getResourceRoot();
    struct stat marker;
    // The pack's index file marks that a pack exists at all, so a missing pack is reported apart
    // from a damaged one.
    if (::stat((root + "/" + PackCheck::kIndexName).c_str(), &marker) != 0)
    {
        std::fprintf(stderr, "%s: no content pack at %s (scripts/play builds one)\n",
                     program.c_str(), root.c_str());
        return e2d::Launcher::kExitFailure;
    }
    // A damaged pack would leave screens without their buttons: found now, it is one line.
    const std::string damage = PackCheck::verify(root);
    if (!damage.empty())
    {
        std::fprintf(stderr, "%s: the content pack at %s is damaged: %s (scripts/play builds it "
                             "again)\n",
                     program.c_str(), root.c_str(), damage.c_str());
        return e2d::Launcher::kExitFailure;
    }

    // Two games on one data folder would each write their own copy of the store over the
    // other's: the folder is claimed before anything in it is read or written, and a second
    // game leaves it untouched. A game killed just before still holds it until the kernel has
    // torn it down, which on a busy machine takes a while: the claim waits for as long as its
    // holder is ending (a live one is refused after a moment), so a restart right after a kill
    // runs.
    // A folder moved away between its making and its claim is made and claimed again, so that
    // the game does not run unclaimed for another hand's moment.
    std::string dataFolder;
    e2d::FolderClaim claim;
    // claimMade takes a maker for the folder path rather than the path itself, and writes the
    // folder it used into dataFolder for the messages below.
    switch (claim.claimMade([] { return e2d::xdg::dataDirectory(); }, &dataFolder))
    {
    case e2d::FolderClaim::Result::Claimed:
        claim.keepUntilExit();
        break;
    case e2d::FolderClaim::Result::HeldElsewhere:
        std::fprintf(stderr, "%s: the data folder %s is in use by another running game (one "
                             "data folder serves one game at a time)\n",
                     program.c_str(), dataFolder.c_str());
        return e2d::Launcher::kExitFailure;
    case e2d::FolderClaim::Result::Failed:
        // Without locks (or without a folder, where nothing is saved anyway) the game still runs.
        std::fprintf(stderr, "%s: the data folder %s cannot be claimed (%s); the game runs "
                             "unclaimed\n",
                     program.c_str(), dataFolder.c_str(), std::strerror(claim.error()));
        break;
    }

    // The sheets decode and the sound output opens while the window and the GL driver come up.
    AppDelegate::decodeSheetsAhead();
    e2d::audio::AudioOutput::openAhead();
    installSignalHandlers();
    AppController controller;
    // The launcher gets a fresh argv: the program path, then the pass-through arguments, then the
    // terminating null. The count excludes that null.
    std::vector<char*> launchArgv = {argv[0]};
    for (std::string& argument : options.launchArguments)
        launchArgv.push_back(&argument[0]);
    // The pointers point into strings owned by options, which outlive Launcher::main because both
    // live on this frame.
    launchArgv.push_back(nullptr);
    const int code = e2d::Launcher::main(static_cast<int>(launchArgv.size() - 1),
                                         launchArgv.data(), controller.launchHooks());
    // A launch that ended before the sheets and the sound were taken leaves them to drop.
    e2d::ImageDecodeAhead::discard();
    e2d::audio::AudioOutput::discardAhead();
    return code;
}

int AppController::withGame(const std::function<int()>& body)
{
    // The game delegate exists only while body runs and is destroyed as withGame returns body's
    // result.
    AppDelegate game;
    return body();
}

void AppController::installSignalHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    // The handler only sets the flag; the launcher sees it through the quitRequested hook, so the
    // process does not end inside the handler.
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool AppController::quitRequested()
{
    return g_quit != 0;
}

void AppController::clearQuitRequest()
{
    g_quit = 0;
}

// ---------------------------------------------------------------------------------------------
// The controller

AppController* AppController::sharedController()
{
    return g_shared;
}

RootViewController* AppController::viewController()
{
    // Null before any controller exists and also before the view is ready, since _viewController
    // is made only in makeRootViewController.
    return g_shared != nullptr ? g_shared->_viewController.get() : nullptr;
}

AppController::AppController()
{
    g_shared = this;
}

AppController::~AppController()
{
    // The backend is uninstalled only while it is still the current one, so one installed
    // elsewhere afterwards stays in place.
    if (_backend && BridgeBackend::current() == _backend.get())
        BridgeBackend::install(nullptr);
    if (_viewController)
        uninstallShellMessageBox();
    // Clears the wake hook that startServices set.
    ShellRunLoop::getInstance()->setWakeHook(nullptr);
    if (_overlayView != nullptr)
    {
        _overlayView->removeFromSuperview();
        _overlayView->release();
    }
    // The view controller goes after the overlay and the backend, which were both tied to it.
    _viewController.reset();
    if (g_shared == this)
        g_shared = nullptr;
}

e2d::LaunchHooks AppController::launchHooks()
{
    e2d::LaunchHooks hooks;
    // The hooks that capture this need the controller to outlive the launcher's run, which main
    // ensures by keeping it on its own frame across Launcher::main.
    hooks.beforeView = [this] { startServices(); };
    hooks.viewReady = [this](e2d::E2DEAGLView*) { makeRootViewController(); };
    hooks.afterRun = [this] { didFinishLaunching(); };
    // Each loop turn runs the shell run loop's due tasks, and nextTaskTime tells a sleeping loop
    // when the next task is due.
    hooks.turn = [] { ShellRunLoop::getInstance()->runDue(); };
    hooks.nextTaskTime = [](std::int64_t* due) {
        return ShellRunLoop::getInstance()->nextDueTime(due);
    };
    hooks.quitRequested = [] { return quitRequested(); };
    hooks.lifecycle = [this](e2d::LifecycleEvent event) { handleLifecycleEvent(event); };
    hooks.willTerminate = [this] { applicationWillTerminate(); };
    hooks.afterEnd = [this] { finishTermination(); };
    return hooks;
}

void AppController::startServices()
{
    // A worker's answer wakes a window loop that sleeps.
    ShellRunLoop::getInstance()->setWakeHook(&e2d::Launcher::wake);
    DesktopPushClient* push = DesktopPushClient::getInstance();
    // Registration runs as a posted task tied to _owner's token rather than inline, and a failure
    // comes back through the failure handler with its reason.
    ShellRunLoop::getInstance()->post(
        [this, push] {
            std::string reason;
            if (!push->registerForRemoteNotifications(&reason))
                didFailToRegisterForRemoteNotificationsWithError(reason);
        },
        _owner.token());
    GameCenter::sharedGameCenter()->startGameCenter();
}

void AppController::makeRootViewController()
{
    // Runs once: a second viewReady keeps the existing controller, host and backend.
    if (_viewController)
        return;
    _viewController.reset(new RootViewController());
    // The current root is set before the host attaches and the message box installs, and the
    // backend is installed last, once everything it is given exists.
    ShellRoot::setCurrent(_viewController.get());
    if (OverlayHost* host = _viewController->getView())
        host->attach();
    installShellMessageBox();
    _backend.reset(new DesktopBridgeBackend(_viewController.get()));
    BridgeBackend::install(_backend.get());
}

void AppController::didFinishLaunching()
{
    // The design size is known once the game has launched.
    if (_viewController && _viewController->getView() != nullptr)
        _viewController->getView()->fitToWindow();
    // Local notifications still scheduled are cancelled on launch, as they are again on becoming
    // active and on entering the foreground.
    cancelAllLocalNotifications();
}

void AppController::cancelAllLocalNotifications()
{
    LocalNotificationManager::cancelAllLocalNotifications();
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void AppController::handleLifecycleEvent(e2d::LifecycleEvent event)
{
    // Minimising implies losing focus, restoring implies regaining it, and duplicates are ignored.
    // For example, Minimised then FocusLost posts one resign, and Restored then FocusGained posts
    // one become-active.
    switch (event)
    {
    case e2d::LifecycleEvent::Minimised:
        if (_minimised)
            return;
        _minimised = true;
        if (_active)
        {
            _active = false;
            applicationWillResignActive();
        }
        applicationDidEnterBackground();
        return;
    case e2d::LifecycleEvent::Restored:
        if (!_minimised)
            return;
        _minimised = false;
        applicationWillEnterForeground();
        if (!_active)
        {
            _active = true;
            applicationDidBecomeActive();
        }
        return;
    case e2d::LifecycleEvent::FocusLost:
        // A minimised window's focus changes belong to the minimise and the restore.
        if (_minimised || !_active)
            return;
        _active = false;
        applicationWillResignActive();
        return;
    case e2d::LifecycleEvent::FocusGained:
        // Focus gained while minimised waits for the restore, which then makes the app active.
        if (_minimised || _active)
            return;
        _active = true;
        applicationDidBecomeActive();
        return;
    }
}

void AppController::applicationWillResignActive()
{
    post(ShellNotifications::kWillResignActive);
}

void AppController::applicationDidBecomeActive()
{
    post(ShellNotifications::kDidBecomeActive);
    cancelAllLocalNotifications();
}

void AppController::applicationDidEnterBackground()
{
    if (e2d::Application* application = e2d::Application::getInstance())
        application->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground()
{
    if (e2d::Application* application = e2d::Application::getInstance())
        application->applicationWillEnterForeground();
    cancelAllLocalNotifications();
}

void AppController::applicationWillTerminate()
{
    // finishTermination calls this again after the willTerminate hook may already have run, so the
    // flag keeps the notice to one.
    if (_terminating)
        return;
    _terminating = true;
    post(ShellNotifications::kWillTerminate);
}

void AppController::applicationDidReceiveMemoryWarning()
{
    if (e2d::Director* director = e2d::Director::peekInstance())
        director->getTextureCache()->removeUnusedTextures();
    post(ShellNotifications::kDidReceiveMemoryWarning);
}

void AppController::finishTermination()
{
    // Runs here too in case the willTerminate hook never fired; the flag prevents a second notice.
    applicationWillTerminate();
    // What the last frames and the director's purge left in the pool goes while the sounds
    // still stand: a chapter stops its effects as it goes.
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    // Every game record was written when it changed: nothing is left to save here.
    e2d::audio::platform::SimpleAudioEngine::end();
    RemoteConfig::getInstance()->shutdown();
}

// ---------------------------------------------------------------------------------------------
// Remote notifications and the rest

void AppController::didRegisterForRemoteNotificationsWithDeviceToken(const std::string&)
{
    // The desktop's push client has no service to hand a token to.
    e2d::log("デバイストークン受取り成功");
}

// Reached from the task posted in startServices; only a fixed line is logged and the reason is
// unused.
void AppController::didFailToRegisterForRemoteNotificationsWithError(const std::string&)
{
    e2d::log("デバイストークン受取り失敗");
}

void AppController::didReceiveRemoteNotification(const std::string&)
{
    e2d::log("プッシュ通知受信成功");
}

void AppController::onLaunchFromNotification(const std::string&, const std::string&,
                                             const std::string&)
{
    e2d::log("ここでextraの中身にひもづいたインセンティブの付与などを行うことが出来ます");
}

std::string AppController::appID() const
{
    // After the log line an empty id is still returned, so callers must cope with an empty string.
    const std::string id = AppInfo::appId();
    if (id.empty())
        e2d::log("shell: AppInfo.plist has no Velmor_App_ID; the app id is empty");
    return id;
}

bool AppController::reachabilityToInternet() const
{
    return SocialManager::isHaveInternet();
}

void AppController::showIndicator()
{
    // Without a view the call does nothing, and the input flag keeps its value.
    OverlayHost* host = _viewController ? _viewController->getView() : nullptr;
    if (host == nullptr)
        return;
    if (_overlayView == nullptr)
    {
        // Built once and retained, so hideIndicator's removal keeps it for the next show; the
        // destructor releases it.
        _overlayView = OverlayView::create();
        // If creation fails nothing is shown, and the next call tries again.
        if (_overlayView == nullptr)
            return;
        _overlayView->retain();
        // Modal: every touch stops here while it stands.
        _overlayView->setModal(true);
        _indicatorView = OverlaySpinner::create();
        if (_indicatorView != nullptr)
            _overlayView->addSubview(_indicatorView);
    }
    // Each show resizes to the host's current size, so a window resized between shows is still
    // covered.
    const e2d::Rect bounds(e2d::Vec2::ZERO, host->getFrame().size);
    _overlayView->setFrame(bounds);
    if (_indicatorView != nullptr)
        _indicatorView->centreIn(bounds);
    host->addSubview(_overlayView);
    _userInteractionEnabled = false;
}

void AppController::hideIndicator()
{
    // Input is re-enabled even when no overlay was ever made.
    _userInteractionEnabled = true;
    if (_overlayView != nullptr)
        _overlayView->removeFromSuperview();
}
