/*
 * Points file lookups at the generated content pack for the fixture's life, and puts back the
 * previous resource root and search paths afterwards. `launch` makes the delegate, the controller
 * and the launcher, then starts it; `run` drives its loop and answers the exit code.
 */
#include "support/shell/LaunchFixture.h"

#include "app/AppController.h"
#include "foundation/io/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "story/AppDelegate.h"
#include "story/GameScene.h"
#include "story/StoryScenes.h"

namespace e2d_test {

LaunchFixture::LaunchFixture()
    : _previousRoot(e2d::FileUtilsLinux::getResourceRoot()),
      _previousSearchPaths(e2d::FileUtils::getInstance()->getSearchPaths())
{
    e2d::FileUtilsLinux::setResourceRoot(VELMOR_PACK_DIR);
}

LaunchFixture::~LaunchFixture()
{
    e2d::FileUtilsLinux::setResourceRoot(_previousRoot);
    e2d::FileUtils::getInstance()->setSearchPaths(_previousSearchPaths);
}

void LaunchFixture::TearDown()
{
    // Released in reverse order of making: the launcher goes before the controller whose hooks it
    // was given, and the delegate goes last.
    _launcher.reset();
    _controller.reset();
    _delegate.reset();
    StoryScenes::forgetForTesting();
    log.reset();
}

bool LaunchFixture::launch(int frames, int width, int height)
{
    // A new log at each launch, so `log` holds only lines from this launch on.
    log.reset(new LogLines());
    // As the program does before the launch.
    GameScene::registerStoryScenes();
    _delegate.reset(new AppDelegate());
    _controller.reset(new AppController());
    e2d::LaunchOptions options;
    options.headless = !windowed;
    options.frames = frames;
    options.width = width;
    options.height = height;
    _launcher.reset(new e2d::Launcher(options));
    // The hooks are a copy taken from the controller; `wrapHooks` changes that copy before the
    // launcher gets it.
    e2d::LaunchHooks hooks = _controller->launchHooks();
    if (wrapHooks)
        wrapHooks(hooks);
    _launcher->setHooks(hooks);
    return _launcher->start();
}

int LaunchFixture::run(std::function<void(int frames)> observer)
{
    // `run` dereferences the launcher, so `launch` has to have made it first.
    _launcher->setFrameObserver(std::move(observer));
    return _launcher->run();
}

} // namespace e2d_test
