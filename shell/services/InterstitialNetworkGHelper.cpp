/*
 * Keeps network G's delegate and one preloaded interstitial in file-level globals. Init makes the
 * delegate once and makes a new interstitial only when none exists. Show presents it with a close
 * callback to the delegate. Dismissal destroys the interstitial, so the next init must make and
 * load a fresh one, while isStarted stays true.
 */
#include "services/InterstitialNetworkGHelper.h"

#include <memory>

#include "services/PlaceholderInterstitial.h"

namespace {

std::unique_ptr<InterstitialNetworkGDelegate> g_delegate;
std::unique_ptr<PlaceholderInterstitial> g_interstitial;

} // namespace

void InterstitialNetworkGHelper::initInterstitial()
{
    if (!g_delegate)
        g_delegate.reset(new InterstitialNetworkGDelegate());
    // An existing interstitial is kept, so repeated inits do not reload it.
    if (g_interstitial)
        return;
    // The glue class is the interstitial's delegate; its location id is empty.
    g_interstitial.reset(new PlaceholderInterstitial("G"));
    // The load result is ignored: an unfilled interstitial stays, and its show then returns false.
    g_interstitial->load();
}

void InterstitialNetworkGHelper::showInterstitialView()
{
    // Background and close-button types 4, then shown.
    if (g_interstitial)
        g_interstitial->show([] {
            // Tested because forgetForTesting may have cleared the delegate while the sheet was
            // up.
            if (g_delegate)
                g_delegate->interstitialClosed();
        });
}

void InterstitialNetworkGHelper::dismissInterstitialView()
{
    if (!g_interstitial)
        return;
    g_interstitial->dismiss();
    g_interstitial.reset();
}

bool InterstitialNetworkGHelper::isStarted()
{
    return g_delegate != nullptr;
}

bool InterstitialNetworkGHelper::hasInterstitial()
{
    return g_interstitial != nullptr;
}

void InterstitialNetworkGHelper::forgetForTesting()
{
    g_interstitial.reset();
    g_delegate.reset();
}
