/*
 * Makes the shell's process-wide state fresh through one reset routine, which runs at both ends of
 * each ShellStateReset and ShellTestEnvironment. The environment also installs a virtual engine
 * clock starting at 0 µs, ties the calendar to it at kEpoch, and gives remote requests the hang
 * guard as their time limits. The run helpers turn the shell's run loop either once, after a
 * virtual advance, or in 2 ms sleeps until a condition holds.
 */
#include "support/shell/ShellTestEnvironment.h"

#include <unistd.h>

#include "app/AppController.h"
#include "app/VelmorViewController.h"
#include "base/ShellRunLoop.h"
#include "base/ShellSettings.h"
#include "services/AnalyticsManager.h"
#include "services/DesktopPushClient.h"
#include "services/InterstitialNetworkGHelper.h"
#include "services/InterstitialNetworkIHelper.h"
#include "services/InterstitialNetworkNHelper.h"
#include "services/RectangleAdManager.h"
#include "services/RemoteConfig.h"
#include "services/RewardVideoNetworkAHelper.h"
#include "services/RewardVideoNetworkMHelper.h"
#include "services/RewardVideoNetworkUHelper.h"
#include "services/SocialManager.h"
#include "story/WallClock.h"
#include "support/FileHelpers.h"
#include "support/shell/RecordingUrlOpener.h"

namespace e2d_test {

// Remote configuration is stopped before the run loop is emptied and its wake hook dropped; then
// settings return to defaults, each service singleton is stopped or forgotten, the URL starter
// refuses, and the random source and quit request are cleared.
void ShellStateReset::resetAll()
{
    RemoteConfig::getInstance()->shutdown();
    ShellRunLoop::getInstance()->clear();
    ShellRunLoop::getInstance()->setWakeHook(nullptr);
    ShellSettings::resetToDefaults();
    AnalyticsManager::stopForTesting();
    DesktopPushClient::restartForTesting();
    InterstitialNetworkIHelper::forgetForTesting();
    InterstitialNetworkNHelper::forgetForTesting();
    InterstitialNetworkGHelper::forgetForTesting();
    RewardVideoNetworkAHelper::forgetForTesting();
    RewardVideoNetworkUHelper::forgetForTesting();
    RewardVideoNetworkMHelper::forgetForTesting();
    RectangleAdManager::forgetForTesting();
    SocialManager::setInternetProbe(nullptr);
    refuseUrlOpenerStarts();
    VelmorViewController::setRandomSource(nullptr);
    AppController::clearQuitRequest();
}

ShellStateReset::ShellStateReset()
{
    resetAll();
}

ShellStateReset::~ShellStateReset()
{
    resetAll();
}

ShellTestEnvironment::ShellTestEnvironment() : _clock(0)
{
    // The engine clock is installed before the calendar is tied to it.
    e2d::Clock::install(&_clock);
    WallClock::useVirtual(&_clock, kEpoch);
    // The push client read its file before the clocks were set: read it again.
    ShellStateReset::resetAll();
    allowSlowLocalAnswers();
}

ShellTestEnvironment::~ShellTestEnvironment()
{
    // The reset runs while the virtual clocks are still in place; the engine clock is uninstalled
    // last, in reverse of the constructor.
    ShellStateReset::resetAll();
    WallClock::useSystem();
    e2d::Clock::install(nullptr);
}

void ShellTestEnvironment::advanceSeconds(double seconds)
{
    // Seconds become truncated microseconds, so 1.5 gives 1500000; the due tasks then run once.
    _clock.advance(static_cast<std::int64_t>(seconds * 1e6));
    runDue();
}

int ShellTestEnvironment::runDue()
{
    return ShellRunLoop::getInstance()->runDue();
}

bool ShellTestEnvironment::sleepAndRun(int* elapsedMs)
{
    ::usleep(2000);
    *elapsedMs += 2;
    return ShellRunLoop::getInstance()->runDue() > 0;
}

void allowSlowLocalAnswers()
{
    // A local answer that comes late on a loaded machine is still an answer.
    ShellSettings::get().limits.connectTimeoutMs = kHangGuardMs;
    ShellSettings::get().limits.totalTimeoutMs = kHangGuardMs;
}

std::string storeBytes(const GameDataHome& data)
{
    return readFile(data.storePath());
}

} // namespace e2d_test
